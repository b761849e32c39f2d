#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/service_container.h"
#include "core/stream.h"
#include "core/subscription.h"
#include "models/parameter/parameter_type.h"
#include "providers/device/audio_if_mode_interruption_service.h"
#include "providers/device/device_error_service.h"
#include "providers/device/device_initialization_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/device/parameter/factory_reset_service.h"
#include "providers/device/parameter/midi/link_check_service.h"
#include "providers/device/parameter/sd_card_test_service.h"
#include "providers/device/parameter/sound_pad_assign_service.h"
#include "providers/platform/app_version_service.h"
#include "ui/main/main_model.h"

namespace ui {

// The services the main screen reads and calls. They are created at start-up
// (providers::startServices) and outlive the screen.
struct MainServices {
  providers::DeviceInitializationService& initialization;
  providers::DeviceErrorService& errors;
  providers::AudioIfModeInterruptionService& interruption;
  providers::SdCardTestService& sdCardTest;
  providers::FileTransferModeService& fileTransfer;
  providers::AppVersionService& appVersion;
  providers::SoundPadAssignService& soundPadAssign;
  providers::FactoryResetService& factoryReset;
  providers::LinkCheckService& linkCheck;

  // Fetched from the program's container.
  static MainServices of(core::ServiceContainer& services);
};

// Everything the main screen shows outside its dialogs, rebuilt on every value.
struct MainView {
  bool initialized = false;  // also the connection indicator
  bool interrupted = false;
  bool fileTransferOn = false;  // the overlay is shown
  MainFlags flags = mainFlags(false, false, false);
  FileTransferButtonModel fileTransferButton;
  std::string versionText;
  std::string deviceVersionText;
  bool isMax = false;
  int panelTopSpace = ui::panelTopSpace(midi::DeviceType::mirel);
  // Shown over the dimmed body, outside its rows, while there is no device to edit.
  std::string waitingText = ui::waitingText(false, false);
  friend bool operator==(const MainView&, const MainView&) = default;
};

// What MainState asks of the screen that shows it. Every open… call shows a dialog
// above whatever is open; the state closes all dialogs first where the screen's rules
// say so. A dialog's choice handler runs after the dialog has closed itself. UI thread.
class MainScreen {
 public:
  virtual ~MainScreen() = default;

  virtual void present(const MainView& view) = 0;
  // Every dialog above the main screen, whoever opened it.
  virtual void closeAllDialogs() = 0;
  // The error icon, the texts and "OK", which closes it.
  virtual void openErrorDialog(const DialogTexts& texts) = 0;
  // "Create" (others), "Overwrite" (yes), "Cancel" (no).
  virtual void openResampleDialog(const DialogTexts& texts,
                                  std::function<void(parameter::DialogYesNoOption)> onChoice) = 0;
  // "Now Processing" with a spinning indicator and no action.
  virtual void openConvertingDialog() = 0;
  // "Done!" with "OK".
  virtual void openDoneDialog() = 0;
  // "Reset" (true), "Cancel" (false).
  virtual void openFactoryResetDialog(const DialogTexts& texts, std::function<void(bool)> onChoice) = 0;
  // The SD card test dialog: the quick test without a time, the full test with its
  // estimate.
  virtual void openSdCardTestDialog(std::optional<providers::SdCardTestTime> testTime) = 0;
  // The file transfer question: "OK" runs onOk, "Cancel" does nothing; both close it.
  virtual void openFileTransferDialog(const std::string& title, std::function<void()> onOk) = 0;
  // A notice about the computer's MIDI set-up with "OK", which runs onDismiss.
  virtual void openLinkNotice(const DialogTexts& texts, std::function<void()> onDismiss) = 0;
  virtual void closeLinkNotice() = 0;
};

// The main screen's state: turns the services' streams into what the screen shows and
// into its dialogs. It owns no device state and creates no service.
//
// Created, it subscribes to DeviceInitializationService.isInitialized,
// DeviceErrorService.onReceived, AudioIfModeInterruptionService.isInterrupted,
// SdCardTestService.onTime and LinkCheckService.problems, in this order; then, as its
// first build, to the file transfer mode, the application's version and the device's
// version and model, and shows the screen. Every value of isInitialized closes all
// dialogs first, also one equal to the last; a change of isInterrupted does too. Every
// dialog operation closes all dialogs before it opens its own, so at most one is open
// (the file transfer question and the link notice open above the screen as it is).
// Destroying it (the program ends) cancels its subscriptions and whatever it started
// that is still under way.
//
// The notice about what keeps the editor from any device (LinkCheckService) is shown
// while the device is not initialized, until the user dismisses it or the problem
// changes. UI thread; the services and `screen` outlive it.
class MainState {
 public:
  MainState(const MainServices& services, MainScreen& screen);
  MainState(const MainState&) = delete;
  MainState& operator=(const MainState&) = delete;

  const MainView& view() const { return view_; }

  // The file transfer button was clicked (the screen ignores clicks while it is
  // disabled): asks before switching to the other mode.
  void onFileTransferButtonTap();

 private:
  void build();
  void rebuild();
  void handleInitialization(bool value);
  void handleAudioIfModeInterruption(bool value);
  void handleDeviceError(const providers::DeviceError& error);
  void handleSdCardTestTime(const providers::SdCardTestTime& testTime);
  void handleLinkProblem(providers::LinkProblem problem);
  void showErrorDialog(const providers::DeviceError& error);
  void showResampleDialog(const providers::DeviceError& error);
  void showConvertingDialog();
  void showDoneDialog();
  void showFactoryResetDialog(const providers::DeviceError& error);
  void showSdCardTestDialog(std::optional<providers::SdCardTestTime> testTime);
  void showLinkNoticeIfDue();
  void closeAllDialogs();
  // The device's answer to a question: true → "Done!", anything else closes all
  // dialogs; an error leaves the screen as it is.
  void awaitAnswer(const core::Stream<bool>& answer, const char* what);

  MainServices services_;
  MainScreen& screen_;
  MainView view_;
  std::optional<FileTransferModeStatus> fileTransferStatus_;
  providers::LinkProblem linkProblem_ = providers::LinkProblem::none;
  bool linkNoticeDismissed_ = false;
  // Work the screen started and lets run to its end: file transfer switches and the
  // answers to the device's questions.
  core::SubscriptionBag requests_;
  core::SubscriptionBag subscriptions_;  // last: cancelled before the rest goes
};

}  // namespace ui
