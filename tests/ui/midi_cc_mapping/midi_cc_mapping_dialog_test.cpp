// The MIDI CC mapping dialog on real widgets over the whole service graph and the
// simulated device, on virtual time.

#include "ui/midi_cc_mapping/midi_cc_mapping_dialog.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <ostream>

#include "constants/app_images.h"
#include "sim/responder/device_messages.h"
#include "ui/editing_dialog_test.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_grid_list.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/dialog/dialog_grid.h"
#include "ui/shared/dialog/message_dialog.h"

namespace ui {
namespace {

using constants::AppImages;
using midi::DeviceType;
using parameter::ParameterType;

// Tests connect a device first and then call open(). Picks go through the real dropdowns, and
// their results are read from three places: the text on the slot faces, the messages that went
// out, and the list the simulated device holds.
class MidiCCMappingDialogTest : public ui_test::EditingDialogTest {
 protected:
  // Positions run group by group with six slots to a group on a Mirel. PAN is the eighth group, so
  // it starts at 7 * 6 = 42 and its CH 2 is 43; LEVEL is the next group and starts at 48.
  static constexpr int panCh2 = 43;  // on a Mirel
  static constexpr int levelCh1 = 48;

  providers::MidiCCMappingService& mapping() { return rig.get<providers::MidiCCMappingService>(); }
  void open() {
    dialog = MidiCCMappingDialog::show(window, mapping(), *initialization, rig.get<providers::EditHistoryService>()).data();
    // A failed ASSERT leaves this helper alone, not the test that called it. The event loop and
    // the posted events below let pending layout work finish, so that sizes and places can be read
    // right after open().
    ASSERT_NE(dialog, nullptr);
    runLoop();
    QCoreApplication::sendPostedEvents();
  }
  MidiCCMappingGridList::Dropdown& dropdown(int position) {
    auto* found = dialog->grid()->dropdown(position);
    EXPECT_NE(found, nullptr) << "no slot at " << position;
    return *found;
  }
  std::string face(int position) { return dropdown(position).shownFaceText().toStdString(); }
  // Scrolls the grid until `position`'s slot is in view, as the user would before a pick.
  void scrollTo(int position) {
    // Needed for slots far down the grid, because a click goes to a place on the window. Position
    // 48 is in the ninth group, hence the fifth grid row, and starts 4 * 6 * 38 = 912 pixels down,
    // well below a dialog 590 high.
    dialog->grid()->scrollArea()->ensureWidgetVisible(dialog->grid()->slotRow(position));
    QCoreApplication::sendPostedEvents();
  }
  // Encodes a whole list as the one message that carries it, in hex, so that it can be compared
  // with what sentChanges() returns.
  std::string listChange(const std::vector<int>& numbers) {
    return hexOf(parameter::ParameterChange(ParameterType::midiCCNumber, parameter::MidiCCNumberData(numbers)));
  }

  MidiCCMappingDialog* dialog = nullptr;  // deleted when closed
};

struct ModelCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ModelCase& c) { return out << c.name; }
  DeviceType type;
  // The grid is 11 groups of 6 on a Mirel and 12 groups of 8 on a MirelMax. The channel count also
  // fixes a group's height at 38 pixels a slot: 6 * 38 = 228 and 8 * 38 = 304.
  std::size_t groups;
  int channels;
};

class MidiCCMappingDialogModel : public MidiCCMappingDialogTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(MidiCCMappingDialogModel, ShowsEveryGroupWithTheDevicesNumbersAndTheThreeButtons) {
  const ModelCase& c = GetParam();
  connect<providers::MidiCCMappingService>(c.type);
  open();
  EXPECT_EQ(dialog->size(), QSize(720, 590));
  const auto& items = dialog->grid()->items();
  ASSERT_EQ(items.size(), c.groups);
  for (const QWidget* item : items) EXPECT_EQ(item->height(), c.channels * 38);
  // Two groups side by side per grid row.
  EXPECT_EQ(items[0]->y(), items[1]->y());
  EXPECT_LT(items[0]->x(), items[1]->x());
  // The third group opens the second grid row and touches the first one, with no gap between them.
  EXPECT_EQ(items[2]->y(), items[0]->y() + c.channels * 38);
  EXPECT_GT(dialog->grid()->scrollArea()->verticalScrollBar()->maximum(), 0) << "the grid scrolls";

