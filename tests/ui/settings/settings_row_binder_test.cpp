// The bound settings rows on real widgets over a simulated MirelMax, on virtual time:
// each shows the device's value and sends what the user clicks.

#include "ui/settings/settings_row_binder.h"

#include <QVBoxLayout>

#include "providers/graph/service_graph.h"
#include "support/graph/service_rig.h"
#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/app_switch.h"
#include "ui/widget_test.h"

namespace ui {
namespace {

using Id = SettingsRowId;
using parameter::ParameterType;

class SettingsRowBinderTest : public ui_test::WidgetTest {
 protected:
  // The order matters: the device is plugged in before the services start, and the row services
  // are taken once initialization is done, so a bound row finds a connected device.
  void SetUp() override {
    WidgetTest::SetUp();
    test_support::FakeDeviceOptions max;
    max.config.model = midi::DeviceType::mirelMax;
    rig.midi.addDevice(std::move(max));
    providers::startServices(*rig.services);
    auto& initialization = rig.get<providers::DeviceInitializationService>();
    // Gives initialization up to 30 seconds of virtual time in steps of 100 ms. The assertion
    // after the loop tells a finished start from a timeout.
    for (int waited = 0; waited < 30'000 && !initialization.isInitialized().value(); waited += 100) advance(100);
    ASSERT_TRUE(initialization.isInitialized().value());
    services = std::make_unique<SettingRowServices>(SettingRowServices::of(*rig.services));
  }
  void TearDown() override {
    advance(5000);  // the device's acknowledgements arrive
    WidgetTest::TearDown();
  }

  sim::Device& device() { return rig.midi.device().device(); }
  // Builds the MirelMax row `id` in the window.
  SettingsRow* bind(Id id) {
    for (const auto& row : settingsRows(midi::DeviceType::mirelMax))
      if (row.id == id) {
        // The binder returns null for a row it does not build. Such a row is not added to the
        // layout, and the caller gets the null to check.
        SettingsRow* bound = bindSettingsRow(row, *services, &window);
        if (bound != nullptr) layout->addWidget(bound);
        // Shown after the row is added, so that it has its place and size before a test clicks at
        // a position in it.
        showActive(window);
        return bound;
      }
    return nullptr;
  }

  test_support::ServiceRig rig;
  std::unique_ptr<SettingRowServices> services;
  // Declared after the rig and the services, so it is destroyed before them, together with the
  // bound rows that use them. The layout below belongs to the window as its Qt parent and needs no
  // delete.
  QWidget window;
  QVBoxLayout* layout = new QVBoxLayout(&window);
};

TEST_F(SettingsRowBinderTest, ASelectorShowsTheDevicesOptionAndSendsTheClickedOne) {
  // Set before the row is bound, so the row has to pick up a value that is already there. 0 means
  // never, which is the second option, index 1.
  ASSERT_EQ(device().set(ParameterType::autoPowerOff, std::nullopt, 0), std::nullopt);
  auto* row = dynamic_cast<SettingsRowToggleButton*>(bind(Id::autoPowerOff));
  ASSERT_NE(row, nullptr);
  advance(100);
  EXPECT_EQ(row->toggle()->selectedIndex(), 1) << "never";
  // A quarter of 290 across is x = 72, inside the left of the two options.
  QTest::mouseClick(row->toggle(), Qt::LeftButton, {}, QPoint(290 / 4, 14));  // 10 hours
  advance(100);
  EXPECT_EQ(device().setting(ParameterType::autoPowerOff), 1);
  EXPECT_EQ(row->toggle()->selectedIndex(), 0);
}

TEST_F(SettingsRowBinderTest, ASwitchIsOnAtTheDevicesOnValueAndAClickSendsTheOther) {
  ASSERT_EQ(device().set(ParameterType::mixerControlViaMidi, std::nullopt, 0), std::nullopt);
  auto* row = dynamic_cast<SettingsRowSwitch*>(bind(Id::mixerControlViaMidi));
  ASSERT_NE(row, nullptr);
  advance(100);
  // This switch is inverted: the device's 0 shows as on, and the click that turns it off stores 1.
  EXPECT_TRUE(row->appSwitch()->value());
  QTest::mouseClick(row->appSwitch(), Qt::LeftButton);
  advance(100);
  EXPECT_EQ(device().setting(ParameterType::mixerControlViaMidi), 1);
  EXPECT_FALSE(row->appSwitch()->value());
}

TEST_F(SettingsRowBinderTest, ADropDownFollowsTheDeviceAndSendsTheChosenEntry) {
  auto* row = dynamic_cast<SettingsRowSelect<int>*>(bind(Id::subOutPoint));
  ASSERT_NE(row, nullptr);
  // Changed after the row was bound, unlike in the tests above, so the drop-down must follow a
  // later report and not only read a first value.
  ASSERT_EQ(device().set(ParameterType::subOutPoint, std::nullopt, 1), std::nullopt);
  advance(100);
  EXPECT_EQ(row->dropdown()->shownFaceText(), "Pre Master Fader + Comp");
  EXPECT_EQ(row->dropdown()->width(), 220);
  // Kept to show that the choice reaches only this row's setting and leaves the monitor point
  // alone.
  const int before = device().setting(ParameterType::monitorPoint);
  row->dropdown()->openMenu();
  QWidget* menu = row->dropdown()->menu();
  ASSERT_NE(menu, nullptr);
  // The point lies 4 + 2·28 + 14 = 74 down, in the middle of the third entry when entries are 28
  // high below a margin of 4. childAt() finds that entry's widget, and the click goes to its
  // centre. The third entry is stored as 2.
  QTest::mouseClick(menu->childAt(QPoint(menu->width() / 2, 4 + 28 * 2 + 14)), Qt::LeftButton);
  advance(100);
  EXPECT_EQ(device().setting(ParameterType::subOutPoint), 2);
  EXPECT_EQ(device().setting(ParameterType::monitorPoint), before);
  EXPECT_EQ(row->dropdown()->shownFaceText(), "Post Master Fader");
}

TEST_F(SettingsRowBinderTest, TextsAndButtonsAreLeftToThePanel) {
  // Null here means the row was listed but not bound. bind() would also return null for an id
  // missing from the list, so these checks rely on both rows being in the MirelMax table.
  EXPECT_EQ(bind(Id::dateTime), nullptr);
  EXPECT_EQ(bind(Id::resetAllSettings), nullptr);
}

}  // namespace
}  // namespace ui
