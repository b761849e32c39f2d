// The main screen on real widgets over the whole service graph and the simulated
// device, on virtual time: clicks go through the window as the window system delivers
// them, and what the editor sends is read from the device's side.

#include "ui/main/main.h"

#include <gmock/gmock.h>

#include <QLabel>
#include <QUrl>
#include <QTableView>
#include <filesystem>
#include <ostream>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "constants/app_images.h"
#include "constants/app_styles.h"
#include "core/subjects.h"
#include "providers/graph/service_graph.h"
#include "providers/device/audio_if_mode_interruption_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/device/parameter/factory_reset_service.h"
#include "providers/device/parameter/midi/midi_device_service.h"
#include "providers/device/parameter/parameter_service.h"
#include "providers/device/parameter/sd_card_test_service.h"
#include "providers/device/parameter/sound_pad_assign_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"
#include "support/bytes.h"
#include "support/graph/service_rig.h"
#include "ui/main/main_content.h"
#include "ui/main/progress_spinner.h"
#include "ui/midi_monitor/midi_monitor_window.h"
#include "ui/settings/settings.h"
#include "ui/sound_pad/sound_pad.h"
#include "ui/sd_card_test/progress_indicator.h"
#include "ui/sd_card_test/sd_card_test_dialog.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/app_switch.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/backdrop.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/dialog/message_dialog.h"
#include "ui/shared/settings_row.h"
#include "ui/sound_pad/sound_pad_row.h"
#include "ui/drop_event.h"
#include "ui/widget_test.h"
#include "ui/add_file/add_file_dialog.h"
#include "ui/add_file/add_file_flow.h"
#include "support/graph/card_in_device.h"

namespace ui {
namespace {

using constants::AppImages;
using parameter::ParameterType;

// Builds the real screen over the simulated device and plays the user through the window. Time
// moves when a test calls advance, so a check made right after a click sees the screen before the
// device has had time to answer. Tests that need a faulty or late device add it themselves and
// call start(false).
class MainTest : public ui_test::WidgetTest {
 protected:
  // The screen in a window 1280 x 800, as the program builds it, with a simulated device
  // plugged in (when `withDevice`), run until the device is initialized.
  void start(bool withDevice = true, test_support::FakeDeviceOptions device = {}) {
    // The device is plugged in before the services start, so that their first look for a device
    // can already find it.
    if (withDevice) rig.midi.addDevice(std::move(device));
    providers::startServices(*rig.services);
    main = std::make_unique<Main>(*rig.services);
    main->resize(1280, 800);
    showActive(*main);
    // Without a device there is nothing to wait for, so one run of the loop is enough and the
    // traffic is left uncleared.
    if (!withDevice) return runLoop();
    // Polls in steps of 100 ms of virtual time and stops as soon as the device is initialized; 30
    // seconds is the limit for giving up.
    for (int waited = 0; waited < 30'000 && !main->view().initialized; waited += 100) advance(100);
    // A failed ASSERT leaves this helper and not the test that called it, so the test's later
    // checks still run and may fail as a consequence.
    ASSERT_TRUE(main->view().initialized) << "the device was not initialized";
    advance(100);
    // Drops the messages of the initialization, so that a test reading sentHex sees what came
    // after the start.
    rig.midi.clearTraffic();
  }

  sim::Session& device() { return rig.midi.device(); }

  // Null has two meanings here: no dialog is open, or the topmost one is not a message dialog.
  // Tests that use the result check it first or rely on a dialog they have just seen open.
  AppMessageDialogContainer* top() const { return dynamic_cast<AppMessageDialogContainer*>(main->dialogs()->top()); }
  int openDialogs() const { return main->dialogs()->count(); }
  static std::vector<std::string> captions(const AppMessageDialogContainer& box) {
    std::vector<std::string> texts;
    for (const auto* b : box.actionButtons()) texts.push_back(b->text().toStdString());
    return texts;
  }
  // Shows and lays out what has changed since the last turn of Qt's loop (widgets added to
  // a visible layout appear a turn later), as happens before the user can click, then
  // clicks `target`.
  void click(QWidget& target) {
    QCoreApplication::sendPostedEvents();
    // The click is given to the window at the target's position and not to the target itself.
    // Whatever covers that point receives it, which is what lets the tests prove that blocked
    // content and covered buttons cannot be clicked.
    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, inWindow(target, centreOf(target)));
    // A click may close a dialog, and its deferred deletion is carried out here. The clicked
    // widget can be gone afterwards, so callers must not go on using the reference they passed in.
    flushDeletes();
  }
  // Clicks the button captioned `caption` of the topmost dialog.
  void choose(const std::string& caption) {
    // The topmost dialog is looked up afresh for each choice, because an earlier click may have
    // replaced it. The first button with the caption is clicked and the search ends at once, since
    // the click can destroy the buttons being walked.
    AppMessageDialogContainer* dialog = top();
    ASSERT_NE(dialog, nullptr) << "no dialog to choose \"" << caption << "\" in";
    for (QPushButton* b : dialog->actionButtons()) {
      if (b->text().toStdString() == caption) return click(*b);
    }
    FAIL() << "no \"" << caption << "\" in " << dialog->title().toStdString();
  }
  AppImageButton& fileTransferButton() const { return *main->header()->fileTransferButton(); }
  std::string connectedImage() const { return main->header()->connectedLabel()->assetPath(); }

  test_support::ServiceRig rig;
  std::unique_ptr<Main> main;  // goes before the services
};

// --- the error table ------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ErrorCase& c) { return out << c.name; }
  // The code the simulated device raises; title and message are what the screen must make of it.
  int errorType;
  std::string title;
  std::string message;
};

class MainErrorDialog : public MainTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(MainErrorDialog, ShowsTheCodesTitleAndMessageWithTheErrorIconAndOk) {
  start();
  // The outer device() is the connection to the simulated device and the inner one the device
  // itself, so the error travels to the editor as MIDI. The 50 ms that follow give it time to
  // arrive.
  device().device().raiseError(GetParam().errorType);
  advance(50);
  ASSERT_EQ(openDialogs(), 1);
  AppMessageDialogContainer* dialog = top();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title().toStdString(), GetParam().title);
  EXPECT_EQ(dialog->message().toStdString(), GetParam().message);
  auto* icon = dynamic_cast<AssetImage*>(dialog->icon());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->assetPath(), AppImages::illegalDeviceIcon);
  EXPECT_EQ(captions(*dialog), std::vector<std::string>{"OK"});
  choose("OK");
  EXPECT_EQ(openDialogs(), 0);
  // Calling rfind with position 0 tests whether the message starts with the prefix, so the other
  // messages the editor sends in the meantime, such as keep-alives, do not disturb the check.
  for (const auto& sent : rig.midi.sentHex())
    EXPECT_NE(sent.rfind("F0 52 00 00 31 12", 0), 0u) << "an error is only shown, never answered: " << sent;
}