  const auto& numbers = device().midiCcNumbers();
  const auto& choices = midiCCNumberChoices();
  for (std::size_t position = 0; position < numbers.size(); ++position) {
    auto& shown = dropdown(static_cast<int>(position));
    // The device holds plain numbers and the face shows a label, so the number is looked up among
    // the choices first. The ASSERT stops the test before an unmatched entry is dereferenced.
    const auto entry = matchingEntry(choices, std::optional<int>(numbers[position]));
    ASSERT_TRUE(entry) << numbers[position];
    EXPECT_EQ(shown.shownFaceText().toStdString(), choices[*entry].label) << position;
  }
  // "Not Mapped" and 112 numbers.
  EXPECT_EQ(dropdown(0).rowLabels().size(), 113u);
  EXPECT_EQ(dialog->grid()->slotRow(0)->paramName()->text(), "EQ HI LEVEL");
  EXPECT_EQ(dialog->grid()->slotRow(c.channels - 1)->channel()->text(),
            QString::fromStdString("CH " + std::to_string(c.channels)));
  // One past the last position has no row. On a MirelMax that is position 94, which falls on an
  // empty slot of the last group, not beyond the grid.
  EXPECT_EQ(dialog->grid()->slotRow(static_cast<int>(numbers.size())), nullptr);

  EXPECT_EQ(dialog->defaultButton()->shownImage(), AppImages::defaultMidiSettingsButtonOff);
  EXPECT_EQ(dialog->okButton()->shownImage(), AppImages::okButtonOff);
  EXPECT_EQ(dialog->cancelButton()->shownImage(), AppImages::cancelButtonOff);
  EXPECT_LT(dialog->defaultButton()->x(), dialog->width() / 2) << "Default stands at the left";
  EXPECT_LT(dialog->okButton()->x(), dialog->cancelButton()->x());
  EXPECT_GT(dialog->okButton()->x(), dialog->width() / 2);
}

INSTANTIATE_TEST_SUITE_P(Models, MidiCCMappingDialogModel,
                         ::testing::Values(ModelCase{"Mirel", DeviceType::mirel, 11, 6},
                                           ModelCase{"MirelMax", DeviceType::mirelMax, 12, 8}),
                         test_support::RowName());

TEST_F(MidiCCMappingDialogTest, PickingCc7ForPanOfCh2UnmapsLevelOfCh1AndSendsTheWholeListOnce) {
  connect<providers::MidiCCMappingService>();
  open();
  scrollTo(levelCh1);
  choose(dropdown(levelCh1), 7);  // CC#7, after "Not Mapped" and CC#1 to CC#6
  ASSERT_EQ(face(levelCh1), "CC#7");
  // Drops the message of the preparing pick, so that the count below covers the second pick alone.
  rig.midi.clearTraffic();

  scrollTo(panCh2);
  choose(dropdown(panCh2), 7);
  EXPECT_EQ(face(panCh2), "CC#7");
  EXPECT_EQ(face(levelCh1), "Not Mapped");
  EXPECT_EQ(dialog->notice()->text().toStdString(), "CC#7 now controls PAN CH 2;\nLEVEL CH 1 is no longer mapped.");
  EXPECT_TRUE(dialog->notice()->isVisible());
  // The expected message is built from the device's list after the pick. One message therefore
  // carries both changes, the number gained by PAN and the one lost by LEVEL.
  EXPECT_EQ(sentChanges(ParameterType::midiCCNumber), std::vector<std::string>{listChange(device().midiCcNumbers())});
  EXPECT_EQ(device().midiCcNumbers()[panCh2], 7);
  EXPECT_EQ(device().midiCcNumbers()[levelCh1], 0);
}

