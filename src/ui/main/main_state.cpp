/*
 * Feeds the services' streams into one MainView and into the screen's dialogs. Handlers store the
 * raw values in view_ and fileTransferStatus_, then rebuild derives the rest and hands the whole
 * view to the screen. Device errors take the other path: the code picks a dialog, the user's
 * choice goes back to a service, and awaitAnswer shows how it ended. The link notice has its own
 * small state, because closing all dialogs removes it and it may have to come back.
 */
#include "ui/main/main_state.h"

#include "core/log.h"
#include "core/log_failure.h"

namespace ui {

using core::logFailure;
using parameter::DialogYesNoOption;
using providers::DeviceError;
using providers::LinkProblem;

// The members are initialized by position, so these entries must keep the order in which
// MainServices declares them.
MainServices MainServices::of(core::ServiceContainer& services) {
  return MainServices{services.get<providers::DeviceInitializationService>(),
                      services.get<providers::DeviceErrorService>(),
                      services.get<providers::AudioIfModeInterruptionService>(),
                      services.get<providers::SdCardTestService>(),
                      services.get<providers::FileTransferModeService>(),
                      services.get<providers::AppVersionService>(),
                      services.get<providers::SoundPadAssignService>(),
                      services.get<providers::FactoryResetService>(),
                      services.get<providers::LinkCheckService>()};
}

// The handlers capture this, so the object must stay where it was made; the deleted copy
// operations see to that. The screen must be able to present a view already, because build calls
// it before the constructor returns.
MainState::MainState(const MainServices& services, MainScreen& screen) : services_(services), screen_(screen) {
  subscriptions_.add(services_.initialization.isInitialized().listen(
      [this](bool value) { handleInitialization(value); }, logFailure("Listening to the initialization")));
  subscriptions_.add(services_.errors.onReceived().listen([this](const DeviceError& error) { handleDeviceError(error); },
                                                          logFailure("Listening to device errors")));
  subscriptions_.add(services_.interruption.isInterrupted().listen(
      [this](bool value) { handleAudioIfModeInterruption(value); },
      logFailure("Listening to the audio interface interruption")));
  subscriptions_.add(services_.sdCardTest.onTime().listen(
      [this](const providers::SdCardTestTime& time) { handleSdCardTestTime(time); },
      logFailure("Listening to the SD card test time")));
  subscriptions_.add(services_.linkCheck.problems().listen([this](LinkProblem problem) { handleLinkProblem(problem); },
                                                           logFailure("Checking the MIDI set-up")));
  build();
}

// The first build: the streams the header and the body are drawn from.
void MainState::build() {
  auto& fileTransfer = services_.fileTransfer;
  auto& initialization = services_.initialization;
  auto& appVersion = services_.appVersion;

  // Until both streams have a value, fileTransferStatus_ stays empty and the button disabled. The
  // plain flag in the view starts as off, so an unknown mode neither shows the overlay nor blocks
  // the content by itself.
  subscriptions_.add(core::combineLatest(fileTransfer.isOn(), fileTransfer.isSwitching(),
                                         [](bool on, bool switching) { return FileTransferModeStatus{on, switching}; })
                         .listen(
                             [this](const FileTransferModeStatus& status) {
                               fileTransferStatus_ = status;
                               view_.fileTransferOn = status.isOn;
                               rebuild();
                             },
                             logFailure("Listening to the file transfer mode")));
  subscriptions_.add(appVersion.appVersion().listen(
      [this](const providers::AppVersion& version) {
        view_.versionText = appVersionText(version.toString());
        rebuild();
      },
      logFailure("Listening to the application version")));
  subscriptions_.add(initialization.deviceVersion().listen(
      [this](const std::optional<std::string>& version) {
        view_.deviceVersionText = deviceVersionText(version);
        rebuild();
      },
      logFailure("Listening to the device version")));
  // Both fields are set before the one rebuild, so the screen never gets a MirelMax with the other
  // model's spacing.
  subscriptions_.add(initialization.deviceType().listen(
      [this](midi::DeviceType type) {
        view_.isMax = type == midi::DeviceType::mirelMax;
        view_.panelTopSpace = panelTopSpace(type);
        rebuild();
      },
      logFailure("Listening to the device type")));
  // Shows the screen even if no stream has delivered yet; the view's defaults then describe a
  // missing device.
  rebuild();
}

// The flags come first because the button reads headerDisabled from them. With an initialized
// device, no interruption and a settled file transfer mode that is on, the flags are {false,
// true}, the button {true, false} and the waiting text empty.
void MainState::rebuild() {
  view_.flags = mainFlags(view_.initialized, view_.interrupted, view_.fileTransferOn);
  view_.fileTransferButton = fileTransferButton(fileTransferStatus_, view_.flags.headerDisabled);
  view_.waitingText = waitingText(view_.initialized, view_.interrupted);
  screen_.present(view_);
}

// There is no test for an equal value here: a repeated one closes the dialogs too. That also takes
// away the link notice, so the last call reopens it if it is still due, and it must come after the
// new value is stored because it reads view_.initialized.
void MainState::handleInitialization(bool value) {
  closeAllDialogs();
  view_.initialized = value;
  rebuild();
  showLinkNoticeIfDue();
}

// Only a change closes the dialogs. The flag is set again to false by every global
// setting dump and by every failed initialization; closing then would take away the
// dialog the same event has just opened (the failed initialization's "Error") or one
// the user is answering, while nothing about the link has changed.
void MainState::handleAudioIfModeInterruption(bool value) {
  if (value == view_.interrupted) return;
  closeAllDialogs();
  view_.interrupted = value;
  rebuild();
  showLinkNoticeIfDue();
}

// Codes without a row of their own arrive at the plain error dialog. For the SD card question no
// time is known at this point, and nullopt selects the quick test; the full test comes in through
// handleSdCardTestTime.
void MainState::handleDeviceError(const DeviceError& error) {
  switch (deviceErrorDialog(error.errorType)) {
    case DeviceErrorDialog::factoryReset:
      showFactoryResetDialog(error);
      break;
    case DeviceErrorDialog::resample:
      showResampleDialog(error);
      break;
    case DeviceErrorDialog::sdCardTest:
      showSdCardTestDialog(std::nullopt);
      break;
    case DeviceErrorDialog::error:
      showErrorDialog(error);
      break;
  }
}

void MainState::handleSdCardTestTime(const providers::SdCardTestTime& testTime) { showSdCardTestDialog(testTime); }

void MainState::showSdCardTestDialog(std::optional<providers::SdCardTestTime> testTime) {
  closeAllDialogs();
  screen_.openSdCardTestDialog(testTime);
}

// Only the screen is touched. Requests already sent go on, and their answers can still open
// "Done!" or close dialogs later.
void MainState::closeAllDialogs() { screen_.closeAllDialogs(); }

void MainState::showErrorDialog(const DeviceError& error) {
  closeAllDialogs();
  screen_.openErrorDialog(deviceErrorTexts(error.errorType));
}

void MainState::showResampleDialog(const DeviceError& error) {
  closeAllDialogs();
  // The error is captured by value, because the choice may be made after the caller's reference
  // has gone.
  screen_.openResampleDialog(deviceErrorTexts(error.errorType), [this, error](DialogYesNoOption choice) {
    // The processing dialog opens before the request is listened to, so even an immediate answer
    // replaces it and is not covered by it. A "no" skips that dialog but is still sent.
    if (choice != DialogYesNoOption::no) showConvertingDialog();
    awaitAnswer(services_.soundPadAssign.confirmResampling(error.errorType, choice),
                "The resampling answer");
  });
}

void MainState::showConvertingDialog() {
  closeAllDialogs();
  screen_.openConvertingDialog();
}

void MainState::showDoneDialog() {
  closeAllDialogs();
  screen_.openDoneDialog();
}

void MainState::showFactoryResetDialog(const DeviceError& error) {
  closeAllDialogs();
  // Both choices are sent, so a cancelled reset is answered as well.
  screen_.openFactoryResetDialog(deviceErrorTexts(error.errorType), [this, error](bool confirmed) {
    awaitAnswer(services_.factoryReset.confirmReset(error.errorType, confirmed),
                "The factory reset answer");
  });
}

// The subscription goes into requests_, which keeps it alive after this call returns. Either
// answer removes the open dialogs, since showDoneDialog closes them before opening its own. An
// error reaches only the log, where what names the request.
void MainState::awaitAnswer(const core::Stream<bool>& answer, const char* what) {
  requests_.add(answer.listen(
      [this](bool done) {
        if (done) {
          showDoneDialog();
        } else {
          closeAllDialogs();
        }
      },
      logFailure(what)));
}

void MainState::onFileTransferButtonTap() {
  // What the button showed when it was clicked: the dialog switches to the other mode,
  // and not at all when the header was disabled.
  const bool isOn = view_.fileTransferButton.isOn;
  const bool headerDisabled = view_.flags.headerDisabled;
  // OK sends the opposite of the captured mode, so the request matches the question even if the
  // mode changes while the dialog is open: "Exit File Transfer Mode ?" always sends false.
  screen_.openFileTransferDialog(fileTransferQuestion(isOn), [this, isOn, headerDisabled] {
    if (headerDisabled) return;
    // Only the mode's streams show the outcome; listening keeps the switch going.
    requests_.add(services_.fileTransfer.send(!isOn).listen(
        [](bool) {}, logFailure("Switching the file transfer mode")));
  });
}

// A repeated problem is ignored, so a notice the user has dismissed does not return. A different
// one clears the dismissal and replaces the notice; none just closes it, as showLinkNoticeIfDue
// then returns at once.
void MainState::handleLinkProblem(LinkProblem problem) {
  if (problem == linkProblem_) return;
  linkProblem_ = problem;
  linkNoticeDismissed_ = false;
  screen_.closeLinkNotice();
  showLinkNoticeIfDue();
}

// The notice stays up while the device is not found, until the user has read it; a
// missing sleep/wake plug-in is told once whether a device is found or not.
void MainState::showLinkNoticeIfDue() {
  if (linkProblem_ == LinkProblem::none || linkNoticeDismissed_) return;
  if (view_.initialized && linkProblem_ != LinkProblem::sleepWakePluginMissing) return;
  // Closing first keeps a second call from stacking two notices. The dismissal is remembered here,
  // not in the dialog, so it outlasts later reconnections until handleLinkProblem sees another
  // problem.
  screen_.closeLinkNotice();
  screen_.openLinkNotice(linkProblemTexts(linkProblem_), [this] { linkNoticeDismissed_ = true; });
}

}  // namespace ui