// Codes 3, 6 and 14 are missing because they open dialogs of their own. Codes 12, 16 and 17 have
// their own title but no message, so they combine it with the general sentence; an unknown code
// gets the general title as well.
INSTANTIATE_TEST_SUITE_P(
    DeviceCodes, MainErrorDialog,
    ::testing::Values(
        ErrorCase{"NoFileTransferWhileRecording", 0, "Now Recording",
                  "Cannot enter File Transfer Mode\nbecause recording is in progress."},
        ErrorCase{"NoResetWhileRecording", 2, "Now Recording",
                  "Cannot reset all settings\nbecause recording is in progress."},
        ErrorCase{"UnknownCode1", 1, "Error", "The Mirel reported error 1."},
        ErrorCase{"UnknownCode4", 4, "Error", "The Mirel reported error 4."},
        ErrorCase{"AppTooOld", 5, "App Version Too Old", "App version is too old.\nPlease update the Mirel Editor."},
        ErrorCase{"SampleRate", 7, "Invalid File", "Choose 48kHz file."},
        ErrorCase{"BitDepth", 8, "Invalid File", "Choose 16/24-bit or 32-bit float file."},
        ErrorCase{"Channels", 9, "Invalid File", "Choose mono/stereo file."},
        ErrorCase{"NoRecorderModeWhileRecording", 10, "Now Recording",
                  "Recorder Mode cannot be switched\nbecause recording is in progress."},
        ErrorCase{"UnknownCode11", 11, "Error", "The Mirel reported error 11."},
        ErrorCase{"RecordingNoMessage", 12, "Now Recording", "The Mirel reported error 12."},
        ErrorCase{"NoCard", 13, "No SD Card", "Please insert SD card."},
        ErrorCase{"FullTestQuestionIsNotOneOfTheScreens", 15, "Error", "The Mirel reported error 15."},
        ErrorCase{"InvalidCard", 16, "Invalid SD Card", "The Mirel reported error 16."},
        ErrorCase{"ProtectedCard", 17, "SD Card Protected", "The Mirel reported error 17."},
        ErrorCase{"UnknownCode127", 127, "Error", "The Mirel reported error 127."}),
    test_support::RowName());

struct InitializationErrorCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const InitializationErrorCase& c) { return out << c.name; }
  std::optional<std::string> firmware;  // the identity reply's four characters
  bool foreignIdentity;                 // another maker's identity
  std::string title;
  std::string message;
};

class MainInitializationError : public MainTest, public ::testing::WithParamInterface<InitializationErrorCase> {};

TEST_P(MainInitializationError, ShowsItsDialogAndLeavesTheScreenWaiting) {
  test_support::FakeDeviceOptions options;
  options.config.firmware = GetParam().firmware;
  // The fault is set before the services start, so the very first identity reply already carries
  // it. Set later, the device could have been accepted before the fault took effect.
  rig.midi.addDevice(std::move(options)).responder().faults().foreignIdentity = GetParam().foreignIdentity;
  // The device is already plugged in, so start must not add a second one. It must not wait for the
  // initialization either, because in these cases it never completes and the wait would end in a
  // failure.
  start(false);
  advance(20'000);
  EXPECT_FALSE(main->view().initialized);
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->title().toStdString(), GetParam().title);
  EXPECT_EQ(top()->message().toStdString(), GetParam().message);
  EXPECT_EQ(captions(*top()), std::vector<std::string>{"OK"});
  // Telling the user about the error does not unblock the content: the screen is still waiting for
  // a usable device behind the dialog.
  EXPECT_TRUE(main->backdrop()->isBlocked());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, MainInitializationError,
    ::testing::Values(InitializationErrorCase{"IllegalDevice", std::nullopt, true, "Invalid Device",
                                              "Please check that the Mirel is connected to this computer via USB cable."},
                      InitializationErrorCase{"FirmwareTooOld", "0110", false, "Firmware Too Old",
                                              "Firmware version is too old.\nPlease update the Mirel firmware."}),
    test_support::RowName());

TEST_F(MainTest, AnInitializationThatFailsAfterTheIdentitySaysReconnect) {
  auto& session = rig.midi.addDevice();
  start(false);
  // The device answers who it is, then falls silent before the settings are read.
  for (int waited = 0; waited < 5000 && session.responder().identityRequests() == 0; waited += 1) advance(1);
  // The loop ends when the identity request has reached the device. These few milliseconds let the
  // reply get back to the editor; silence from the first moment would look like no device at all
  // and not like a failed initialization.
  advance(5);
  session.responder().faults().silent = true;
  // Waits for the dialog and not for a fixed time, because the editor must first give up on the
  // unanswered requests. The limit turns a dialog that never comes into a failed check.
  for (int waited = 0; waited < 30'000 && top() == nullptr; waited += 100) advance(100);
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->title().toStdString(), "Error");
  EXPECT_EQ(top()->message().toStdString(), "Reconnect the USB cable or restart the Mirel.");
  EXPECT_FALSE(main->view().initialized);
  EXPECT_EQ(connectedImage(), AppImages::connectedLabelOff);
}

TEST_F(MainTest, ANewErrorReplacesTheOpenDialog) {
  start();
  device().device().raiseError(13);
  advance(50);
  // The second error arrives while the first dialog is still open. A count of one together with
  // the new message shows a replacement and not a stack of two.
  device().device().raiseError(7);
  advance(50);
  ASSERT_EQ(openDialogs(), 1);
  EXPECT_EQ(top()->message().toStdString(), "Choose 48kHz file.");
}

// --- the device's questions -------------------------------------------------------------

struct ResampleCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ResampleCase& c) { return out << c.name; }
  // The caption of the button to click, which must match the dialog's text exactly.
  std::string choice;
  bool processing;                 // "Now Processing" while the device converts
  std::vector<std::string> files;  // pad 2's files afterwards
};

class MainResample : public MainTest, public ::testing::WithParamInterface<ResampleCase> {
 protected:
  // Assigns a 44.1 kHz file to pad 2: the device asks what to do with it.
  void askToResample() {
    start();
    auto& fileNames = rig.get<providers::SoundPadFileNameService>();
    // Both indexes count from zero: the first picks pad 2, the second the second file in its list.
    // The name is checked next, because the whole case depends on the simulated card holding a
    // 44.1 kHz file there.
    const midi::FileName jingle = fileNames.fileNames().value().at(1).at(1);
    ASSERT_EQ(jingle.name(), "Jingle 44k.wav");
    // The subscription is stored in the fixture so that it outlives this helper; the assignment is
    // still open while the test answers the device's question.
    assignment = rig.get<providers::SoundPadAssignService>().assignFileName(1, jingle).listen([](bool) {});
    advance(100);
  }
  std::vector<std::string> padFiles() {
    std::vector<std::string> names;
    // Reads the list the editor holds and not the device's own, so the check also covers the
    // editor learning of a newly created file.
    for (const auto& f : rig.get<providers::SoundPadFileNameService>().fileNames().value().at(1))
      names.push_back(f.name());
    return names;
  }
  core::Subscription assignment;
};

