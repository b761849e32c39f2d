/*
 * Puts the settings and sound pad panels side by side and passes each new view on to them, so both
 * switch model and top space together.
 */
#include "ui/main/main_content.h"

#include <QHBoxLayout>

#include "ui/main/main_state.h"
#include "ui/settings/settings.h"
#include "ui/sound_pad/sound_pad.h"

namespace ui {

namespace {
constexpr int panelGap = 8;
}  // namespace

// Until the device has told its model the panels show a Mirel's rows.
MainContent::MainContent(const SettingsServices& settings, const SoundPadServices& soundPad, QWidget* parent)
    : QWidget(parent),
      settings_(new Settings(settings, false, panelTopSpace(midi::DeviceType::mirel), this)),
      soundPad_(new SoundPad(soundPad, false, panelTopSpace(midi::DeviceType::mirel), this)) {
  settings_->setFixedWidth(settingsWidth);
  auto* row = new QHBoxLayout(this);
  // No top margin, as each panel is given its own top space.
  row->setContentsMargins(panelGap, 0, panelGap, panelGap);
  row->setSpacing(panelGap);
  row->addWidget(settings_);
  // Takes the width the settings leave: 1259 − 3 × 8 − 502 = 733 at the minimum window size.
  row->addWidget(soundPad_, 1);
}

void MainContent::present(const MainView& view) {
  settings_->setModel(view.isMax, view.panelTopSpace);
  soundPad_->setModel(view.isMax, view.panelTopSpace);
  soundPad_->setFooterText(view.deviceVersionText);
}

}  // namespace ui
