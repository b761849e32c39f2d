// The aux send point dialog on real widgets over the whole service graph and the
// simulated device, on virtual time.

#include "ui/aux_send_point/aux_send_point_dialog.h"

#include <QLabel>
#include <ostream>

#include "constants/app_images.h"
#include "ui/aux_send_point/aux_send_point_grid_list.h"
#include "ui/editing_dialog_test.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/dialog/dialog_grid.h"

namespace ui {
namespace {

using midi::DeviceType;
using providers::AuxPrePostState;

// Works the aux send point dialog with real clicks and keys and compares its rows with the
// simulated device's table. A test first calls connect(), which runs the device's initialization,
// and then open(), which shows the dialog. Changes travel both ways on virtual time, so a change
// made on the device needs advance() before the dialog is read. Rows and the device's table are
// indexed by bus and then channel, from zero, whereas AuxPrePostData takes the channel first.
class AuxSendPointDialogTest : public ui_test::EditingDialogTest {
 protected:
  // Needs connect() first, since `initialization` is null until then. The loop runs once so that
  // the dialog is laid out before a test measures or clicks it.
  void open() {
    opened = AuxSendPointDialog::show(window, rig.get<providers::AuxPrePostService>(), *initialization, rig.get<providers::EditHistoryService>());
    dialog = opened.data();
    ASSERT_NE(dialog, nullptr);
    runLoop();
  }
  // The row must exist for the connected model: AUX2's CH3 is dropdown(1, 2), and channels 6 and 7
  // need a MirelMax.
  AuxSendPointGridList::Dropdown& dropdown(int bus, int channel) {
    auto* found = dialog->grid()->dropdown(bus, channel);
    EXPECT_NE(found, nullptr) << "no row for channel " << channel << " on bus " << bus;
    return *found;
  }
  static std::string faceOf(AuxPrePostState state) {
    return state == AuxPrePostState::pre ? "Pre Fader" : "Post Fader";
  }

  QPointer<AuxSendPointDialog> opened;  // null once closed
  // Not cleared when the dialog is deleted, so after closing only `opened` may be looked at.
  AuxSendPointDialog* dialog = nullptr;
};

struct ModelCase {
  const char* name;
  friend std::ostream& operator<<(std::ostream& out, const ModelCase& c) { return out << c.name; }
  DeviceType type;
  int height;
  int channels;
};

class AuxSendPointDialogModel : public AuxSendPointDialogTest, public ::testing::WithParamInterface<ModelCase> {};

// The expected states are read from the device rather than written down, so the test holds for
// whatever table the device starts with.
TEST_P(AuxSendPointDialogModel, ShowsEveryChannelOnBothBusesAsTheDeviceHasThemAndOkCloses) {
  connect<providers::AuxPrePostService>(GetParam().type);
  open();
  EXPECT_EQ(dialog->size(), QSize(720, GetParam().height));
  const auto& table = device().auxPrePost();
  for (int bus = 0; bus < 2; ++bus) {
    const auto& rows = dialog->grid()->rows(bus);
    // Stops here on a wrong count, because the loop below indexes the rows up to that count.
    ASSERT_EQ(static_cast<int>(rows.size()), GetParam().channels);
    for (int channel = 0; channel < GetParam().channels; ++channel) {
      const DialogGridRow& row = *rows[static_cast<std::size_t>(channel)];
      EXPECT_EQ(row.channel()->text().toStdString(), "CH" + std::to_string(channel + 1));
      // Only the first row of a bus carries the bus's name.
      EXPECT_EQ(row.paramName()->text().toStdString(),
                channel > 0 ? "" : (bus == 0 ? "AUX1 SEND" : "AUX2 SEND"));
      const auto state = AuxPrePostState::from(table[static_cast<std::size_t>(bus)][static_cast<std::size_t>(channel)]);
      ASSERT_TRUE(state);
      EXPECT_EQ(dropdown(bus, channel).shownFaceText().toStdString(), faceOf(*state));
      EXPECT_EQ(dropdown(bus, channel).rowLabels(), (std::vector<std::string>{"Pre Fader", "Post Fader"}));
      EXPECT_EQ(dropdown(bus, channel).width(), 132);
    }
  }
  // The rows are spread evenly: the last one ends near the dialog's button row.
  const QWidget& last = *dialog->grid()->rows(1).back();
  // The bottom edge of the last row in dialog coordinates must lie below 292 for a height of 376,
  // and below 368 for 452.
  EXPECT_GT(last.mapTo(dialog, QPoint(0, last.height())).y(), dialog->height() - 64 - 20);

  EXPECT_EQ(dialog->okButton()->shownImage(), constants::AppImages::okButtonOff);
  // click() also flushes deferred deletes, so the closed dialog is already gone when `opened` is
  // checked.
  click(*dialog->okButton());
  EXPECT_EQ(stack->count(), 0);
  EXPECT_TRUE(opened.isNull());
}

INSTANTIATE_TEST_SUITE_P(Models, AuxSendPointDialogModel,
                         ::testing::Values(ModelCase{"Mirel", DeviceType::mirel, 376, 6},
                                           ModelCase{"MirelMax", DeviceType::mirelMax, 452, 8}),
                         test_support::RowName());

TEST_F(AuxSendPointDialogTest, ChoosingPostFaderForCh3OfAux2SendsItAndShowsIt) {
  connect<providers::AuxPrePostService>();
  // A known start makes the later choice a real change, whatever the device held before.
  ASSERT_FALSE(device().setAuxPrePostOnDevice(1, 2, 0));  // start from Pre Fader
  advance(10);
  open();
  ASSERT_EQ(dropdown(1, 2).shownFaceText().toStdString(), "Pre Fader");
  // Leaves only the choice itself in the traffic that sentChanges() reads.
  rig.midi.clearTraffic();

  // Entry 1 takes two Down keys before Return, as choose() counts from 0 up to and including the
  // index.
  choose(dropdown(1, 2), 1);
  // The message names channel 2, bus 1 and code 1, while the same entry in the device's table is
  // [1][2].
  EXPECT_EQ(sentChanges(parameter::ParameterType::auxPrePost),
            std::vector<std::string>{hexOf(parameter::ParameterChange(parameter::ParameterType::auxPrePost,
                                                                      parameter::AuxPrePostData(2, 1, 1)))});
  EXPECT_EQ(device().auxPrePost()[1][2], 1);
  EXPECT_EQ(dropdown(1, 2).shownFaceText().toStdString(), "Post Fader");
  EXPECT_EQ(dropdown(0, 2).shownFaceText().toStdString(), faceOf(*AuxPrePostState::from(device().auxPrePost()[0][2])))
      << "AUX1's row of the channel is another entry";
}

// Channel index 7 is CH8, which only the eight-channel model has. The row is first set to 0 and
// seen as Pre Fader, so the later Post Fader can only come from the second change.
TEST_F(AuxSendPointDialogTest, AChangeMadeOnTheDeviceShowsInTheOpenDialog) {
  connect<providers::AuxPrePostService>(DeviceType::mirelMax);
  ASSERT_FALSE(device().setAuxPrePostOnDevice(0, 7, 0));
  advance(10);
  open();
  ASSERT_EQ(dropdown(0, 7).shownFaceText().toStdString(), "Pre Fader");
  ASSERT_FALSE(device().setAuxPrePostOnDevice(0, 7, 1));
  advance(10);
  EXPECT_EQ(dropdown(0, 7).shownFaceText().toStdString(), "Post Fader");
}

}  // namespace
}  // namespace ui