TEST_P(MainResample, AsksThenProcessesUntilTheDeviceHasConvertedTheFile) {
  askToResample();
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->title().toStdString(), "Resample to 48 kHz");
  EXPECT_EQ(top()->message().toStdString(),
            "This file must be resampled to use it.\nDo you want to overwrite the original file or create a new file?");
  EXPECT_EQ(captions(*top()), (std::vector<std::string>{"Create", "Overwrite", "Cancel"}));
  auto* icon = dynamic_cast<AssetImage*>(top()->icon());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->assetPath(), AppImages::illegalDeviceIcon);

  choose(GetParam().choice);
  if (GetParam().processing) {
    ASSERT_EQ(openDialogs(), 1);
    EXPECT_EQ(top()->title().toStdString(), "Now Processing");
    // No buttons means the user cannot dismiss the dialog while the device is converting; the
    // dialog goes when the conversion ends or the screen closes it.
    EXPECT_TRUE(top()->actionButtons().empty());
    EXPECT_EQ(top()->message().toStdString(), "");
    EXPECT_NE(dynamic_cast<ProgressSpinner*>(top()->icon()), nullptr);
    // After one second the dialog must still be there, and after five more the result must have
    // replaced it. The two checks together show that Done follows the device and not the click.
    advance(1000);  // still converting
    EXPECT_EQ(top()->title().toStdString(), "Now Processing");
    advance(5000);
    ASSERT_EQ(openDialogs(), 1);
    EXPECT_EQ(top()->title().toStdString(), "Done!");
    EXPECT_EQ(captions(*top()), std::vector<std::string>{"OK"});
    choose("OK");
  } else {
    EXPECT_EQ(openDialogs(), 0) << "no processing for a file left as it is";
    // Waits as long as the converting cases do, so that a Done dialog appearing late would be
    // caught by the count below.
    advance(5000);
  }
  EXPECT_EQ(openDialogs(), 0);
  EXPECT_EQ(device().device().pendingQuestion(), std::nullopt) << "the device got its answer";
  EXPECT_EQ(padFiles(), GetParam().files);
}

// Create adds a file with _48k in its name, so the pad then holds four files. Overwrite converts
// in place and leaves the same three names as Cancel, so those two rows differ in the processing
// dialog and not in the list.
INSTANTIATE_TEST_SUITE_P(
    Choices, MainResample,
    ::testing::Values(
        ResampleCase{"Create", "Create", true, {"Applause.wav", "Jingle 44k.wav", "Jingle 44k_48k.wav", "Laugh 96k.wav"}},
        ResampleCase{"Overwrite", "Overwrite", true, {"Applause.wav", "Jingle 44k.wav", "Laugh 96k.wav"}},
        ResampleCase{"Cancel", "Cancel", false, {"Applause.wav", "Jingle 44k.wav", "Laugh 96k.wav"}}),
    test_support::RowName());

TEST_F(MainTest, TheDeviceGoingAwayWhileProcessingClosesTheDialogAndDimsTheContent) {
  start();
  auto& fileNames = rig.get<providers::SoundPadFileNameService>();
  auto assignment = rig.get<providers::SoundPadAssignService>()
                        .assignFileName(1, fileNames.fileNames().value().at(1).at(1))
                        .listen([](bool) {});
  advance(100);
  choose("Create");
  ASSERT_EQ(top()->title().toStdString(), "Now Processing");
  // The processing dialog does not itself block the backdrop. That makes the blocked backdrop
  // after the unplugging below attributable to the lost device.
  EXPECT_FALSE(main->backdrop()->isBlocked());

  rig.midi.unplug();
  // The loss is noticed through time passing, so the checks wait three seconds before they expect
  // the dialog closed and the content dimmed.
  advance(3000);
  EXPECT_EQ(openDialogs(), 0);
  EXPECT_EQ(connectedImage(), AppImages::connectedLabelOff);
  EXPECT_TRUE(main->backdrop()->isBlocked());
  EXPECT_TRUE(fileTransferButton().isDisabled());
}

// --- a sound from this computer ----------------------------------------------------

// A sound dropped on pad 2's row: its progress dialog shows the steps and survives the
// screen closing every dialog when the device goes into file transfer mode and when it
// is initialized again after it (opened again on the same turn, on top); its OK leaves
// pad 2 playing the new file, with no dialog left.
TEST_F(MainTest, AddingASoundKeepsItsDialogThroughTheReinitializationAndEndsOnOk) {
  start();
  test_support::CardInDevice medium(rig.cardReader, device().device());
  // The device keeps a pointer to this local object, which is destroyed at the end of the test
  // while the device lives on in the fixture. The last line of the test therefore takes the
  // pointer back.
  device().device().setCardMedium(&medium);
  rig.cardReader.desktopMountsAfterLooks = 1;

  // Row 1 is pad 2, counting from zero. The drop must be accepted for the flow to start at all,
  // hence the ASSERT.
  ASSERT_TRUE(ui_test::dropUrls(*main->content()->soundPad()->row(1), {QUrl::fromLocalFile("/music/Kick Drum.flac")}));

  AddFileFlow& flow = *main->addFiles();
  std::vector<std::string> shown;        // each text the dialog showed, in turn
  int closedAsInitialized = 0;           // closed by the screen on the turn it was initialized again
  bool initialized = true;
  // Remembers which dialog was seen on the previous turn. It is compared by address to notice a
  // replacement and is set to the current dialog before its text is read, so a closed dialog is
  // never looked into.
  const AddFileDialog* box = nullptr;
  const std::vector<AddFileButton> onlyOk{AddFileButton::ok};
  // The run is over when OK is the dialog's sole button. Steps of 10 ms are needed to see
  // short-lived texts and the turn on which the dialog is replaced; 120 seconds is the limit for
  // the whole run.
  for (int waited = 0; waited < 120'000 && flow.state().view().buttons != onlyOk; waited += 10) {
    advance(10);
    // As the program's loop turns: what was closed goes, what was posted runs.
    flushDeletes();
    QCoreApplication::processEvents();
    ASSERT_NE(flow.dialog(), nullptr) << "the dialog is back on the same turn";
    ASSERT_EQ(main->dialogs()->top(), flow.dialog()) << "the progress dialog is on top";
    if (flow.dialog() != box) {
      // Counts a replacement made on the very turn the device became initialized: the variable
      // still holds the previous turn's value, false, while the view already says true. The first
      // dialog is excluded by the null check, and the replacement on entering file transfer mode
      // by the missing change from false to true.
      if (box != nullptr && !initialized && main->view().initialized) ++closedAsInitialized;
      box = flow.dialog();
    }
    // Must come after the comparison above; updated earlier, the previous and the current value
    // would be the same and nothing would be counted.
    initialized = main->view().initialized;
    const std::string text = box->text()->text().toStdString();
    // Records a text when it differs from the last one recorded. The dialog keeps its text over
    // many turns, and a replacement showing the same text adds no new entry.
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  }
  ASSERT_EQ(flow.state().view().buttons, onlyOk) << "the run did not end";
  EXPECT_EQ(closedAsInitialized, 1) << "the screen closes every dialog as the device is initialized again";
  // Asks for these three steps in whatever company they come, so further progress texts may appear
  // between them without breaking the test.
  EXPECT_THAT(shown, ::testing::IsSupersetOf({"Switching the Mirel to file transfer mode…",
                                              "Waiting for the Mirel's SD card on this computer…",
                                              "Leaving file transfer mode…"}));
  EXPECT_EQ(shown.back(), "Pad 2 plays \"Kick Drum.wav\".");

  choose("OK");
  advance(100);
  EXPECT_EQ(flow.dialog(), nullptr);
  EXPECT_EQ(openDialogs(), 0);
  // The device stores the pad's sound as an index into the pad's file list, so the file's name has
  // to be looked up in that list. The index is empty when nothing is assigned, which is checked
  // before it is used.
  const auto index = device().device().assignedIndex(1);
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(device().device().files(1).at(static_cast<std::size_t>(*index)).name, "Kick Drum.wav");
  EXPECT_EQ(device().device().setting(ParameterType::sdCardReaderMode), 0);
  // Releases the local medium before it is destroyed.
  device().device().setCardMedium(nullptr);
}

