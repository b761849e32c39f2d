/*
 * Builds the widget for a settings row tied to a device setting and wires it both ways: values
 * from settingValue move the control, and the user's choices leave through sendSetting. A toggle,
 * a switch and a dropdown each translate between the device's value and what the control holds: an
 * option index, on or off, or an option's value. A toggle row that restarts the audio interface
 * asks in a dialog before it sends. The callbacks keep their own copies of the row and the service
 * references, so they don't depend on the caller's arguments staying alive.
 */
#include "ui/settings/settings_row_binder.h"

#include <QPointer>
#include <functional>
#include <memory>

#include "constants/app_images.h"
#include "ui/settings/settings_model.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/dialog/message_dialog.h"

#include "ui/shared/app_image_toggle_button.h"
#include "ui/shared/app_switch.h"
#include "ui/shared/widget_subscription.h"

namespace ui {

namespace {

// Gives -1 for no matching option, the same index the toggle is created with before a value
// arrives.
int indexOf(std::optional<std::size_t> option) { return option ? static_cast<int>(*option) : -1; }

// Asks before a choice that restarts the device's USB audio interface: "Switch" sends
// it, "Cancel" leaves the row and the device as they were. Asked for a click and for a
// key alike, since both report through the same callback.
void confirmAudioInterfaceRestart(QWidget& context, int value, std::function<void()> send) {
  const AudioIfModeQuestion question = audioIfModeQuestion(value);
  MessageDialogOptions options;
  options.message = question.message;
  options.icon = new AssetImage(std::string(constants::AppImages::illegalDeviceIcon));
  QPointer<MessageDialog> dialog = MessageDialog::show(context, question.title, std::move(options));
  // Without a dialog the choice is dropped: nothing is sent unasked.
  if (dialog == nullptr) return;
  // Holds a QPointer, which turns null if the dialog is destroyed first, so no dangling pointer is
  // passed on.
  const auto close = [dialog] { DialogStack::closeOwn(dialog.data()); };
  dialog->setActions({DialogAction{[close, send = std::move(send)] {
                                     close();
                                     send();
                                   },
                                   std::string(audioIfModeConfirmText)},
                      DialogAction{close, "Cancel"}});
}

SettingsRow* bindToggle(const SettingsRowEntry& row, const SettingRowServices& services, QWidget* parent) {
  std::vector<std::string> images;
  for (const auto& option : row.options) images.push_back(option.shown);
  // The callback is built before the widget it needs as dialog context, so it gets this shared
  // holder, filled in once the widget exists.
  auto widgetOf = std::make_shared<QPointer<QWidget>>();
  auto onChanged = [row, services, widgetOf](int index) {
    // The sign is tested before the cast, since -1 as std::size_t would become a huge number. With
    // two options only 0 and 1 pass.
    if (index < 0 || static_cast<std::size_t>(index) >= row.options.size()) return;
    const int value = row.options[static_cast<std::size_t>(index)].value;
    const auto send = [row, services, value] { sendSetting(services, row, value); };
    if (row.restartsAudioInterface && *widgetOf != nullptr) {
      confirmAudioInterfaceRestart(**widgetOf, value, send);
    } else {
      send();
    }
  };
  auto* widget = new SettingsRowToggleButton(std::move(images), row.labelImage, std::move(onChanged), -1, parent);
  *widgetOf = widget;
  AppImageToggleButton* toggle = widget->toggle();
  // The shown index is set from the device's value. A value that matches no option gives -1.
  listen(widget, settingValue(services, row.target), "Showing " + targetName(row.target),
         [toggle, row](int value) { toggle->setSelectedIndex(indexOf(shownOption(row, value))); });
  return widget;
}

SettingsRow* bindSwitch(const SettingsRowEntry& row, const SettingRowServices& services, QWidget* parent) {
  // The device's value as last shown (0 before the first): a click sends the other option.
  auto shown = std::make_shared<int>(0);
  auto* control = new AppSwitch(false, [row, services, shown] { sendSetting(services, row, switchTapValue(row, *shown)); });
  auto* widget = new SettingsRowSwitch(row.labelImage, control, parent);
  listen(widget, settingValue(services, row.target), "Showing " + targetName(row.target),
         [control, row, shown](int value) {
           *shown = value;
           // The first option is the "on" position; a value that maps to another option, or to
           // none, shows as off.
           control->setValue(shownOption(row, value) == std::optional<std::size_t>(0));
         });
  return widget;
}

SettingsRow* bindSelect(const SettingsRowEntry& row, const SettingRowServices& services, QWidget* parent) {
  std::vector<AppDropdownMenuItem<int>> items;
  // Each item carries the device's value, so a choice is sent as it is, without an index lookup.
  for (const auto& option : row.options) items.push_back({option.shown, option.value});
  auto* widget = new SettingsRowSelect<int>(
      std::move(items), row.labelImage, [row, services](const int& value) { sendSetting(services, row, value); },
      std::nullopt, services.initialization.isInitialized(), row.width, parent);
  AppDropdown<int>* dropdown = widget->dropdown();
  listen(widget, settingValue(services, row.target), "Showing " + targetName(row.target),
         [dropdown, row](int value) {
           const auto option = shownOption(row, value);
           // Passes the matched option's own value, which is one the menu holds, rather than the
           // raw device value; no match clears the selection.
           dropdown->setValue(option ? std::optional<int>(row.options[*option].value) : std::nullopt);
         });
  return widget;
}

}  // namespace

// Returns null for text and button rows, which have no setting to bind, so the caller must check
// for it.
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
