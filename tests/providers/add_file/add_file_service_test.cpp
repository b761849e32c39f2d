/*
 * Runs the add-file service from request to outcome against a simulated device, a fake card reader
 * and a fake converter, and checks the outcome, the steps passed and the state left behind. A test
 * calls start() first, which connects the device and gives it and the card reader one shared card,
 * then sets a fault on one of the fakes. It then calls add(), or begin() and finish() when it has
 * to act in between. Time is virtual and moves through advance(); hooks set with when() act at a
 * chosen step. The last tests need no device: they check on plain tables when a pad's folder
 * counts as full.
 */
#include "providers/add_file/add_file_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "card_reader/card_reader.h"
#include "models/parameter/parameter_type.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/device/parameter/sound_pad_file_name_service.h"
#include "models/parameter/parameter_change.h"
#include "support/bytes.h"
#include "support/graph/card_in_device.h"
#include "support/graph/connected_fixture.h"

namespace providers {
namespace {

using card_reader::FakeCardReader;
using test_support::CardInDevice;
using parameter::ParameterType;
using Step = AddFileStep;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kPad = 1;  // shown as pad 2
// The folder number is the pad index plus one, so this has to change together with kPad.
const std::string kFolder = "SOUND_PAD/PAD2";

// The pointers below are null until start() has run, so a test calls it before anything else in
// the fixture.
class AddFileTest : public test_support::ConnectedFixture {
 protected:
  sim::Session& start(test_support::FakeDeviceOptions options = {}) {
    sim::Session& session = connect<AddFileService>(std::move(options));
    device = &session.device();
    // The medium has to exist before the next line, because the device is handed its address.
    medium.emplace(rig.cardReader, *device);
    device->setCardMedium(&*medium);
    // The card reader finds the device while the MIDI side has an input handle for it, so
    // unplugging the MIDI device in a test takes the card away too.
    rig.cardReader.deviceThere = [this] { return !rig.midi.inputHandleOf().empty(); };
    service = &rig.get<AddFileService>();
    return session;
  }
  // The medium is destroyed right after this body, before the base fixture is, so the device must
  // let go of its address here. The check covers a test that never called start().
  ~AddFileTest() override {
    if (device != nullptr) device->setCardMedium(nullptr);
  }

