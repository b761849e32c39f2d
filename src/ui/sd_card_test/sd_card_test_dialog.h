#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "providers/device/parameter/sd_card_test_service.h"
#include "ui/sd_card_test/sd_card_test_state.h"
#include "ui/shared/dialog/app_message_dialog_container.h"

class QLabel;

namespace ui {

class ProgressIndicator;

// Leads the user through one SD card test run: asks for the confirmation the device
// waits for, shows the test's progress, lets the user stop it, and shows the result. A
// message box with the warning icon, titled after the test; what it shows and does comes
// from SdCardTestDialogState, which listens to the device's progress and result reports
// for as long as the dialog exists; being closed from outside (the screen closing all
// dialogs) sends nothing. `service` outlives it. UI thread only.
class SdCardTestDialog : public AppMessageDialogContainer {
 public:
  // No time: the quick test; the full test's estimated time otherwise.
  SdCardTestDialog(providers::SdCardTestService& service, std::optional<providers::SdCardTestTime> testTime,
                   QWidget* parent = nullptr);
  ~SdCardTestDialog() override;

  // Opens the dialog on the dialog stack of `context`'s window and returns at once with
  // it (null when that window has no dialog stack, which is logged).
  static QPointer<SdCardTestDialog> show(QWidget& context, providers::SdCardTestService& service,
                                         std::optional<providers::SdCardTestTime> testTime);

  const SdCardTestDialogState& state() const { return *state_; }
  // The progress shown while testing and with the result; null in the other steps.
  ProgressIndicator* progressIndicator() const { return indicator_; }
  // The lines of the question steps, top to bottom.
  std::vector<QLabel*> lines() const { return lines_; }

 private:
  void present();
  void showStep();
  void press(SdCardTestButton button);

  std::unique_ptr<SdCardTestDialogState> state_;
  std::optional<SdCardTestStep> shownStep_;
  ProgressIndicator* indicator_ = nullptr;
  std::vector<QLabel*> lines_;
};

}  // namespace ui
