// MainState without widgets: a screen that writes down what it is asked to show, over
// the whole service graph and the simulated device on virtual time.

#include "ui/main/main_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/subjects.h"
#include "providers/graph/service_graph.h"
#include "providers/device/audio_if_mode_interruption_service.h"
#include "providers/device/file_transfer_mode_service.h"
#include "providers/device/parameter/factory_reset_service.h"
#include "providers/device/parameter/sd_card_test_service.h"
#include "support/graph/service_rig.h"
#include "support/loop/loop_fixture.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes each request as one line; keeps the last dialog's handlers to play the user.
class RecordingScreen final : public MainScreen {
 public:
  void present(const MainView& view) override { shown = view; }
  void closeAllDialogs() override { lines.push_back("closeAll"); }
  void openErrorDialog(const DialogTexts& texts) override { lines.push_back("error " + texts.title); }
  void openResampleDialog(const DialogTexts& texts, std::function<void(parameter::DialogYesNoOption)> choose) override {
    lines.push_back("resample " + texts.title);
    onResample = std::move(choose);
  }
  void openConvertingDialog() override { lines.push_back("converting"); }
  void openDoneDialog() override { lines.push_back("done"); }
  void openFactoryResetDialog(const DialogTexts& texts, std::function<void(bool)> choose) override {
    lines.push_back("reset " + texts.title);
    onReset = std::move(choose);
  }
  void openSdCardTestDialog(std::optional<providers::SdCardTestTime> time) override {
    lines.push_back(time ? "sdCardTest " + std::to_string(time->hours) + "h" + std::to_string(time->minutes) + "m"
                         : "sdCardTest quick");
  }
  void openFileTransferDialog(const std::string& title, std::function<void()> ok) override {
    lines.push_back("fileTransfer " + title);
    onOk = std::move(ok);
  }
  void openLinkNotice(const DialogTexts& texts, std::function<void()> dismiss) override {
    lines.push_back("notice " + texts.title);
    onDismiss = std::move(dismiss);
  }
  void closeLinkNotice() override { lines.push_back("closeNotice"); }

  std::vector<std::string> take() { return std::exchange(lines, {}); }

  MainView shown;
  std::vector<std::string> lines;
  std::function<void(parameter::DialogYesNoOption)> onResample;
  std::function<void(bool)> onReset;
  std::function<void()> onOk;
  std::function<void()> onDismiss;
};