  // Starts adding "Kick Drum.flac" to pad 2 (or `request`); `during` runs when the run
  // reaches `at`.
  std::shared_ptr<AddFileRun> begin(AddFileRequest request = {kPad, "/music/Kick Drum.flac", false}) {
    run = service->start(std::move(request));
    watching = run->progress().listen([this](const AddFileProgress& p) {
      // Progress may be published several times within one step. Recording just the changes keeps
      // the list comparable with a fixed sequence of steps.
      if (steps.empty() || steps.back() != p.step) {
        steps.push_back(p.step);
        const auto found = hooks.find(p.step);
        if (found != hooks.end()) {
          // The hook is copied out and erased before it runs. It may cancel or answer the run,
          // which can publish progress and enter this listener again; the hook must not run twice,
          // and its function must outlive the map entry.
          auto hook = found->second;
          hooks.erase(found);
          hook();
        }
      }
    });
    return run;
  }
  // Runs the loop until the run has finished (at most 300 s of virtual time).
  AddFileOutcome finish() {
    // Up to 3000 rounds of 100 ms. A run that hangs ends the loop and fails the expectation below
    // instead of blocking the program.
    for (int waited = 0; waited < 300'000 && run->progress().value().step != Step::finished; waited += 100) advance(100);
    EXPECT_EQ(run->progress().value().step, Step::finished);
    // A little time passes after the finish before the caller looks at the state.
    advance(10);
    // A run without an outcome yields a default one, so the test goes on to its own expectations
    // instead of throwing.
    return run->progress().value().outcome.value_or(AddFileOutcome{});
  }
  AddFileOutcome add(AddFileRequest request = {kPad, "/music/Kick Drum.flac", false}) {
    begin(std::move(request));
    return finish();
  }
  // Each step holds one hook: a second call for the same step replaces the first, and a hook is
  // used up when it runs. Set it before the run reaches the step.
  void when(Step step, std::function<void()> hook) { hooks[step] = std::move(hook); }

  // Asks the simulated device itself; what the editor believes is checked separately in
  // expectPutBack().
  bool inFileTransferMode() const { return device->setting(ParameterType::sdCardReaderMode) == 1; }
  std::vector<std::string> namesOnCard(const std::string& folder = kFolder) const {
    std::vector<std::string> names;
    for (const auto& f : rig.cardReader.files(folder)) names.push_back(f.name);
    return names;
  }
  // The index is a position in that pad's own file list. A pad without an assignment gives an
  // empty string.
  std::string assignedOnDevice(int pad) const {
    const auto index = device->assignedIndex(pad);
    return index ? device->files(pad).at(static_cast<std::size_t>(*index)).name : "";
  }
  // How often the editor switched file transfer mode on (1) or off (0).
  std::size_t switches(int value) const {
    // Builds the exact message that sets the mode to this value and counts how often it was sent.
    // A switch made on the device's own controls is therefore not counted.
    return sent(test_support::hexText(parameter::buildParameterChange(
        parameter::ParameterChange(ParameterType::sdCardReaderMode, parameter::CommonSettingData(value)))));
  }

  // What every run leaves, whatever went wrong: the device out of file transfer mode,
  // the card unmounted, no temporary file on it, the converted file gone, the service free.
  void expectPutBack() {
    EXPECT_FALSE(inFileTransferMode());
    // The editor's view has to agree with the device's setting checked above.
    EXPECT_FALSE(rig.get<FileTransferModeService>().isOn().value());
    EXPECT_FALSE(rig.cardReader.mountPoint);
    EXPECT_THAT(rig.cardReader.leftovers, IsEmpty());
    for (const auto& name : namesOnCard()) EXPECT_FALSE(card_reader::isCopyLeftover(name)) << name;
    EXPECT_FALSE(service->isBusy().value());
    std::error_code ignored;
    // is_empty() reports false for a directory that does not exist, so the second half lets a run
    // pass that never created the scratch folder.
    EXPECT_TRUE(std::filesystem::is_empty(rig.addFile.scratch, ignored) || !std::filesystem::exists(rig.addFile.scratch));
  }

  sim::Device* device = nullptr;
  AddFileService* service = nullptr;
  // Optional because it needs the device, which exists once start() has connected.
  std::optional<CardInDevice> medium;
  std::shared_ptr<AddFileRun> run;
  // The steps of all runs in a test, one after the other; begin() does not clear the list.
  std::vector<Step> steps;
  std::map<Step, std::function<void()>> hooks;
  // Declared after the steps and hooks that its listener uses, so it is destroyed before them. A
  // second begin() replaces the subscription to the earlier run.
  core::Subscription watching;
};

// --- the whole way --------------------------------------------------------------------------

struct MountCase {
  const char* name;
  std::optional<int> desktopMountsAfterLooks;  // none: nobody mounts it
  // Whether the run has to mount the card itself, which the test compares with the number of
  // mounts.
  bool mountedHere;
};

class AddsAFile : public AddFileTest, public ::testing::WithParamInterface<MountCase> {};

TEST_P(AddsAFile, ConvertedCopiedAndAssignedWithoutTheResampleQuestion) {
  start();
  rig.cardReader.desktopMountsAfterLooks = GetParam().desktopMountsAfterLooks;
  const AddFileOutcome outcome = add();

  EXPECT_TRUE(outcome.added) << outcome.message << " " << outcome.detail;
  EXPECT_EQ(outcome.failure, AddFileFailure::none);
  EXPECT_EQ(outcome.message, "Pad 2 plays \"Kick Drum.wav\".");
  // The order matters as much as the steps: the card is unmounted before the device leaves file
  // transfer mode, and the file is assigned after the wait for the device.
  EXPECT_THAT(steps, ElementsAre(Step::preparing, Step::converting, Step::enteringFileTransfer, Step::waitingForCard,
                                 Step::copying, Step::unmounting, Step::leavingFileTransfer, Step::waitingForDevice,
                                 Step::assigning, Step::finished));
  // The run mounts the card when nobody else did, but unmounts it in both cases, even when the
  // desktop had mounted it.
  EXPECT_EQ(rig.cardReader.mounts, GetParam().mountedHere ? 1 : 0);
  EXPECT_EQ(rig.cardReader.unmounts, 1);
  EXPECT_EQ(rig.cardReader.ports.front(), "Mirel Editor");  // the device's own port, as listed
  // The converted file, of the size the plan said (the fake converts to that size).
  const auto files = rig.cardReader.files(kFolder);
  const auto kick = std::find_if(files.begin(), files.end(), [](const auto& f) { return f.name == "Kick Drum.wav"; });
  ASSERT_NE(kick, files.end());
  // Both sides come from the same plan, so a change of the output format does not break this line;
  // the format itself is checked below.
  EXPECT_EQ(kick->bytes, sound_file::planConversion(rig.converter.sound).bytes);
  EXPECT_EQ(outcome.output.channels, 2);
  EXPECT_EQ(outcome.output.bits, 16);
  EXPECT_TRUE(outcome.output.resample);
  // The device lists it and plays it on pad 2; the editor shows it so.
  EXPECT_EQ(assignedOnDevice(kPad), "Kick Drum.wav");
  // Checks that the editor's own table was refreshed, beyond what the device holds.
  EXPECT_EQ(rig.get<SoundPadFileNameService>().assignFileNames().value().at(kPad).name(), "Kick Drum.wav");
  EXPECT_EQ(device->pendingQuestion(), std::nullopt);
  EXPECT_EQ(switches(1), 1u);
  EXPECT_EQ(switches(0), 1u);
  expectPutBack();
}

INSTANTIATE_TEST_SUITE_P(Mounts, AddsAFile,
                         ::testing::Values(MountCase{"MountedByTheDesktop", 1, false},
                                           MountCase{"MountedHereWhenNobodyDid", std::nullopt, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- refused before anything is switched -------------------------------------------------------

struct RefusalCase {
  const char* name;
  // Puts one fault into the fakes; everything else stays as in a run that succeeds.
  std::function<void(test_support::ServiceRig&)> setUp;
  AddFileFailure failure;
  const char* message;
  bool converted;  // the refusal came from the converted sound
};

class RefusesBeforeSwitching : public AddFileTest, public ::testing::WithParamInterface<RefusalCase> {
 public:
  // GoogleTest does not call this by itself; the test does, once start() has connected the device.
  void setUpCase() { GetParam().setUp(rig); }
};

TEST_P(RefusesBeforeSwitching, WithAClearMessageAndTheDeviceUntouched) {
  start();
  setUpCase();
  const auto before = namesOnCard();
  const AddFileOutcome outcome = add();
  EXPECT_FALSE(outcome.added);
  EXPECT_EQ(outcome.failure, GetParam().failure);
  EXPECT_THAT(outcome.message, ::testing::HasSubstr(GetParam().message));
  EXPECT_FALSE(outcome.advice.empty());
  // Silence shows in the converted sound, so that row expects one conversion; the other refusals
  // come before any.
  EXPECT_EQ(rig.converter.conversions, GetParam().converted ? 1 : 0);
  EXPECT_EQ(switches(1), 0u);
  EXPECT_EQ(rig.cardReader.looks, 0);
  EXPECT_EQ(namesOnCard(), before);
  expectPutBack();
}

// The last row's 2^33 frames take about 17 GB per channel at 16 bits, before any resampling. The
// refusal follows from the planned size, so nothing is converted.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusesBeforeSwitching,
    ::testing::Values(
        RefusalCase{"Unreadable", [](test_support::ServiceRig& r) { r.converter.probeProblem = sound_file::SoundProblem::unreadable; },
                    AddFileFailure::unreadable, "\"Kick Drum.flac\" is not a sound the editor can read.", false},
        RefusalCase{"Empty", [](test_support::ServiceRig& r) { r.converter.probeProblem = sound_file::SoundProblem::empty; },
                    AddFileFailure::empty, "\"Kick Drum.flac\" holds no sound.", false},
        RefusalCase{"Silent", [](test_support::ServiceRig& r) { r.converter.convertProblem = sound_file::SoundProblem::silent; },
                    AddFileFailure::silent, "\"Kick Drum.flac\" is silent.", true},
        RefusalCase{"LargerThanTheFreeSpace",
                    [](test_support::ServiceRig& r) { r.converter.sound.frames = std::int64_t{1} << 33; },  // 8 G frames
                    AddFileFailure::doesNotFit, "\"Kick Drum.flac\" does not fit on the SD card: at 48 kHz it takes",
                    false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AddFileTest, RefusesWhileTheUserHasTheDeviceInFileTransferMode) {
  start();
  device->set(ParameterType::sdCardReaderMode, std::nullopt, 1);  // on the device's own controls
  // Gives the editor time to hear of the change before the run begins.
  advance(100);
  const AddFileOutcome outcome = add();
  EXPECT_EQ(outcome.failure, AddFileFailure::inFileTransferMode);
  // A sum of zero means that neither switch was sent. Sending "off" would end a mode that the user
  // had chosen.
  EXPECT_EQ(switches(1) + switches(0), 0u);
  EXPECT_TRUE(inFileTransferMode());  // left as the user chose
}

TEST_F(AddFileTest, RefusesWithoutACardAndWhenTheDeviceIsAway) {
  test_support::FakeDeviceOptions noCard;
  noCard.config.card = std::nullopt;
  start(noCard);
  AddFileOutcome outcome = add();
  EXPECT_EQ(outcome.failure, AddFileFailure::noCard);
  EXPECT_EQ(outcome.advice, "Please insert SD card.");
  rig.midi.unplug();
  // Time for the editor to notice that the device is gone. The card is still missing as well, yet
  // the next run reports the device: that reason takes precedence.
  advance(5000);
  outcome = add();
  EXPECT_EQ(outcome.failure, AddFileFailure::noDevice);
  EXPECT_EQ(switches(1), 0u);
}

TEST_F(AddFileTest, AFileTheDeviceListsIsReplacedOnlyWhenTheUserSaysSo) {
  start();
  // "Kick.wav" is on the built-in card's pad 1 (shown as 1): ask for pad 0.
  const std::string listed = device->files(0).front().name;
  // begin() and not add(), because the run stops at a question that the test has to answer before
  // finish() can succeed.
  begin({0, "/music/" + listed, false});
  advance(100);
  ASSERT_EQ(run->progress().value().step, Step::askingToReplace);  // before anything is switched
  EXPECT_EQ(switches(1), 0u);
  run->answerReplace(false);
  const AddFileOutcome kept = finish();
  EXPECT_EQ(kept.failure, AddFileFailure::nameDeclined);
  EXPECT_EQ(switches(1), 0u);
  // The question comes before the conversion, so declining costs no work.
  EXPECT_EQ(rig.converter.conversions, 0);

  begin({0, "/music/" + listed, false});
  advance(100);
  run->answerReplace(true);
  const AddFileOutcome replaced = finish();
  EXPECT_TRUE(replaced.added) << replaced.message;
  EXPECT_TRUE(replaced.replaced);
  const auto names = namesOnCard("SOUND_PAD/PAD1");
  // Exactly one file of that name: the new file took the old one's place and was not added beside
  // it.
  EXPECT_EQ(std::count(names.begin(), names.end(), listed), 1);
  expectPutBack();
}

// A MIDI bridge's ports say nothing of the USB device behind them: no look could find
// the card, so the device is not switched for nothing.
TEST_F(AddFileTest, PortsThatLeadToNoCardSwitchNothing) {
  start();
  rig.cardReader.portsTraceable = false;
  const AddFileOutcome outcome = add();
  // The same failure as when the card never appears, but reached without a single look; the advice
  // tells the two apart.
  EXPECT_EQ(outcome.failure, AddFileFailure::cardNotFound);
  EXPECT_THAT(outcome.advice, ::testing::HasSubstr("not a MIDI bridge's"));
  EXPECT_EQ(switches(1) + switches(0), 0u);
  EXPECT_EQ(rig.cardReader.looks, 0);
  EXPECT_THAT(namesOnCard(), ::testing::Not(::testing::Contains("Kick Drum.wav")));
  expectPutBack();
}

// --- every failure point after the switch ---------------------------------------------------

TEST_F(AddFileTest, TheDeviceRefusesFileTransferMode) {
  start();
  // A device that is recording does not enter file transfer mode, which makes the switch fail.
  device->startRecording();
  const AddFileOutcome outcome = add();
  EXPECT_EQ(outcome.failure, AddFileFailure::fileTransferRefused);
  EXPECT_EQ(outcome.message, "The Mirel did not switch to file transfer mode.");
  EXPECT_EQ(rig.cardReader.looks, 0);
  EXPECT_EQ(switches(0), 0u);  // nothing to leave
  expectPutBack();
}

TEST_F(AddFileTest, TheCardNeverAppears) {
  start();
  rig.cardReader.mediumIn = [] { return false; };
  const long t0 = now();
  const AddFileOutcome outcome = add();
  EXPECT_EQ(outcome.failure, AddFileFailure::cardNotFound);
  EXPECT_EQ(outcome.message, "The Mirel's SD card did not appear on this computer.");
  EXPECT_THAT(outcome.advice, ::testing::HasSubstr("When the card does not appear"));
  // The wait is measured in virtual time, so the test itself does not take that long.
  EXPECT_GE(now() - t0, AddFileService::kCardLimit.count());
  // Giving up on the card still switches the device back, once.
  EXPECT_EQ(switches(0), 1u);
  expectPutBack();
}

TEST_F(AddFileTest, NothingMountsTheCardAndThereIsNoDiskService) {
  start();
  // With no service to mount the card, the run cannot do it itself, so message and advice name the
  // partition for the user to mount by hand.
  rig.cardReader.mountOutcome = card_reader::MountOutcome::noService;
  const AddFileOutcome outcome = add();
  EXPECT_EQ(outcome.failure, AddFileFailure::cardNotMounted);
  EXPECT_THAT(outcome.message, ::testing::HasSubstr("/dev/sdz1"));
  EXPECT_THAT(outcome.advice, ::testing::HasSubstr("mount /dev/sdz1 yourself"));
  expectPutBack();
}

TEST_F(AddFileTest, TheCardIsFull) {
  start();
  rig.cardReader.desktopMountsAfterLooks = 0;
  // The shortage is set on the card reader's side, so it shows once the card is mounted. That
  // gives cardFull, where a shortage known before the switch gives doesNotFit.
  rig.cardReader.freeBytes = 1000;
  const auto before = namesOnCard();
  const AddFileOutcome outcome = add();
  EXPECT_EQ(outcome.failure, AddFileFailure::cardFull);
  EXPECT_EQ(namesOnCard(), before);
  EXPECT_EQ(rig.cardReader.unmounts, 1);  // the desktop's mount, too, before the device takes the card back
  expectPutBack();
}

TEST_F(AddFileTest, TheNameIsOnTheCardButNotInTheDevicesList) {
  start();
  // The name differs from "Kick Drum.wav" in case alone and still counts as the same file. As the
  // device does not list it, the question comes after the switch, when the card itself is read.
  rig.cardReader.addFile(kFolder, {"KICK DRUM.WAV", 5});  // hidden from the device: not refetched
  when(Step::askingToReplace, [this] { run->answerReplace(false); });
  const AddFileOutcome outcome = add();
  EXPECT_EQ(outcome.failure, AddFileFailure::nameDeclined);
  EXPECT_EQ(outcome.message, "SOUND_PAD/PAD2 already holds \"KICK DRUM.WAV\"; nothing was changed.");
  // The 5 bytes show that the old file kept its content, not just its name.
  EXPECT_THAT(rig.cardReader.files(kFolder), ::testing::Contains(FakeCardReader::File{"KICK DRUM.WAV", 5}));
  expectPutBack();
}

TEST_F(AddFileTest, TheCopyFailsHalfWay) {
  start();
  // The copy breaks off after 1000 bytes; neither the new name nor a temporary file may stay on
  // the card.
  rig.cardReader.failAfterBytes = 1000;
  const auto before = namesOnCard();
  const AddFileOutcome outcome = add();
  EXPECT_EQ(outcome.failure, AddFileFailure::copyFailed);
  EXPECT_EQ(outcome.message, "Copying to the SD card failed. The card holds no part of the new file.");
  EXPECT_EQ(namesOnCard(), before);
  expectPutBack();
}

TEST_F(AddFileTest, TheUnmountIsRefusedAndTheFileIsStillComplete) {
  start();
  rig.cardReader.unmountRefused = true;
  const AddFileOutcome outcome = add();
  EXPECT_TRUE(outcome.added);
  // A refused unmount is a warning and not a failure: the run goes on to leave the mode and assign
  // the file.
  ASSERT_EQ(outcome.warnings.size(), 1u);
  EXPECT_THAT(outcome.warnings[0], ::testing::HasSubstr("could not be unmounted"));
  EXPECT_EQ(assignedOnDevice(kPad), "Kick Drum.wav");
  EXPECT_FALSE(inFileTransferMode());
}

TEST_F(AddFileTest, ABusyCardIsAskedAgain) {
  start();
  rig.cardReader.unmountBusyTimes = 2;
  const AddFileOutcome outcome = add();
  EXPECT_TRUE(outcome.added);
  EXPECT_THAT(outcome.warnings, IsEmpty());
  // Two busy answers and the one that succeeds; the repeated tries leave no warning.
  EXPECT_EQ(rig.cardReader.unmounts, 3);
  expectPutBack();
}

TEST_F(AddFileTest, TheDeviceIsUnpluggedMidCopyAndComesBack) {
  start();
  rig.cardReader.failAfterBytes = 100'000;
  // The copy reports a lost device instead of a plain write error, which leads to another failure
  // and message than in the test above.
  rig.cardReader.failure = card_reader::CopyOutcome::deviceGone;
  rig.cardReader.halfWay = [this] { rig.midi.unplug(); };
  begin();
  // Undoing is the point where the device is needed again, to remove the partial copy and to leave
  // file transfer mode.
  when(Step::undoing, [this] {
    // The user plugs it in again a few seconds later; the device kept its mode.
    rig.midi.replug();
  });
  const AddFileOutcome outcome = finish();
  EXPECT_EQ(outcome.failure, AddFileFailure::deviceGone);
  EXPECT_EQ(outcome.message,
            "The Mirel was disconnected while the file was copied. The incomplete copy was removed from the card.");
  EXPECT_THAT(namesOnCard(), ::testing::Not(::testing::Contains("Kick Drum.wav")));
  expectPutBack();
}

TEST_F(AddFileTest, TheDeviceDoesNotListTheNewFile) {
  start();
  // The copy succeeds, but the device's list lacks the file, so there is nothing to assign.
  medium->losesNewFiles = true;
  const AddFileOutcome outcome = add();
  EXPECT_EQ(outcome.failure, AddFileFailure::notListed);
  EXPECT_EQ(outcome.message, "The Mirel does not list \"Kick Drum.wav\" in SOUND_PAD/PAD2, although it was copied.");
  EXPECT_FALSE(outcome.advice.empty());
  EXPECT_NE(assignedOnDevice(kPad), "Kick Drum.wav");
  expectPutBack();
}

TEST_F(AddFileTest, TheDeviceDoesNotLeaveFileTransferMode) {
  sim::Session& session = start();
  // The device falls silent when this step begins and not earlier, since the steps before it need
  // its answers.
  when(Step::leavingFileTransfer, [&session] { session.responder().faults().silent = true; });
  const AddFileOutcome outcome = add();
  EXPECT_EQ(outcome.failure, AddFileFailure::leaveRefused);
  EXPECT_EQ(outcome.message, "The Mirel did not leave file transfer mode.");
  EXPECT_THAT(outcome.advice, ::testing::HasSubstr("Exit File Transfer Mode"));
  // The device stays in the mode here, so expectPutBack() would not hold; the parts that still
  // apply are checked one by one.
  EXPECT_TRUE(outcome.stillInFileTransferMode);
  EXPECT_THAT(namesOnCard(), ::testing::Contains("Kick Drum.wav"));  // whole, under its name
  EXPECT_THAT(rig.cardReader.leftovers, IsEmpty());
  EXPECT_FALSE(rig.cardReader.mountPoint);
  EXPECT_FALSE(service->isBusy().value());
}

TEST_F(AddFileTest, CancelWhileWaitingForTheCardPutsTheDeviceBack) {
  start();
  rig.cardReader.mediumIn = [] { return false; };
  begin();
  // Three virtual seconds bring the run to its wait for the card and stay below the limit at which
  // it would give up.
  advance(3000);
  ASSERT_EQ(run->progress().value().step, Step::waitingForCard);
  EXPECT_TRUE(run->progress().value().canCancel);
  EXPECT_TRUE(inFileTransferMode());
  // Cancelling does not end the run on the spot: it still switches the device back, which finish()
  // waits for.
  run->cancel();
  const AddFileOutcome outcome = finish();
  EXPECT_EQ(outcome.failure, AddFileFailure::cancelled);
  EXPECT_EQ(outcome.message, "Cancelled. Nothing was changed on the SD card.");
  expectPutBack();
}

TEST_F(AddFileTest, CancelDuringTheConversionSwitchesNothing) {
  start();
  // Held jobs run one at a time on request. The header job is let through and the conversion stays
  // queued, which keeps the run at the converting step until release().
  rig.worker.hold();
  begin();
  advance(100);
  rig.worker.runNext();  // the header
  advance(100);
  ASSERT_EQ(run->progress().value().step, Step::converting);
  run->cancel();
  rig.worker.release();
  const AddFileOutcome outcome = finish();
  EXPECT_EQ(outcome.failure, AddFileFailure::cancelled);
  EXPECT_EQ(switches(1), 0u);
  expectPutBack();
}

TEST_F(AddFileTest, NoCancelOnceTheCardIsBeingWritten) {
  start();
  when(Step::copying, [this] {
    EXPECT_FALSE(run->progress().value().canCancel);
    // The request is ignored: the run goes on and the file is added.
    run->cancel();
  });
  EXPECT_TRUE(add().added);
}

TEST_F(AddFileTest, OneRunAtATime) {
  start();
  begin();
  // Another pad makes no difference. The second call returns a run that has already finished as
  // busy, not a null pointer, and the first run carries on.
  const auto second = service->start({2, "/music/Snare.wav", false});
  ASSERT_TRUE(second->progress().value().outcome);
  EXPECT_EQ(second->progress().value().outcome->failure, AddFileFailure::busy);
  EXPECT_TRUE(finish().added);
}

}  // namespace
}  // namespace providers

namespace providers {
namespace {

// --- a full pad folder, as the device lists it -------------------------------------------------

// An ASCII name as the device sends it: UTF-16 low byte first, in 7-bit groups (each
// group of 7 bytes after a byte of their high bits, all 0 here).
midi::FileName listedName(const std::string& name) {
  std::vector<std::uint8_t> units;
  for (const char c : name) {
    units.push_back(static_cast<std::uint8_t>(c));
    units.push_back(0);
  }
  midi::Bytes data;
  // "Take.wav" has 8 characters, so 16 bytes in groups of 7, 7 and 2. With one leading byte for
  // each group that makes 19.
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (i % 7 == 0) data.push_back(0);
    data.push_back(units[i]);
  }
  // The length is split into its low 7 bits and the rest: 19 gives 19 and 0, while 200 would give
  // 72 and 1.
  const int length = static_cast<int>(data.size());
  return midi::FileName(0, 0, length & 0x7F, length >> 7, data);
}

struct RoomCase {
  const char* name;
  std::size_t others;  // files of other names in pad 2's folder
  bool withTheName;    // and one named as the new file (in another case)
  bool full;
};

class PadFolderRoom : public ::testing::TestWithParam<RoomCase> {};

// The device's list as a table that says how full the folder is: no names fetched.
TEST_P(PadFolderRoom, IsFullAtTheCountTheDeviceCanListUnlessTheFileIsReplaced) {
  // Checks the helper first: with a wrong encoding the comparisons below would say nothing about
  // padRoom().
  ASSERT_EQ(listedName("Take.wav").name(), "Take.wav");
  FileNameTable files{{0, {listedName("Kick Drum.wav")}}};  // another pad's file of that name
  // All the other files share one name, because for them just the count matters.
  files[kPad] = std::vector<midi::FileName>(GetParam().others, listedName("Take.wav"));
  if (GetParam().withTheName) files[kPad].push_back(listedName("KICK DRUM.WAV"));
  const PadRoom room = padRoom(files, kPad, "Kick Drum.wav");
  EXPECT_EQ(room.full, GetParam().full);
  EXPECT_EQ(room.nameListed, GetParam().withTheName);
  // The count includes the file that would be replaced.
  EXPECT_EQ(room.files, files[kPad].size());
}

// The limit is 16383 files. A new name is refused from that count on, while a name already listed
// adds no file and fits even at 16383 + 1 = 16384. The last row shows that going past the limit
// counts as full too, not just hitting it exactly.
INSTANTIATE_TEST_SUITE_P(Counts, PadFolderRoom,
                         ::testing::Values(RoomCase{"Empty", 0, false, false},
                                           RoomCase{"OneShortOfTheLimit", 16382, false, false},
                                           RoomCase{"AtTheLimit", 16383, false, true},
                                           RoomCase{"AtTheLimitWithTheName", 16382, true, false},
                                           RoomCase{"BeyondTheLimitWithTheName", 16383, true, false},
                                           RoomCase{"AsManyAsTheIndexHolds", 16384, false, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PadRoomOf, APadTheDeviceDoesNotListIsEmpty) {
  // The table holds pad 0 alone, filled to the limit; its files must not count for a pad that has
  // no entry.
  const PadRoom room = padRoom(FileNameTable{{0, std::vector<midi::FileName>(16383, listedName("Take.wav"))}}, kPad, "Kick.wav");
  EXPECT_FALSE(room.full);
  EXPECT_FALSE(room.nameListed);
}

}  // namespace
}  // namespace providers