struct ResetCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ResetCase& c) { return out << c.name; }
  std::string choice;
  bool done;        // "Done!" follows
  int batteryType;  // afterwards: 0 is the factory setting
};

class MainFactoryReset : public MainTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(MainFactoryReset, AsksAndShowsDoneOnlyOnceTheSettingsAreReadAgain) {
  start();
  // Moves the setting away from its factory value 0, since otherwise a reset could not be told
  // from a cancelled one. Reset must bring it back to 0 and Cancel must leave it at 1.
  device().device().set(ParameterType::batteryType, std::nullopt, 1);
  auto tried = rig.get<providers::FactoryResetService>().tryReset().listen([](bool) {});
  advance(100);
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->title().toStdString(), "Reset All Settings");
  EXPECT_EQ(top()->message().toStdString(), "Reset all settings?");
  EXPECT_EQ(captions(*top()), (std::vector<std::string>{"Reset", "Cancel"}));
  // The request that made the device ask is cleared away, so the first message in the list below
  // is the answer to the question.
  rig.midi.clearTraffic();

  choose(GetParam().choice);
  EXPECT_EQ(openDialogs(), 0) << "nothing shown while the device answers";
  // One second covers the device's answer and the reading of the settings again, after which the
  // editor's own copy of the battery type is compared.
  advance(1000);
  auto& parameters = rig.get<providers::ParameterService>();
  EXPECT_EQ(parameters.value(ParameterType::batteryType), GetParam().batteryType);
  if (GetParam().done) {
    ASSERT_EQ(openDialogs(), 1);
    EXPECT_EQ(top()->title().toStdString(), "Done!");
    EXPECT_EQ(top()->message().toStdString(), "");
    EXPECT_EQ(top()->icon(), nullptr);
    choose("OK");
  }
  EXPECT_EQ(openDialogs(), 0);
  // The last two bytes before F7 are the question's code and the answer: 03 is the code that opens
  // the reset dialog, followed by 01 for Reset or 00 for Cancel. Cancel is therefore also sent to
  // the device and not just a closed dialog.
  const std::string answer = GetParam().done ? "F0 52 00 00 31 12 03 01 F7" : "F0 52 00 00 31 12 03 00 F7";
  ASSERT_FALSE(rig.midi.sentHex().empty());
  // Looks at the first message alone, because a reset is followed by more traffic when the
  // settings are read again.
  EXPECT_EQ(rig.midi.sentHex().front(), answer);
}

INSTANTIATE_TEST_SUITE_P(Choices, MainFactoryReset,
                         ::testing::Values(ResetCase{"Reset", "Reset", true, 0}, ResetCase{"Cancel", "Cancel", false, 1}),
                         test_support::RowName());

// --- the SD card test -----------------------------------------------------------------------

// A test asked for from the settings (the device then asks to confirm it), with what the
// device reports of it written down.
class MainSdCardTest : public MainTest {
 protected:
  void askForTest(bool isFull) {
    auto& service = rig.get<providers::SdCardTestService>();
    // Listens to the progress before asking for the test, so no report can be missed. The reports
    // are stored in the fixture and serve as the reference for what the dialog displays.
    reports = service.onProgress().listen([this](const providers::SdCardTestProgress& p) { progress = p; });
    tried = service.tryTest(isFull).listen([](bool) {});
    advance(100);
    // Drops the request for the test, so that a test can compare the whole list of sent messages
    // with the one answer it expects.
    rig.midi.clearTraffic();
  }
  SdCardTestDialog* dialog() const { return dynamic_cast<SdCardTestDialog*>(main->dialogs()->top()); }
  // Needs the test dialog on top: the result of dialog() is used without a check, so a test must
  // know the dialog is open before it reads the indicator.
  ProgressIndicator& indicator() const { return *dialog()->progressIndicator(); }
  std::vector<std::string> lines() const {
    std::vector<std::string> texts;
    for (const QLabel* line : dialog()->lines()) texts.push_back(line->text().toStdString());
    return texts;
  }
  bool sent(const std::string& prefix) const {
    for (const auto& message : rig.midi.sentHex())
      if (message.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // Runs the device's test until the dialog shows a result.
  void runToTheResult() {
    // Yields an empty value when the test dialog is not on top. An empty value differs from the
    // result step, so the loop runs on to its limit and the ASSERT reports the problem instead of
    // a null pointer being followed.
    const auto step = [this]() -> std::optional<SdCardTestStep> {
      const SdCardTestDialog* shown = dialog();
      if (shown == nullptr) return std::nullopt;
      return shown->state().step();
    };
    for (int waited = 0; waited < 60'000 && step() != SdCardTestStep::testResult; waited += 100) advance(100);
    ASSERT_EQ(step(), SdCardTestStep::testResult);
  }

  // The question's code and the answer follow this prefix, for example 0E 01 for Execute in the
  // quick test.
  static constexpr const char* answerPrefix = "F0 52 00 00 31 12";  // an answer to a device question
  core::Subscription reports;
  core::Subscription tried;
  providers::SdCardTestProgress progress;
};

TEST_F(MainSdCardTest, TheQuickTestQuestionIsAskedThenTheRunningTestAndItsResultAreShown) {
  start();
  // An unrelated error dialog is opened first, to show that the question takes its place and is
  // not put on top of it.
  device().device().raiseError(13);
  advance(50);
  askForTest(false);
  ASSERT_EQ(openDialogs(), 1) << "the error dialog made way for the question";
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->title().toStdString(), "SD Card Quick Test");
  auto* icon = dynamic_cast<AssetImage*>(dialog()->icon());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->assetPath(), AppImages::illegalDeviceIcon);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Execute SD Card Quick Test?", "Audio output will stop during the test."}));
  EXPECT_EQ(captions(*dialog()), (std::vector<std::string>{"Execute", "Cancel"}));

  choose("Execute");
  advance(10);
  // The comparison is with the whole list, so the click must send exactly one message: 0E is 14,
  // the quick question's code, and 01 is yes.
  EXPECT_EQ(rig.midi.sentHex(), std::vector<std::string>{"F0 52 00 00 31 12 0E 01 F7"});
  ASSERT_EQ(openDialogs(), 1) << "the dialog stays for the test";
  EXPECT_EQ(captions(*dialog()), std::vector<std::string>{"Stop"});
  // The dots are padded with spaces to three characters, so the text is ten characters long at
  // every stage. No dot is shown yet; after the 1.5 seconds below there is one.
  EXPECT_EQ(indicator().text()->text().toStdString(), "Testing   ");
  EXPECT_EQ(indicator().fillWidth(), 0);

  advance(1500);
  ASSERT_TRUE(device().device().testRunning());
  ASSERT_GT(progress.value, 0) << "the device reported its progress";
  // Average and maximum are optional in a report. They are required here because the load lines
  // below read them without a further check.
  ASSERT_TRUE(progress.average && progress.max);
  // The bar is 3 pixels wide per percent, so 100 percent gives the 300 pixels expected at the
  // result.
  EXPECT_EQ(indicator().fillWidth(), progress.value * 3);
  EXPECT_FALSE(indicator().loadRow()->isHidden());
  EXPECT_EQ(indicator().averageText()->text().toStdString(), "Average: " + std::to_string(*progress.average) + "%");
  EXPECT_EQ(indicator().maxText()->text().toStdString(), "Max: " + std::to_string(*progress.max) + "%");
  EXPECT_EQ(indicator().text()->text().toStdString(), "Testing.  ");

  runToTheResult();
  EXPECT_EQ(progress.value, 100);
  EXPECT_EQ(indicator().fillWidth(), 300);
  EXPECT_EQ(indicator().text()->text().toStdString(), "Result: Pass");
  EXPECT_EQ(captions(*dialog()), std::vector<std::string>{"OK"});
  // Execute has already sent a message with the answer prefix. Clearing it makes the last check
  // speak about the OK button alone: closing the result sends the device no answer.
  rig.midi.clearTraffic();
  choose("OK");
  advance(100);
  EXPECT_EQ(openDialogs(), 0) << (top() ? top()->title().toStdString() : "");
  EXPECT_FALSE(sent(answerPrefix));
}

TEST_F(MainSdCardTest, TheFullTestTellsItsTimeAndAFailingCardShowsFail) {
  start();
  // Must be set before the test is executed, so that the device ends it with a failure.
  device().device().setTestsPass(false);
  askForTest(true);
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->title().toStdString(), "SD Card Full Test");
  const auto time = dialog()->state().testTime();
  ASSERT_TRUE(time.has_value()) << "the device's estimate opened the dialog";
  // The question is built from the time the dialog was given, so the test does not depend on how
  // large the simulated card is.
  EXPECT_EQ(lines().at(0), executionQuestion(time));
  EXPECT_EQ(dialog()->lines().at(1)->palette().color(QPalette::WindowText), appColor(constants::AppColors::warning));

