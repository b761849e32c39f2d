#pragma once

#include <QWidget>

#include "ui/settings/settings_panel_state.h"
#include "ui/sound_pad/sound_pad_panel_state.h"

namespace ui {

struct MainView;
class Settings;
class SoundPad;

// The body: the settings panel in a column 502 wide at the left, the sound pad panel
// filling the rest, each leaving the space above its title that the model needs. Both
// are shown at all times; before the device is initialized they are dimmed by the
// backdrop around the body. A change of model rebuilds their rows with the other set.
// The services outlive the body. UI thread only.
class MainContent : public QWidget {
 public:
  static constexpr int settingsWidth = 502;

  MainContent(const SettingsServices& settings, const SoundPadServices& soundPad, QWidget* parent = nullptr);

  void present(const MainView& view);
  Settings* settings() const { return settings_; }
  SoundPad* soundPad() const { return soundPad_; }

 private:
  Settings* settings_;
  SoundPad* soundPad_;
};

}  // namespace ui