TEST_F(MidiCCMappingDialogTest, CancelAfterPicksSendsBackTheMappingTheDialogOpenedWithAndCloses) {
  connect<providers::MidiCCMappingService>();
  // A copy, because the picks change the device's own list.
  const std::vector<int> opened = device().midiCcNumbers();
  open();
  choose(dropdown(0), 0);  // Not Mapped
  choose(dropdown(1), 5);
  // Without a real change on the device, the comparison after Cancel would pass even if Cancel did
  // nothing.
  ASSERT_NE(device().midiCcNumbers(), opened);
  rig.midi.clearTraffic();

  click(*dialog->cancelButton());
  advance(10);
  EXPECT_EQ(stack->count(), 0);
  // Two picks are undone by one message, since a message carries the whole list.
  EXPECT_EQ(sentChanges(ParameterType::midiCCNumber), std::vector<std::string>{listChange(opened)});
  EXPECT_EQ(device().midiCcNumbers(), opened);
}

TEST_F(MidiCCMappingDialogTest, DefaultShowsTheDevicesDefaultsAndOkSendsThem) {
  connect<providers::MidiCCMappingService>();
  open();
  // Unmapping a slot moves the device away from its defaults; otherwise Default would have nothing
  // to show.
  choose(dropdown(0), 0);
  const std::vector<int> picked = device().midiCcNumbers();
  ASSERT_NE(picked, device().midiCcDefaults());
  rig.midi.clearTraffic();

  click(*dialog->defaultButton());
  advance(100);
  EXPECT_EQ(stack->count(), 1) << "Default leaves the dialog open";
  EXPECT_EQ(face(0), "CC#" + std::to_string(device().midiCcDefaults()[0]));
  // Between Default and OK the service already holds the defaults, while no list has gone to the
  // device yet.
  EXPECT_EQ(mapping().data().value(), device().midiCcDefaults());
  EXPECT_TRUE(sentChanges(ParameterType::midiCCNumber).empty()) << "nothing sent before OK";
  click(*dialog->okButton());
  advance(10);
  EXPECT_EQ(stack->count(), 0);
  EXPECT_EQ(sentChanges(ParameterType::midiCCNumber), std::vector<std::string>{listChange(device().midiCcDefaults())});
  EXPECT_EQ(device().midiCcNumbers(), device().midiCcDefaults()) << "the device holds what the dialog showed";
}

TEST_F(MidiCCMappingDialogTest, ADefaultTheDeviceDoesNotAnswerIsToldAboveTheDialog) {
  connect<providers::MidiCCMappingService>();
  open();
  // Set after open(), because connecting needs the device's answers.
  rig.midi.setDelivery(test_support::neverAnswered());
  click(*dialog->defaultButton());
  // Twenty seconds of virtual time let the wait for an answer run out. The count of 2 is the
  // mapping dialog with the message on top of it.
  advance(20'000);
  ASSERT_EQ(stack->count(), 2);
  auto* told = dynamic_cast<MessageDialog*>(stack->top());
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(told->title().toStdString(), defaultFailedTitle);
  EXPECT_EQ(told->message().toStdString(), defaultFailedMessage);
}

TEST_F(MidiCCMappingDialogTest, AMappingTheDeviceSendsShowsInTheOpenDialogAndANumberNotOfferedShowsNoLabel) {
  auto& session = connect<providers::MidiCCMappingService>(DeviceType::mirelMax);
  open();
  // Position 93 is the last one of a MirelMax and 119 the last number offered, while 32 is not
  // among the choices. Both are set on the device itself and reach the dialog through the dump
  // sent below, without a pick.
  ASSERT_FALSE(device().setMidiCcNumberOnDevice(93, 119));
  ASSERT_FALSE(device().setMidiCcNumberOnDevice(0, 32));
  session.responder().sendRaw(sim::buildGlobalSettingDump(device()));
  advance(10);
  EXPECT_EQ(face(93), "CC#119");
  EXPECT_EQ(face(0), "");
  // No row is checked, so an unknown number is not passed off as "Not Mapped".
  EXPECT_EQ(dropdown(0).checkedRow(), std::nullopt);
}

}  // namespace
}  // namespace ui
