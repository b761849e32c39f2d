// The editor's window driven as a user drives it, in this process (offscreen, the real
// plug-ins from the program's plug-in folder), with mirel-sim as the device on a JACK
// server of the test program's own and a system bus of its own: a change of each kind
// made with the mouse and keys reaches what the device stores, and a change made on the
// device shows in the window.
//
// Real time is waited for here, always with a bound, the editor's event loop running
// meanwhile as it runs in the program (eventually()).

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/window_rig.h"
#include "ui/effect_parameter/effect_parameter_dialog.h"
#include "ui/main/main.h"
#include "ui/shared/dialog/app_message_dialog_container.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_dialog.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_grid_list.h"
#include "ui/settings/settings.h"
#include "ui/shared/app_dial.h"
#include "ui/shared/app_dropdown.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/app_switch.h"
#include "ui/shared/settings_row.h"
#include "ui/sound_pad/sound_pad.h"
#include "ui/sound_pad/sound_pad_row.h"

namespace e2e {
namespace {

using Id = ui::SettingsRowId;

// One change the user makes and the line the device then stores.
struct UserChange {
  std::string name;
  std::function<void()> make;
  std::string stored;  // a line of the simulator's settings
};

TEST_F(EditorWindowAndDevice, ChangesMadeInTheWindowReachTheDeviceAndTheDevicesShowInTheWindow) {
  constexpr int lithium = 2;
  constexpr int delayTime = 6;  // the effect dialog's dial
  constexpr int snare = 3;      // pad 0's menu: "None assigned", "Café Crème.wav", "Kick.wav", "Snare.wav"

  // Each stored value differs from the device's own at the start (checked below).
  const std::vector<UserChange> changes{
      {"a selector", [this] {
         ui::AppImageToggleButton& battery =
             *dynamic_cast<ui::SettingsRowToggleButton&>(*settings().row(Id::batteryType)).toggle();
         const int zone = battery.width() / static_cast<int>(battery.images().size());
         click(battery, QPoint(zone * lithium + zone / 2, battery.height() / 2));
       },
       "batteryType 2"},
      {"a switch", [this] {
         click(*dynamic_cast<ui::SettingsRowSwitch&>(*settings().row(Id::mixerControlViaMidi)).appSwitch());
       },
       "mixerControlViaMidi 0"},  // the device's 0 is "on"
      {"a drop-down", [this] {
         choose(*dynamic_cast<ui::SettingsRowSelect<int>&>(*settings().row(Id::midiChannel)).dropdown(), 15);
       },
       "midiChannel 15"},
      {"a dial in the effect dialog", [this] {
         auto* dialog = openDialog<ui::EffectParameterDialog>(Id::effectParameter);
         ASSERT_NE(dialog, nullptr) << "the effect dialog did not open";
         ui::AppDial& dial = *dialog->dial(delayTime);
         QCoreApplication::sendPostedEvents();
         QTest::mouseDClick(dial.dialControl(), Qt::LeftButton, {}, QPoint(10, 40));
         ASSERT_TRUE(dial.isEditing()) << "a double click opens the dial's field";
         QTest::keyClicks(dial.textField(), "1234");
         ASSERT_EQ(dial.textField()->text().toStdString(), "1234");
         QTest::keyClick(dial.textField(), Qt::Key_Return);
         // A click outside the dial submits what it shows again: the user's OK comes
         // once the dial shows the value the device took.
         ASSERT_TRUE(eventually([&] { return dial.config().value == 1234; }, kShownWithinMs));
         closeWithOk(*dialog->okButton());
       },
       "efxParam 6 1234"},
      {"a CC pick", [this] {
         auto* dialog = openDialog<ui::MidiCCMappingDialog>(Id::midiCcMapping);
         ASSERT_NE(dialog, nullptr) << "the MIDI CC dialog did not open";
         choose(*dialog->grid()->dropdown(0), 7);  // CC#7, after "Not Mapped" and CC#1 to CC#6
         closeWithOk(*dialog->okButton());
       },
       "midiCCNumber 0 7"},
      {"a pad file", [this] { choose(*pad(0).file(), snare); },
       "soundPadAssignFileName 0 2"},
  };

  const auto start = reply("settings", kEndOfSettings);
  ASSERT_TRUE(start.has_value()) << "mirel-sim did not list its settings";
  for (const UserChange& change : changes) {
    ASSERT_FALSE(anyLineMatches(*start, std::regex(change.stored))) << change.name << ": no change";
  }

  for (const UserChange& change : changes) {
    SCOPED_TRACE(change.name);
    change.make();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(simShows("settings", kEndOfSettings, change.stored));
  }

  // A pad press: the device plays the pad while the button is held (its play state is
  // not a stored setting, so its status tells).
  ASSERT_TRUE(simShows("status", kEndOfStatus, "pad 0: Snare\\.wav, .*")) << "the pad has a file to play";
  pointer(true, *pad(0).button());
  EXPECT_TRUE(simShows("status", kEndOfStatus, "pad 0: .*, playing"));
  pointer(false, *pad(0).button());

  // Changes made on the device.
  auto& channel = *dynamic_cast<ui::SettingsRowSelect<int>&>(*settings().row(Id::midiChannel)).dropdown();
  auto& level = *pad(1).selector(ui::PadSetting::level);
  ASSERT_NE(level.shownFaceText(), "-39 dB") << "no change";
  ASSERT_TRUE(sim_->write("set midiChannel 5\n"));
  ASSERT_TRUE(sim_->write("set soundPadLevel 1 10\n"));
  EXPECT_TRUE(eventually([&] { return channel.shownFaceText() == "CH 6"; }, kShownWithinMs))
      << channel.shownFaceText().toStdString();
  EXPECT_TRUE(eventually([&] { return level.shownFaceText() == "-39 dB"; }, kShownWithinMs))
      << level.shownFaceText().toStdString();
}

// What a musician found: keys after a click went to a header button used before, and the
// CC dialog's Default then OK left the device with its old list.
TEST_F(EditorWindowAndDevice, KeysAfterAClickActOnWhatWasClickedAndDefaultThenOkReachesTheDevice) {
  // The focus left on BACKUP, as Tab leaves it; then the mouse on MIDI CHANNEL.
  ui::MainHeader& header = *window().header();
  header.backupButton()->setFocus(Qt::TabFocusReason);
  int headerPresses = 0;
  QObject::connect(header.backupButton(), &QAbstractButton::pressed, [&] { ++headerPresses; });
  QObject::connect(header.fileTransferButton(), &QAbstractButton::pressed, [&] { ++headerPresses; });
  auto& channel = *dynamic_cast<ui::SettingsRowSelect<int>&>(*settings().row(Id::midiChannel)).dropdown();
  click(channel);
  ASSERT_TRUE(eventually([&] { return channel.menu() != nullptr; }, kShownWithinMs)) << "the menu did not open";
  QTest::keyClick(channel.menu(), Qt::Key_Escape);
  ASSERT_TRUE(eventually([&] { return channel.menu() == nullptr; }, kShownWithinMs));
  EXPECT_EQ(QApplication::focusWidget(), &channel);
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Escape, Qt::Key_Return}) {
    QWidget* target = channel.menu() != nullptr ? channel.menu() : QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key);
    eventually([] { return false; }, 100);  // what the key started runs
  }
  EXPECT_EQ(headerPresses, 0);
  EXPECT_EQ(window().dialogs()->count(), 0) << "no backup, no file transfer question";

  const auto before = reply("settings", kEndOfSettings);
  ASSERT_TRUE(before.has_value());
  ASSERT_TRUE(anyLineMatches(*before, std::regex("midiCCNumber 0 1")))
      << "the device starts with its defaults (CC#1 first)";
  // Away from the defaults, then Default and OK.
  auto* picked = openDialog<ui::MidiCCMappingDialog>(Id::midiCcMapping);
  ASSERT_NE(picked, nullptr);
  choose(*picked->grid()->dropdown(0), 7);
  closeWithOk(*picked->okButton());
  ASSERT_TRUE(simShows("settings", kEndOfSettings, "midiCCNumber 0 7"));
  auto* dialog = openDialog<ui::MidiCCMappingDialog>(Id::midiCcMapping);
  ASSERT_NE(dialog, nullptr);
  click(*dialog->defaultButton());
  ASSERT_TRUE(eventually([&] { return dialog->grid()->dropdown(0)->shownFaceText() == "CC#1"; }, kShownWithinMs))
      << "the defaults are shown";
  closeWithOk(*dialog->okButton());
  EXPECT_TRUE(simShows("settings", kEndOfSettings, "midiCCNumber 0 1")) << "the device holds the defaults shown";
}

}  // namespace
}  // namespace e2e
