#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "ui/settings/settings_panel_state.h"
#include "ui/shared/panel.h"

namespace ui {

class SettingsRow;

// The settings panel, the left column of the main screen's body, on the dark panel
// surface from top to bottom: the space the main screen leaves above the title, the
// title, and the model's rows (settings_rows.h) spread evenly over the rest, each in a
// box 42 high on a Mirel and 39 on a MirelMax.
//
// Every row shows the device's value from the first one on and follows it; a choice is
// sent through the services, and the buttons open the aux send point, effect parameter
// and MIDI CC mapping dialogs on the window's dialog stack or ask the device for an SD
// card test or a reset of all settings. The panel is disabled only as a whole, by the
// backdrop around the main screen's body. A change of model rebuilds the rows with the
// other set; the state lives as long as the panel. UI thread only; the services
// outlive the panel.
class Settings : public Panel {
 public:
  // `isMax`: a MirelMax's rows. `topSpace`: the space above the title.
  Settings(SettingsServices services, bool isMax, int topSpace, QWidget* parent = nullptr);
  ~Settings() override;

  // The connected model's rows and the space above the title; the rows are rebuilt only
  // when the model changes.
  void setModel(bool isMax, int topSpace);

  bool isMax() const { return isMax_; }
  // The rows shown, top to bottom.
  const std::vector<std::pair<SettingsRowId, SettingsRow*>>& rows() const { return rows_; }
  // The row `id`; null when the model has none.
  SettingsRow* row(SettingsRowId id) const;
  const SettingsPanelState& state() const { return *state_; }

 private:
  void buildRows();
  SettingsRow* buildRow(const SettingsRowEntry& row, QWidget* parent);
  void press(SettingsRowId id);

  SettingsServices services_;
  std::unique_ptr<SettingsPanelState> state_;
  bool isMax_;
  QWidget* body_ = nullptr;  // the rows, rebuilt for the other model
  std::vector<std::pair<SettingsRowId, SettingsRow*>> rows_;
};

}  // namespace ui