  choose("Execute");
  advance(10);
  // 0F is 15, the full test's question code. The same button thus answers with a different code
  // than in the quick test, where it is 0E.
  EXPECT_EQ(rig.midi.sentHex(), std::vector<std::string>{"F0 52 00 00 31 12 0F 01 F7"});
  runToTheResult();
  EXPECT_EQ(indicator().text()->text().toStdString(), "Result: Fail");
}

TEST_F(MainSdCardTest, StopAsksFirstAndOkStopsTheDevicesTest) {
  start();
  askForTest(false);
  choose("Execute");
  advance(2500);
  ASSERT_TRUE(device().device().testRunning());
  // No virtual time passes between this reading and the comparison after Cancel, so the device
  // cannot report progress in between and the two widths must be equal.
  const int shownFill = indicator().fillWidth();
  ASSERT_GT(shownFill, 0);

  // Clearing here lets the empty list below prove that neither Stop nor its Cancel sends anything;
  // the device hears of it once OK is chosen.
  rig.midi.clearTraffic();
  choose("Stop");
  EXPECT_EQ(lines(), std::vector<std::string>{"Stop SD Card Quick Test?"});
  EXPECT_EQ(captions(*dialog()), (std::vector<std::string>{"OK", "Cancel"}));
  choose("Cancel");
  EXPECT_EQ(captions(*dialog()), std::vector<std::string>{"Stop"});
  EXPECT_EQ(indicator().fillWidth(), shownFill) << "back at the running test with its progress";
  EXPECT_TRUE(rig.midi.sentHex().empty()) << "asking to stop sends nothing";

  choose("Stop");
  choose("OK");
  EXPECT_EQ(openDialogs(), 0);
  // The dialog closes at once on OK, but the cancel still has to reach the device, which takes
  // virtual time.
  advance(500);
  EXPECT_FALSE(rig.midi.sentHex().empty());
  EXPECT_FALSE(device().device().testRunning()) << "the device got the cancel";
}

struct ClosedCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ClosedCase& c) { return out << c.name; }
  // Both ways make the screen close its dialogs, but only the interruption leaves the device
  // connected, with its test still running.
  bool unplug;  // else the USB audio interface mode interrupts the link
};

class MainSdCardTestClosed : public MainSdCardTest, public ::testing::WithParamInterface<ClosedCase> {};

