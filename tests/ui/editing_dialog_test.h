#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "models/parameter/parameter_change.h"
#include "providers/device/device_initialization_service.h"
#include "support/bytes.h"
#include "support/graph/service_rig.h"
#include "ui/shared/app_dropdown.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/widget_test.h"

namespace ui_test {

// An editing dialog's test: a window 1280 x 800 with a dialog stack, as the main window
// has, over the whole service graph with one simulated device, on virtual time. Clicks
// go through the window as the window system delivers them; what the editor sent is
// read from the device's side.
class EditingDialogTest : public WidgetTest {
 protected:
  // Adds a simulated device of `model`, asks for the initialization and then for `Early`
  // (services the program creates at start-up, so they see the first dump), shows the
  // window and runs until the device is initialized. The start-up's traffic is
  // forgotten.
  template <class... Early>
  sim::Session& connect(midi::DeviceType model = midi::DeviceType::mirel) {
    sim::Session& device = rig.midi.addDevice(test_support::ofModel(model));
    initialization = &rig.get<providers::DeviceInitializationService>();
    (rig.get<Early>(), ...);
    window.resize(1280, 800);
    showActive(window);
    for (int waited = 0; waited < 30'000 && !initialization->isInitialized().value(); waited += 100) advance(100);
    EXPECT_TRUE(initialization->isInitialized().value()) << "the device was not initialized";
    advance(100);
    rig.midi.clearTraffic();
    return device;
  }

  sim::Device& device() { return rig.midi.device().device(); }

  // Lays out what changed since the last turn of Qt's loop, as happens before the user
  // can click, then clicks the middle of `target`.
  void click(QWidget& target) {
    QCoreApplication::sendPostedEvents();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow(target, centreOf(target)));
    flushDeletes();
  }

  // Opens `dropdown`'s menu with a click and chooses its entry `index` with the keys, as
  // a user may; then lets what the choice sent arrive.
  void choose(ui::DropdownBase& dropdown, std::size_t index) {
    click(dropdown);
    QWidget* menu = dropdown.menu();
    ASSERT_NE(menu, nullptr) << "the click did not open the menu";
    for (std::size_t i = 0; i <= index; ++i) QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    flushDeletes();
    advance(10);
  }

  // The parameter changes of `type` the editor sent since the start-up, as hex text.
  std::vector<std::string> sentChanges(parameter::ParameterType type) const {
    std::vector<std::string> found;
    for (const auto& sent : rig.midi.sentHex()) {
      const auto change = parameter::parseParameterChange(test_support::hex(sent));
      if (change && change->parameterType() == type) found.push_back(sent);
    }
    return found;
  }

  static std::string hexOf(const parameter::ParameterChange& change) {
    return test_support::hexText(parameter::buildParameterChange(change));
  }

  test_support::ServiceRig rig;
  providers::DeviceInitializationService* initialization = nullptr;
  QWidget window;  // after the services: its dialogs go first
  ui::DialogStack* stack = new ui::DialogStack(&window);
};

}  // namespace ui_test