class MainStateTest : public test_support::LoopFixture {
 protected:
  // The state over a device that is connected and initialized, as the program starts it.
  sim::Session& startConnected() {
    auto& device = rig.midi.addDevice();
    startAlone();
    for (int waited = 0; waited < 30'000 && !screen.shown.initialized; waited += 100) advance(100);
    EXPECT_TRUE(screen.shown.initialized) << "the device was not initialized";
    advance(10);
    screen.take();
    rig.midi.clearTraffic();
    log.clear();
    return device;
  }
  // The state with no device at all.
  void startAlone() {
    providers::startServices(*rig.services);
    const MainServices s = MainServices::of(*rig.services);
    state = std::make_unique<MainState>(
        MainServices{s.initialization, s.errors, s.interruption, s.sdCardTest, s.fileTransfer, s.appVersion,
                     s.soundPadAssign, factoryReset != nullptr ? *factoryReset : s.factoryReset, s.linkCheck},
        screen);
    advance(10);
  }
  // The computer's MIDI systems change; the link check notices at its next look.
  void setMidiSystems(std::vector<std::string> names) {
    rig.midi.setMidiSystems(std::move(names));
    advance(providers::LinkCheckService::kPeriod.count());
  }

  test_support::ServiceRig rig;
  test_support::ServiceRig unreachable;  // the same services with no device behind them
  providers::FactoryResetService* factoryReset = nullptr;  // none: the rig's
  RecordingScreen screen;
  std::unique_ptr<MainState> state;
};

TEST_F(MainStateTest, StartsWaitingAndClosesTheDialogsOnTheInitializationAndAChangeOfTheInterruption) {
  startAlone();
  // isInitialized delivers its value at once (and again when the first look for a
  // device ends without one).
  EXPECT_THAT(screen.take(), ::testing::AllOf(::testing::Not(IsEmpty()), ::testing::Each("closeAll")));
  EXPECT_FALSE(screen.shown.initialized);
  EXPECT_EQ(screen.shown.flags, (MainFlags{true, true}));
  EXPECT_EQ(screen.shown.versionText, "Version: 1.2.3.4");
  EXPECT_TRUE(screen.shown.fileTransferButton.disabled);
  EXPECT_EQ(screen.shown, state->view()) << "the screen shows what the state holds";

  rig.get<providers::AudioIfModeInterruptionService>().interrupt();
  rig.get<providers::AudioIfModeInterruptionService>().interrupt();
  advance(10);
  EXPECT_THAT(screen.take(), ElementsAre("closeAll")) << "the second value changes nothing";
  EXPECT_TRUE(screen.shown.interrupted);
}

TEST_F(MainStateTest, TheSdCardTestDialogOpensForTheQuickQuestionAndForTheFullTestsEstimate) {
  auto& device = startConnected();
  device.device().raiseError(14);
  advance(50);
  EXPECT_THAT(screen.take(), ElementsAre("closeAll", "sdCardTest quick"));

  auto tried = rig.get<providers::SdCardTestService>().tryTest(true).listen([](bool) {});
  advance(100);
  // The simulated 32 GB card at 25 MB/s written and read back: 42 minutes.
  EXPECT_THAT(screen.take(), ElementsAre("closeAll", "sdCardTest 0h42m"));
}

TEST_F(MainStateTest, LeavingAFileAsItIsShowsNoProcessingAndClosesTheDialogsOnTheAnswer) {
  auto& device = startConnected();
  device.device().raiseError(6);
  advance(50);
  ASSERT_THAT(screen.take(), ElementsAre("closeAll", "resample Resample to 48 kHz"));
  screen.onResample(parameter::DialogYesNoOption::no);
  EXPECT_THAT(screen.take(), IsEmpty());
  advance(100);
  EXPECT_THAT(screen.take(), ElementsAre("closeAll"));
  EXPECT_THAT(rig.midi.sentHex(), ElementsAre("F0 52 00 00 31 12 06 00 F7"));
}

TEST_F(MainStateTest, AFailedResetAnswerLeavesTheScreenAsItIs) {
  // The answer goes where nothing answers (a silent device would also end the link,
  // which closes the dialogs for its own reason).
  factoryReset = &unreachable.get<providers::FactoryResetService>();
  auto& device = startConnected();
  device.device().raiseError(3);
  advance(50);
  ASSERT_THAT(screen.take(), ElementsAre("closeAll", "reset Reset All Settings"));
  screen.onReset(true);
  advance(10'000);  // every attempt unanswered: the answer's stream ends with an error
  EXPECT_THAT(screen.take(), IsEmpty());
  EXPECT_THAT(log.lines(), ::testing::Contains(::testing::StartsWith("The factory reset answer failed")));
}

TEST_F(MainStateTest, TheFileTransferQuestionAskedWhileTheHeaderWasDisabledSwitchesNothing) {
  startAlone();
  screen.take();
  state->onFileTransferButtonTap();
  ASSERT_THAT(screen.take(), ElementsAre("fileTransfer Enter File Transfer Mode ?"));
  screen.onOk();
  advance(100);
  EXPECT_FALSE(rig.get<providers::FileTransferModeService>().isSwitching().value());
  EXPECT_TRUE(rig.midi.sentHex().empty());
}

TEST_F(MainStateTest, ALinkNoticeComesBackAfterTheDialogsCloseUntilDismissed) {
  startAlone();
  screen.take();
  setMidiSystems({});
  EXPECT_THAT(screen.take(), ElementsAre("closeNotice", "closeNotice", "notice No MIDI System"));
  auto& initialization = rig.get<providers::DeviceInitializationService>();
  initialization.initialize();  // not initialized again: the dialogs close
  advance(10);
  EXPECT_THAT(screen.take(), ElementsAre("closeAll", "closeNotice", "notice No MIDI System"));

  screen.onDismiss();
  initialization.initialize();
  advance(10);
  EXPECT_THAT(screen.take(), ElementsAre("closeAll")) << "read once is enough";

  setMidiSystems({"JACK"});
  EXPECT_THAT(screen.take(), ElementsAre("closeNotice"));
  setMidiSystems({});
  EXPECT_THAT(screen.take(), ElementsAre("closeNotice", "closeNotice", "notice No MIDI System")) << "a new problem";
}

TEST_F(MainStateTest, OnlyTheSleepWakeNoticeIsShownWithADeviceConnected) {
  rig.setLoadedPlugins({true, false});
  startConnected();
  setMidiSystems({});
  EXPECT_THAT(screen.take(), ElementsAre("closeNotice"));
  setMidiSystems({"JACK"});
  EXPECT_THAT(screen.take(), ElementsAre("closeNotice", "closeNotice", "notice Sleep/Wake Plug-in Missing"));
}

}  // namespace
}  // namespace ui