TEST_P(MainSdCardTestClosed, TheScreenClosesTheDialogWithoutAnsweringAndItStopsListening) {
  start();
  askForTest(false);
  choose("Execute");
  advance(1500);
  // A QPointer turns null when its object is destroyed. It shows that the dialog is really deleted
  // and not just hidden or removed from the stack.
  QPointer<SdCardTestDialog> open = dialog();
  ASSERT_NE(open, nullptr);
  // The answer sent by Execute has the same prefix as the one looked for at the end, so it must be
  // removed first.
  rig.midi.clearTraffic();
  if (GetParam().unplug) {
    rig.midi.unplug();
  } else {
    rig.get<providers::AudioIfModeInterruptionService>().interrupt();
  }
  advance(3000);
  // Closed dialogs are deleted later through Qt's event queue; without this the pointer could
  // still be set when it is checked.
  flushDeletes();
  EXPECT_EQ(openDialogs(), 0);
  EXPECT_EQ(open, nullptr) << "the dialog, its listening and its timer are gone";
  EXPECT_FALSE(sent(answerPrefix));
  // The closing must not stop the test on the device, which goes on by itself. This is checked
  // where the device is still plugged in.
  if (!GetParam().unplug) {
    EXPECT_TRUE(device().device().testRunning()) << "the test was not cancelled";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, MainSdCardTestClosed,
                         ::testing::Values(ClosedCase{"Unplugged", true}, ClosedCase{"Interrupted", false}),
                         test_support::RowName());

// --- blocking and the connection ----------------------------------------------------------

TEST_F(MainTest, WaitsForTheDeviceWithTheContentBlockedAndTheButtonDisabled) {
  start(false);
  EXPECT_EQ(connectedImage(), AppImages::connectedLabelOff);
  EXPECT_TRUE(main->backdrop()->isBlocked());
  EXPECT_TRUE(fileTransferButton().isDisabled());
  EXPECT_FALSE(main->fileTransferOverlay()->isVisible());
  EXPECT_EQ(main->header()->versionText()->text().toStdString(), "Version: 1.2.3.4");
  EXPECT_EQ(main->content()->settings()->width(), MainContent::settingsWidth);

  // The click travels through the window to the disabled button, so this covers what the user
  // would see and not just the button's flag.
  click(fileTransferButton());
  EXPECT_EQ(openDialogs(), 0) << "a disabled button asks nothing";

  // The dimmed body says what to do, undimmed, where it hides none of the rows.
  QLabel& notice = *main->waitingNotice();
  // Lays out the notice before its position is read; geometry from before the layout would make
  // the overlap checks below meaningless.
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(notice.isVisible());
  EXPECT_EQ(notice.text().toStdString(), "Waiting for the Mirel \u2014 connect it by USB and switch it on");
  EXPECT_FALSE(main->content()->isAncestorOf(&notice)) << "not dimmed with the panels";
  // The notice and the rows have different parents, so their rectangles are mapped to the main
  // window before they are compared.
  const QRect noticeArea(notice.mapTo(main.get(), QPoint(0, 0)), notice.size());
  EXPECT_TRUE(main->rect().contains(noticeArea));
  const SoundPad& pads = *main->content()->soundPad();
  for (const auto& [id, row] : main->content()->settings()->rows())
    EXPECT_FALSE(QRect(row->mapTo(main.get(), QPoint(0, 0)), row->size()).intersects(noticeArea)) << static_cast<int>(id);
  for (int pad = 0; pad < 4; ++pad)
    EXPECT_FALSE(QRect(pads.row(pad)->mapTo(main.get(), QPoint(0, 0)), pads.row(pad)->size()).intersects(noticeArea));
  EXPECT_FALSE(QRect(pads.footer()->mapTo(main.get(), QPoint(0, 0)), pads.footer()->size()).intersects(noticeArea));

  rig.midi.addDevice();
  rig.midi.unplug();
  rig.midi.replug();
  // The device arrives after the start, so the wait that start performs with a device is repeated
  // here with the same limit.
  for (int waited = 0; waited < 30'000 && !main->view().initialized; waited += 100) advance(100);
  advance(100);
  EXPECT_EQ(connectedImage(), AppImages::connectedLabelOn);
  EXPECT_FALSE(main->backdrop()->isBlocked());
  EXPECT_FALSE(fileTransferButton().isDisabled());
  EXPECT_EQ(main->content()->soundPad()->footer()->text().toStdString(), "Device Version: 1.11");
  EXPECT_FALSE(notice.isVisible()) << "nothing to say once the panels can be edited";
}

TEST_F(MainTest, AnInterruptionClosesTheDialogsAndBlocksAllButTheIndicator) {
  start();
  device().device().raiseError(13);
  advance(50);
  ASSERT_EQ(openDialogs(), 1);
  rig.get<providers::AudioIfModeInterruptionService>().interrupt();
  advance(10);
  EXPECT_EQ(openDialogs(), 0);
  // The indicator follows the initialization and not the interruption: the device is still known,
  // so it stays lit while the content and the button are blocked.
  EXPECT_EQ(connectedImage(), AppImages::connectedLabelOn);
  EXPECT_TRUE(main->backdrop()->isBlocked());
  EXPECT_TRUE(fileTransferButton().isDisabled());

  // A dialog can still open during an interruption. It is needed here to show that repeating the
  // interruption, which changes no value, leaves it open.
  device().device().raiseError(13);
  advance(50);
  ASSERT_EQ(openDialogs(), 1);
  rig.get<providers::AudioIfModeInterruptionService>().interrupt();  // the same value again
  advance(10);
  EXPECT_EQ(openDialogs(), 1) << "only a change closes the dialogs";
}

TEST_F(MainTest, BlockedContentTakesNoClicks) {
  start(false);
  QWidget& panel = *main->content()->settings();
  int clicks = 0;
  // The panel owns the button, so it goes with the screen. A plain button of the test's own is
  // used so that the result depends on the blocking and not on how a setting reacts.
  auto* probe = new QPushButton("probe", &panel);
  probe->setGeometry(40, 120, 100, 30);
  // A widget added to a parent that is already visible stays hidden until it is shown. Without
  // this, the click would miss it for that reason and the test would prove nothing.
  probe->show();
  QObject::connect(probe, &QPushButton::clicked, [&clicks] { ++clicks; });
  // The click reaches the window at the button's position, where the blocked backdrop has to keep
  // it from the panel.
  click(*probe);
  EXPECT_EQ(clicks, 0);
}

// --- the panels -------------------------------------------------------------------------

TEST_F(MainTest, BothPanelsFollowTheConnectedModel) {
  start();
  EXPECT_EQ(main->content()->settings()->rows().size(), 15u);
  EXPECT_FALSE(main->content()->soundPad()->isMax());
  EXPECT_EQ(main->content()->settings()->topSpace(), 27);

  // The numbers are the devices in the order they were added: 0 is the Mirel from the start, 1 the
  // MirelMax added next.
  rig.midi.unplug(0);
  rig.midi.addDevice(test_support::ofModel(midi::DeviceType::mirelMax));
  rig.midi.unplug(1);
  rig.midi.replug(1);
  // Being initialized is not enough as a condition: no time has passed since the unplugging, so
  // the view still describes the first device. Waiting for isMax as well makes the loop run until
  // the second device has taken over.
  for (int waited = 0; waited < 30'000 && !(main->view().initialized && main->view().isMax); waited += 100)
    advance(100);
  ASSERT_TRUE(main->view().isMax) << "the MirelMax was not initialized";
  // The MirelMax shows two settings rows more than the 15 above, and the smaller space of 14
  // instead of 27 above the panels makes room for them.
  EXPECT_EQ(main->content()->settings()->rows().size(), 17u);
  EXPECT_TRUE(main->content()->soundPad()->isMax());
  EXPECT_EQ(main->content()->settings()->topSpace(), 14);
  EXPECT_EQ(main->content()->soundPad()->topSpace(), 14);
  EXPECT_FALSE(main->backdrop()->isBlocked()) << "the new rows take clicks";
}

struct ModelCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ModelCase& c) { return out << c.name; }
  midi::DeviceType model;
};

class MainMinimumSize : public MainTest, public ::testing::WithParamInterface<ModelCase> {};

// At the window's natural size the body needs no more room than it has: every row of
// both panels stands whole inside its panel, and nothing scrolls.
TEST_P(MainMinimumSize, HoldsEveryRowOfBothPanelsAtItsNaturalSize) {
  start(true, test_support::ofModel(GetParam().model));
  EXPECT_EQ(main->minimumSize(), Main::minimumWindowSize);
  main->resize(Main::naturalSize());
  // Carries out the layout requested by the resize, so the sizes and positions read below belong
  // to the new window size.
  QCoreApplication::sendPostedEvents();
  // A layout's need can come from its size hint or from a minimum set by hand. The larger of the
  // two is taken separately for width and height.
  const QSize needed = main->backdrop()->minimumSizeHint().expandedTo(main->backdrop()->minimumSize());
  EXPECT_LE(main->header()->minimumSizeHint().width(), Main::minimumWindowSize.width());
  EXPECT_LE(main->header()->minimumSizeHint().width(), Main::minimumWindowSize.width());
  EXPECT_LE(needed.width(), Main::naturalSize().width());
  // The header stands above the scrolled body, so its height is added before comparing with the
  // window's height. The width needs no such sum.
  EXPECT_LE(needed.height() + MainHeader::rowHeight, Main::naturalSize().height());
  EXPECT_FALSE(main->bodyScroll()->verticalScrollBar()->isVisible());
  EXPECT_FALSE(main->bodyScroll()->horizontalScrollBar()->isVisible());
  // Maps the part's corner into the panel's coordinates first, so it also works for a part nested
  // several levels deep. A part reaching even one pixel outside the panel fails.
  auto standsIn = [](const QWidget& part, const QWidget& panel) {
    return panel.rect().contains(QRect(part.mapTo(&panel, QPoint(0, 0)), part.size()));
  };
  const Settings& settings = *main->content()->settings();
  for (const auto& [id, row] : settings.rows()) EXPECT_TRUE(standsIn(*row, settings)) << static_cast<int>(id);
  const SoundPad& soundPad = *main->content()->soundPad();
  for (int pad = 0; pad < 4; ++pad) {
    const QWidget& row = *soundPad.row(pad);
    EXPECT_TRUE(standsIn(row, soundPad)) << "pad " << pad;
    // Hidden parts are skipped because the layout gives them no place, so their geometry says
    // nothing. Looking at direct children keeps the check to the parts the row itself arranges.
    for (const QWidget* part : row.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      EXPECT_TRUE(!part->isVisible() || standsIn(*part, row)) << "pad " << pad;
  }
  EXPECT_TRUE(standsIn(*soundPad.footer(), soundPad));
}

// Smaller windows: laptops' screens less a 40-high panel and a 30-high title bar, and
// the smallest the window takes.
struct SmallWindowCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const SmallWindowCase& c) { return out << c.name; }
  midi::DeviceType model;
  QSize size;
};

