#pragma once

#include <QWidget>

#include "ui/settings/setting_binding.h"
#include "ui/shared/settings_row.h"

namespace ui {

// Builds the settings row of a row bound to a device setting (a selector, a switch or a
// drop-down) from its entry in the row table: the control shows the option the
// device's value picks, from the first value on, and every choice is sent through
// sendSetting. The row listens for as long as it lives. Null for a text or a button
// row, which the panel builds itself. `services` outlive the row. UI thread only.
SettingsRow* bindSettingsRow(const SettingsRowEntry& row, const SettingRowServices& services,
                             QWidget* parent = nullptr);

}  // namespace ui
