#pragma once

// The editor's window in the test program (offscreen, the real plug-ins from the
// program's plug-in folder), with mirel-sim as the device on a JACK server of the test
// program's own and a system bus of its own; the user's hands (clicks, menus, dialogs)
// and the simulator's answers. Shared by the window tests and the fault and soak runs.
//
// Real time is waited for here, always with a bound, the editor's event loop running
// meanwhile as it runs in the program (eventually()).

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor.h"
#include "e2e/editor_rig.h"
#include "providers/device/device_initialization_service.h"
#include "support/dbus/private_system_bus.h"
#include "support/jack/jack_server.h"
#include "support/process/child_process.h"
#include "ui/effect_parameter/effect_parameter_dialog.h"
#include "ui/main/main.h"
#include "ui/main/main_content.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_dialog.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_grid_list.h"
#include "ui/settings/settings.h"
#include "ui/shared/app_dial.h"
#include "ui/shared/app_dropdown.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/app_switch.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/look.h"
#include "ui/shared/settings_row.h"
#include "ui/sound_pad/sound_pad.h"
#include "ui/sound_pad/sound_pad_button.h"
#include "ui/sound_pad/sound_pad_row.h"

namespace e2e {

// Generous: a sanitizer build on a busy two-core machine is many times slower.
inline constexpr int kInitializedWithinMs = 60'000;
inline constexpr int kShownWithinMs = 20'000;

// The simulator's replies end with these lines.
inline const std::regex kEndOfSettings("end of settings");
inline const std::regex kEndOfStatus("keep-alives received: [0-9]+");

// Runs the event loop until `condition` holds, looking every few milliseconds, or until
// `limitMs` have passed; the condition's last value. The loop waits for its events as
// the program's does, so they are handled in the order they come (a loop that sleeps
// between turns would find the device's reply and the plug-in's "sent" together, and
// handle them in another order than the program ever does).
bool eventually(const std::function<bool()>& condition, int limitMs);

bool anyLineMatches(const std::vector<std::string>& lines, const std::regex& pattern);

class EditorWindowAndDevice : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The editor's sleep/wake plug-in talks to this bus's logind, never the computer's.
    bus_ = std::make_unique<dbus_test::PrivateSystemBus>();
    server_ = jack_test::JackServer::start();
    application_ = std::make_unique<QApplication>(argc_, argv_);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ui::installLook();
  }
  static void TearDownTestSuite() {
    application_.reset();
    server_.reset();
    bus_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    ASSERT_FALSE(bus_->address().empty()) << bus_->failure();
    logind_.emplace(bus_->address(), dbus_test::FakeLogind::Locks::granted);
    ASSERT_TRUE(logind_->failure().empty()) << logind_->failure();

    folder_ = (std::filesystem::temp_directory_path() / ("mirel-ui-e2e-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder_);
    startSim();
    ASSERT_FALSE(HasFatalFailure());

    editor_ = std::make_unique<app::Editor>(application_.get());
    window().show();
    QApplication::setActiveWindow(&window());
    ASSERT_TRUE(eventually([&] { return window().windowHandle()->isExposed(); }, kShownWithinMs));
    auto& initialization = editor_->services().get<providers::DeviceInitializationService>();
    ASSERT_TRUE(eventually([&] { return initialization.isInitialized().value(); }, kInitializedWithinMs))
        << "the device was not initialized";
  }

  void TearDown() override {
    // A test that failed while it held the server still lets it go on.
    server_->resume();
    // The window, the services and the plug-ins go first: the editor's ports close
    // before the device leaves and the server ends.
    editor_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (sim_) {
      sim_->write("quit\n");
      EXPECT_TRUE(sim_->waitForExit(std::chrono::seconds(10))) << "mirel-sim did not quit";
      sim_.reset();
    }
    logind_.reset();
    std::error_code ignored;
    if (HasFailure()) {
      std::cerr << "(the simulator's output and traffic are in " << folder_ << ")\n";
    } else {
      std::filesystem::remove_all(folder_, ignored);
    }
  }

  // Starts mirel-sim (a Mirel) on the server, its output and traffic log in the folder.
  void startSim() {
    test_support::ChildProcess::Options options;
    options.outputFile = folder_ + "/sim.out";
    options.inputPipe = true;
    options.deathSignal = SIGKILL;
    sim_ = test_support::ChildProcess::start(
        {MIREL_SIM_PATH, "--midi", "jack", "--log", folder_ + "/traffic.jsonl"}, options);
    ASSERT_TRUE(sim_.has_value());
    simOut_.emplace(folder_ + "/sim.out");
  }

  ui::Main& window() { return editor_->window(); }
  ui::Settings& settings() { return *window().content()->settings(); }
  ui::SoundPadRow& pad(int index) { return *window().content()->soundPad()->row(index); }

  // Sends `command` to the simulator and gathers its reply up to the line matching
  // `last`; none when that line does not come in time.
  std::optional<std::vector<std::string>> reply(const std::string& command, const std::regex& last) {
    simOut_->newLines();  // what came before is not this reply
    if (!sim_->write(command + "\n")) return std::nullopt;
    std::vector<std::string> lines;
    const bool ended = eventually(
        [&] {
          for (std::string& line : simOut_->newLines()) lines.push_back(std::move(line));
          return anyLineMatches(lines, last);
        },
        kShownWithinMs);
    if (!ended) return std::nullopt;
    return lines;
  }

  // Asks the simulator again and again until a line of its reply matches `expected`.
  testing::AssertionResult simShows(const std::string& command, const std::regex& last, const std::string& expected) {
    const std::regex pattern(expected);
    std::vector<std::string> seen;
    QElapsedTimer waited;
    waited.start();
    do {
      auto lines = reply(command, last);
      if (!lines) break;
      seen = std::move(*lines);
      if (anyLineMatches(seen, pattern)) return testing::AssertionSuccess();
    } while (waited.elapsed() < kShownWithinMs);
    return testing::AssertionFailure() << "no line \"" << expected << "\" in the reply to \"" << command
                                       << "\": " << testing::PrintToString(seen);
  }

  // --- the user's hands --------------------------------------------------------------

  // A click as the window system delivers it, after the layouts have settled.
  void click(QWidget& target, QPoint at) {
    QCoreApplication::sendPostedEvents();
    QTest::mouseClick(target.window()->windowHandle(), Qt::LeftButton, {}, target.mapTo(target.window(), at));
  }
  void click(QWidget& target) { click(target, target.rect().center()); }
  void pointer(bool down, QWidget& target) {
    QCoreApplication::sendPostedEvents();
    const QPoint at = target.mapTo(target.window(), target.rect().center());
    if (down) {
      QTest::mousePress(target.window()->windowHandle(), Qt::LeftButton, {}, at);
    } else {
      QTest::mouseRelease(target.window()->windowHandle(), Qt::LeftButton, {}, at);
    }
  }
  // Opens `dropdown`'s menu with a click and takes its entry `index` with the keys.
  void choose(ui::DropdownBase& dropdown, int index) {
    click(dropdown);
    ASSERT_TRUE(eventually([&] { return dropdown.isMenuOpen() && dropdown.menu() != nullptr; }, kShownWithinMs))
        << "the menu did not open";
    QWidget* menu = dropdown.menu();
    for (int i = 0; i <= index; ++i) QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  }
  // Clicks a settings row's button and waits for the dialog it opens.
  template <class Dialog>
  Dialog* openDialog(ui::SettingsRowId row) {
    click(*dynamic_cast<ui::SettingsRowButton&>(*settings().row(row)).button());
    Dialog* dialog = nullptr;
    const bool opened = eventually(
        [&] {
          dialog = dynamic_cast<Dialog*>(window().dialogs()->top());
          return dialog != nullptr;
        },
        kShownWithinMs);
    return opened ? dialog : nullptr;
  }
  void closeWithOk(ui::AppImageButton& ok) {
    click(ok);
    ASSERT_TRUE(eventually([&] { return window().dialogs()->count() == 0; }, kShownWithinMs));
  }

  static std::unique_ptr<dbus_test::PrivateSystemBus> bus_;
  static std::unique_ptr<jack_test::JackServer> server_;
  static std::unique_ptr<QApplication> application_;
  static inline int argc_ = 1;
  static inline char name_[] = "ui_e2e_tests";
  static inline char* argv_[] = {name_, nullptr};

  std::string folder_;
  std::optional<dbus_test::FakeLogind> logind_;
  std::optional<test_support::ChildProcess> sim_;
  std::optional<FollowedFile> simOut_;
  std::unique_ptr<app::Editor> editor_;
};

}  // namespace e2e