class MainSmallWindow : public MainTest, public ::testing::WithParamInterface<SmallWindowCase> {};

TEST_P(MainSmallWindow, KeepsTheHeaderWholeAndScrollsTheBodyToEveryControl) {
  const SmallWindowCase& c = GetParam();
  start(true, test_support::ofModel(c.model));
  main->resize(c.size);
  QCoreApplication::sendPostedEvents();
  // Qt enlarges a request that is below the window's minimum, so this makes sure the test really
  // runs at the size named in its row.
  ASSERT_EQ(main->size(), c.size);
  const MainHeader& header = *main->header();
  EXPECT_EQ(header.geometry(), QRect(0, 0, c.size.width(), MainHeader::rowHeight));
  EXPECT_GE(c.size.width(), header.minimumSizeHint().width()) << "the header has its room";
  for (const QWidget* part : header.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!part->isVisible()) continue;
    EXPECT_TRUE(header.rect().contains(part->geometry())) << part->accessibleName().toStdString();
  }

  // The last row of the settings and the far end of the last pad row, scrolled to and
  // clicked as the user does.
  QScrollArea& scroll = *main->bodyScroll();
  const SoundPadRow& lastPad = *main->content()->soundPad()->row(3);
  // These controls lie furthest down and furthest to the right, so if both can be scrolled into
  // view, the body's scroll range covers the ends of both panels.
  std::vector<QWidget*> farthest{main->content()->settings()->row(SettingsRowId::resetAllSettings)->control(),
                                 lastPad.selector(PadSetting::midiNote)};
  // The clock sync selector is looked for on the MirelMax alone, so the extra control is added for
  // that model.
  if (c.model == midi::DeviceType::mirelMax) farthest.push_back(lastPad.selector(PadSetting::midiClockSync));
  for (QWidget* control : farthest) {
    scroll.ensureWidgetVisible(control, 0, 0);
    QCoreApplication::sendPostedEvents();
    // Compared in the viewport's coordinates: the control has to be wholly inside the visible
    // part, since being partly visible would not show that the scrolling reaches its end.
    const QRect shown(control->mapTo(scroll.viewport(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(scroll.viewport()->rect().contains(shown)) << control->accessibleName().toStdString();
  }
  // The loop ended at a pad's control, possibly scrolled away from the settings. The reset button
  // has to be back in view because the click goes to a position in the window.
  scroll.ensureWidgetVisible(farthest[0], 0, 0);
  click(*farthest[0]);
  // The dialog is opened by the device's question and not by the click, so the request and the
  // question need time to travel.
  advance(500);
  ASSERT_NE(top(), nullptr) << "RESET ALL SETTINGS was clicked";
  EXPECT_EQ(top()->title().toStdString(), "Reset All Settings");
}

// The heights are the screen's less 40 and 30: 720 gives 650 and 768 gives 698. The last row uses
// the window's own minimum size, so it follows that constant if it changes.
INSTANTIATE_TEST_SUITE_P(
    Screens, MainSmallWindow,
    ::testing::Values(SmallWindowCase{"Mirel1280x720", midi::DeviceType::mirel, {1280, 650}},
                      SmallWindowCase{"MirelMax1280x720", midi::DeviceType::mirelMax, {1280, 650}},
                      SmallWindowCase{"MirelMax1366x768", midi::DeviceType::mirelMax, {1366, 698}},
                      SmallWindowCase{"MirelMaxSmallest", midi::DeviceType::mirelMax, Main::minimumWindowSize}),
    test_support::RowName());

INSTANTIATE_TEST_SUITE_P(Models, MainMinimumSize,
                         ::testing::Values(ModelCase{"Mirel", midi::DeviceType::mirel},
                                           ModelCase{"MirelMax", midi::DeviceType::mirelMax}),
                         test_support::RowName());

// --- file transfer mode -------------------------------------------------------------------

TEST_F(MainTest, TheButtonAsksThenSwitchesIntoAndOutOfFileTransferMode) {
  start();
  auto& mode = rig.get<providers::FileTransferModeService>();
  click(fileTransferButton());
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->title().toStdString(), "Enter File Transfer Mode ?");
  EXPECT_EQ(top()->message().toStdString(), "");
  EXPECT_EQ(top()->icon(), nullptr);
  EXPECT_EQ(captions(*top()), (std::vector<std::string>{"OK", "Cancel"}));
  choose("Cancel");
  // Waits as long as the real switch is given below, so that a switch started in spite of Cancel
  // would have shown itself by now.
  advance(6000);
  EXPECT_EQ(openDialogs(), 0);
  EXPECT_FALSE(mode.isOn().value());
  EXPECT_FALSE(mode.isSwitching().value());
  EXPECT_EQ(device().device().setting(ParameterType::sdCardReaderMode), 0);

  click(fileTransferButton());
  choose("OK");
  EXPECT_EQ(openDialogs(), 0);
  // A short step, so that the switch has begun but not finished when the button is checked.
  advance(10);
  EXPECT_TRUE(fileTransferButton().isDisabled()) << "disabled while the switch is under way";
  // A second click during the switch must not open another question, which could ask for a mode
  // that is about to change.
  click(fileTransferButton());
  EXPECT_EQ(openDialogs(), 0);
  advance(6000);
  // Read from the device itself, so the switch is shown to have happened there and not just in the
  // editor's own state.
  EXPECT_EQ(device().device().setting(ParameterType::sdCardReaderMode), 1);
  EXPECT_TRUE(main->fileTransferOverlay()->isVisible());
  EXPECT_EQ(main->fileTransferOverlay()->title().toStdString(), "File Transfer Mode");
  EXPECT_EQ(main->fileTransferOverlay()->message().toStdString(),
            "The Mirel is in File Transfer Mode.\nIf you want to exit from File Transfer Mode,\nplease press the "
            "\"Exit File Transfer\" button.");
  EXPECT_TRUE(main->fileTransferOverlay()->actionButtons().empty());
  EXPECT_TRUE(main->backdrop()->isBlocked());
  EXPECT_TRUE(fileTransferButton().isActive());
  EXPECT_EQ(fileTransferButton().shownImage(), AppImages::fileTransferButtonOn);
  EXPECT_FALSE(fileTransferButton().isDisabled()) << "the header stays usable in file transfer mode";

  click(fileTransferButton());
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->title().toStdString(), "Exit File Transfer Mode ?");
  choose("OK");
  // Leaving takes longer to predict than entering, so the loop watches the service instead of a
  // fixed time. It relies on the switch counting as under way by the time OK has been handled;
  // otherwise it would end at once.
  for (int waited = 0; waited < 30'000 && mode.isSwitching().value(); waited += 100) advance(100);
  advance(100);
  EXPECT_EQ(device().device().setting(ParameterType::sdCardReaderMode), 0);
  EXPECT_FALSE(main->fileTransferOverlay()->isVisible());
  EXPECT_FALSE(main->backdrop()->isBlocked());
  EXPECT_FALSE(fileTransferButton().isActive());
}

TEST_F(MainTest, TheOverlayStaysWhileTheDeviceIsGoneInFileTransferMode) {
  start();
  click(fileTransferButton());
  choose("OK");
  advance(6000);
  ASSERT_TRUE(main->fileTransferOverlay()->isVisible());
  rig.midi.unplug();
  advance(1000);  // not initialized; the mode is kept for a while in case it comes back
  EXPECT_FALSE(main->view().initialized);
  EXPECT_TRUE(main->fileTransferOverlay()->isVisible());
  EXPECT_TRUE(main->backdrop()->isBlocked());
  EXPECT_TRUE(fileTransferButton().isDisabled());
  // With the second above, the device has now been gone for four seconds. By then the mode is
  // given up and the overlay goes, although no device has come back.
  advance(3000);
  EXPECT_FALSE(main->fileTransferOverlay()->isVisible());
}

TEST_F(MainTest, ADialogOpenInFileTransferModeStaysAboveTheOverlayAndAnswerable) {
  start();
  // The mode is changed on the device itself and not through the header button, so the editor
  // learns of it from the device's message.
  ASSERT_EQ(device().device().set(ParameterType::sdCardReaderMode, std::nullopt, 1), std::nullopt);
  advance(100);
  ASSERT_TRUE(main->fileTransferOverlay()->isVisible());
  device().device().raiseError(7);
  advance(50);
  ASSERT_EQ(openDialogs(), 1);
  // The same value is reported once more while the dialog is open. The overlay must not be raised
  // again on this message, or it would cover the dialog.
  ASSERT_EQ(device().device().set(ParameterType::sdCardReaderMode, std::nullopt, 1), std::nullopt);  // told again
  advance(100);
  // The click goes to the window at the button's position, so it would hit the overlay if that had
  // come to lie above the dialog.
  choose("OK");
  EXPECT_EQ(openDialogs(), 0);
}

// --- what keeps the editor from any device ------------------------------------------------

TEST_F(MainTest, ANewInitializationClosesEveryDialogNotOnlyTheTopOne) {
  rig.midi.addDevice().responder().faults().foreignIdentity = true;
  start(false);
  for (int waited = 0; waited < 30'000 && openDialogs() == 0; waited += 100) advance(100);
  ASSERT_EQ(top()->title().toStdString(), "Invalid Device");
  // Gives the screen a second reason for a dialog. The link check looks at the MIDI systems at
  // intervals, so the notice appears after one period has passed.
  rig.midi.setMidiSystems({});
  advance(providers::LinkCheckService::kPeriod.count());
  ASSERT_EQ(openDialogs(), 2) << "the notice above the error";
  rig.get<providers::DeviceInitializationService>().initialize();
  advance(10);
  // The device could not be initialized and the notice was never dismissed, so it is opened again
  // after the closing. Had just the top dialog been closed, the Invalid Device error would still
  // be counted here.
  ASSERT_EQ(openDialogs(), 1) << "both closed, then the notice again";
  EXPECT_EQ(top()->title().toStdString(), "No MIDI System");
}

TEST_F(MainTest, ALinkProblemIsToldWhileNoDeviceIsFoundAndGoesWithTheProblem) {
  // Set before the start, so the problem is already there at the link check's first look and no
  // period has to pass.
  rig.midi.setMidiSystems({});
  start(false);
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->title().toStdString(), "No MIDI System");
  EXPECT_EQ(captions(*top()), std::vector<std::string>{"OK"});
  rig.midi.setMidiSystems({"JACK"});
  advance(providers::LinkCheckService::kPeriod.count());
  // Nobody chose OK: the notice closes by itself when the link check finds a MIDI system again.
  EXPECT_EQ(openDialogs(), 0);
}

// --- the MIDI monitor -----------------------------------------------------------------------

// The monitor's meanings column, top to bottom.
std::vector<std::string> meanings(const MidiMonitorWindow& monitor) {
  std::vector<std::string> out;
  const auto* model = monitor.table()->model();
  // Column 2 is the third one, counting from zero. The text is read from the table's model, so
  // rows scrolled out of sight are included.
  for (int row = 0; row < model->rowCount(); ++row) out.push_back(model->index(row, 2).data().toString().toStdString());
  return out;
}

TEST_F(MainTest, TheMonitorButtonOpensTheMonitorWhichListsTheTrafficUntilItIsClosed) {
  start();
  // The tap sits on the link to the device and is followed through the whole test: detached
  // before, attached while the monitor is open, detached again after closing.
  providers::TrafficTap& tap = rig.get<providers::MidiDeviceService>().traffic();
  EXPECT_FALSE(tap.attached()) << "nothing listens while no monitor is open";

  click(*main->header()->monitorButton());
  MidiMonitorWindow* monitor = main->monitor();
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->isVisible());
  EXPECT_TRUE(main->header()->monitorButton()->isActive());
  EXPECT_TRUE(tap.attached());

  advance(1200);  // keep-alives go both ways
  // Brings the table up to date at once, so that the test does not depend on when the window next
  // refreshes itself.
  monitor->refresh();
  EXPECT_THAT(meanings(*monitor), ::testing::Contains("parameter change keepAlive"));
  EXPECT_THAT(meanings(*monitor), ::testing::Contains("acknowledgement keepAlive"));

  // The monitor is a window of its own, so the helper that clicks through the main window cannot
  // be used here. The first click hides the keep-alives and the second brings them back.
  QTest::mouseClick(monitor->keepAliveSwitch(), Qt::LeftButton);
  EXPECT_TRUE(meanings(*monitor).empty()) << "only keep-alives went by";
  QTest::mouseClick(monitor->keepAliveSwitch(), Qt::LeftButton);

  // Writes to the system's temporary folder and removes the file again after its size has been
  // checked, so nothing is left behind.
  const auto path = std::filesystem::temp_directory_path() / "mirel-main-monitor-test.jsonl";
  monitor->saveTo(path.string());
  EXPECT_TRUE(std::filesystem::file_size(path) > 0);
  std::filesystem::remove(path);
  // The folder does not exist, so the file cannot be opened. The failure must become a text on the
  // window and leave the monitor usable.
  monitor->saveTo("/nonexistent-folder/traffic.jsonl");
  EXPECT_THAT(monitor->findChildren<QLabel*>(), ::testing::Contains(::testing::Truly([](const QLabel* label) {
                return label->text().startsWith("Cannot write /nonexistent-folder/traffic.jsonl");
              })))
      << "a failed save is told on the window";

  // The shortcut is pressed in the main window and closes the monitor that the button opened, so
  // both controls act on the same window.
  QTest::keyClick(main.get(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  // The closed monitor is deleted later through the event queue, so the deletion is carried out
  // before the pointer and the tap are checked.
  flushDeletes();
  EXPECT_EQ(main->monitor(), nullptr);
  EXPECT_FALSE(main->header()->monitorButton()->isActive());
  EXPECT_FALSE(tap.attached()) << "a closed monitor leaves the link as it was";
}

}  // namespace
}  // namespace ui
