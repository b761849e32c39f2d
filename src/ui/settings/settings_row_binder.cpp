/*
 * Builds the control of a bound row and joins it to the device in both directions: a user's choice
 * goes out through sendSetting, and each value from settingValue decides what the control shows.
 * The callbacks run long after the builder has returned, so they hold copies of the row entry and
 * the services instead of references. The listener is attached to the row widget that carries the
 * control it updates.
 */
#include "ui/settings/settings_row_binder.h"

#include <memory>

#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/app_switch.h"
#include "ui/shared/widget_subscription.h"

namespace ui {

namespace {

// -1 is the selector's index for no option.
int indexOf(std::optional<std::size_t> option) { return option ? static_cast<int>(*option) : -1; }

SettingsRow* bindToggle(const SettingsRowEntry& row, const SettingRowServices& services, QWidget* parent) {
  std::vector<std::string> images;
  for (const auto& option : row.options) images.push_back(option.shown);
  auto onChanged = [row, services](int index) {
    // The sign is tested first because casting -1 to an unsigned size would give a huge number.
    if (index >= 0 && static_cast<std::size_t>(index) < row.options.size())
      sendSetting(services, row, row.options[static_cast<std::size_t>(index)].value);
  };
  auto* widget = new SettingsRowToggleButton(std::move(images), row.labelImage, std::move(onChanged), -1, parent);
  AppImageToggleButton* toggle = widget->toggle();
  listen(widget, settingValue(services, row.target), "Showing " + targetName(row.target),
         [toggle, row](int value) { toggle->setSelectedIndex(indexOf(shownOption(row, value))); });
  return widget;
}

SettingsRow* bindSwitch(const SettingsRowEntry& row, const SettingRowServices& services, QWidget* parent) {
  // The device's value as last shown (0 before the first): a click sends the other option.
  auto shown = std::make_shared<int>(0);
  // Both lambdas share one int, so a click starts from the device's raw value, not from the
  // switch's own state. With usbMixMinus at 1 a click sends 0; before the first report the assumed
  // 0 makes it send 1.
  auto* control = new AppSwitch(false, [row, services, shown] { sendSetting(services, row, switchTapValue(row, *shown)); });
  auto* widget = new SettingsRowSwitch(row.labelImage, control, parent);
  listen(widget, settingValue(services, row.target), "Showing " + targetName(row.target),
         [control, row, shown](int value) {
           *shown = value;
           // On means the first option, whatever its value: mixerControlViaMidi is on at 0. A
           // value that picks no option shows as off.
           control->setValue(shownOption(row, value) == std::optional<std::size_t>(0));
         });
  return widget;
}

SettingsRow* bindSelect(const SettingsRowEntry& row, const SettingRowServices& services, QWidget* parent) {
  std::vector<AppDropdownMenuItem<int>> items;
  for (const auto& option : row.options) items.push_back({option.shown, option.value});
  auto* widget = new SettingsRowSelect<int>(
      std::move(items), row.labelImage, [row, services](const int& value) { sendSetting(services, row, value); },
      std::nullopt, services.initialization.isInitialized(), row.width, parent);
  AppDropdown<int>* dropdown = widget->dropdown();
  listen(widget, settingValue(services, row.target), "Showing " + targetName(row.target),
         [dropdown, row](int value) {
           const auto option = shownOption(row, value);
           // The option's value is passed on, not the raw one, since a flag row may receive 5
           // while its option is valued 1.
           dropdown->setValue(option ? std::optional<int>(row.options[*option].value) : std::nullopt);
         });
  return widget;
}

}  // namespace

SettingsRow* bindSettingsRow(const SettingsRowEntry& row, const SettingRowServices& services, QWidget* parent) {
  switch (row.kind) {
    case SettingsRowKind::toggle:
      return bindToggle(row, services, parent);
    case SettingsRowKind::onOff:
      return bindSwitch(row, services, parent);
    case SettingsRowKind::select:
      return bindSelect(row, services, parent);
    case SettingsRowKind::text:
    case SettingsRowKind::button:
      break;
  }
  return nullptr;
}

}  // namespace ui
