#pragma once

#include <QPointer>
#include <array>
#include <memory>

#include "providers/device/parameter/efx_param_service.h"
#include "ui/effect_parameter/effect_parameter_state.h"
#include "ui/shared/dialog/app_content_dialog.h"

class QLabel;

namespace ui {

class AppDial;
class AppImageButton;

// Lets the user edit the device's ten effect parameters with ten dials, one panel per
// effect (Hall, Room and Spring at the left; Delay and Echo at the right); every change
// goes to the device at once. The editing dialog frame titled "EFFECT PARAMETER", 580
// high, with an OK button that closes it. The dials follow the device while it is open.
// The service outlives it. UI thread only.
class EffectParameterDialog : public AppContentDialog {
 public:
  static constexpr int dialogHeight = 580;

  EffectParameterDialog(providers::EfxParamService& params, providers::EditHistoryService& history,
                        QWidget* parent = nullptr);
  ~EffectParameterDialog() override;

  // Opens the dialog on the dialog stack of `context`'s window and returns at once with
  // it (null when that window has no dialog stack, which is logged).
  static QPointer<EffectParameterDialog> show(QWidget& context, providers::EfxParamService& params,
                                              providers::EditHistoryService& history);

  // The dial of list position `position` (2 × effect + parameter).
  AppDial* dial(int position) const { return dials_.at(static_cast<std::size_t>(position)); }
  AppImageButton* okButton() const { return ok_; }
  // The range and unit under the dial of `position` ("10–2000 ms").
  QLabel* range(int position) const { return ranges_.at(static_cast<std::size_t>(position)); }
  // What the last typed value out of range was set to; empty when none.
  QLabel* notice() const { return notice_; }

 private:
  void present(const providers::EfxParams& values);

  std::unique_ptr<EffectParameterDialogState> state_;
  std::array<AppDial*, 10> dials_{};
  std::array<QLabel*, 10> ranges_{};
  AppImageButton* ok_;
  QLabel* notice_ = nullptr;
};

}  // namespace ui
