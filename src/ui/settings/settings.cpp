/*
 * Fills the settings panel with the rows of the connected model and carries out what their buttons
 * ask. buildRows() makes the whole body anew from the model's row table, and buildRow() either
 * creates a row here or leaves it to bindSettingsRow(). Button clicks come back through press(),
 * which opens a dialog or passes the request to the panel's state.
 */
#include "ui/settings/settings.h"

#include <QVBoxLayout>

#include "constants/app_images.h"
#include "ui/aux_send_point/aux_send_point_dialog.h"
#include "ui/effect_parameter/effect_parameter_dialog.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_dialog.h"
#include "ui/settings/settings_row_binder.h"
#include "ui/shared/settings_row.h"
#include "ui/shared/widget_subscription.h"

namespace ui {

using constants::AppImages;

namespace {
midi::DeviceType modelOf(bool isMax) { return isMax ? midi::DeviceType::mirelMax : midi::DeviceType::mirel; }
}  // namespace

Settings::Settings(SettingsServices services, bool isMax, int topSpace, QWidget* parent)
    : Panel(std::string(AppImages::settingsLabel), topSpace, parent),
      services_(services),
      state_(std::make_unique<SettingsPanelState>(services_)),
      isMax_(isMax) {
  buildRows();
}

// The rows go before the state they show.
Settings::~Settings() {
  // Left to the QWidget destructor, the body would go only after state_, because members are
  // destroyed before the base class.
  delete body_;
  body_ = nullptr;
}

void Settings::setModel(bool isMax, int topSpace) {
  // Applied even when the model stays the same; only a change of model rebuilds the rows, and
  // pointers obtained from row() before that are then no longer valid.
  setTopSpace(topSpace);
  if (isMax == isMax_) return;
  isMax_ = isMax;
  buildRows();
}

SettingsRow* Settings::row(SettingsRowId id) const {
  for (const auto& [rowId, widget] : rows_)
    if (rowId == id) return widget;
  // The current model may have no such row, so callers must expect null.
  return nullptr;
}

void Settings::buildRows() {
  delete body_;
  // The entries point to children of the body just deleted.
  rows_.clear();
  body_ = new QWidget(this);
  auto* rows = new QVBoxLayout(body_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  const midi::DeviceType model = modelOf(isMax_);
  for (const SettingsRowEntry& entry : settingsRows(model)) {
    SettingsRow* row = buildRow(entry, body_);
    row->setFixedHeight(settingsRowHeight(model));
    // One stretch before each row and one after the last share the spare height equally: three
    // rows get four equal gaps.
    rows->addStretch(1);
    rows->addWidget(row);
    rows_.emplace_back(entry.id, row);
  }
  rows->addStretch(1);
  column()->insertWidget(2, body_, 1);  // below the title
}

SettingsRow* Settings::buildRow(const SettingsRowEntry& entry, QWidget* parent) {
  switch (entry.kind) {
    case SettingsRowKind::text: {
      const core::ValueStream<std::string> text = state_->text(entry.id);
      auto* row = new SettingsRowText(entry.labelImage, text.value(), parent);
      // The row starts with the current text and then follows the stream; the listener captures
      // only the row it is tied to.
      listen(row, text, "Showing " + entry.labelImage, [row](const std::string& shown) { row->setText(shown); });
      return row;
    }
    case SettingsRowKind::button:
      // The button's caption is the entry's first option, so at() throws if a button entry has
      // none. The id is copied because the click comes long after `entry` is gone.
      return new SettingsRowButton(entry.options.at(0).shown, entry.labelImage, [this, id = entry.id] { press(id); },
                                   parent);
    case SettingsRowKind::toggle:
    case SettingsRowKind::onOff:
    case SettingsRowKind::select:
      break;
  }
  // Toggle, on/off and select rows show and send device settings, so they share one binder.
  return bindSettingsRow(entry, services_.rows, parent);
}

void Settings::press(SettingsRowId id) {
  switch (id) {
    case SettingsRowId::effectParameter:
      EffectParameterDialog::show(*this, services_.effects, services_.rows.history);
      break;
    case SettingsRowId::auxSendPoint:
      AuxSendPointDialog::show(*this, services_.auxSendPoints, services_.rows.initialization, services_.rows.history);
      break;
    case SettingsRowId::midiCcMapping:
      // The dialog keeps the mapping it opens with, for its Cancel.
      MidiCCMappingDialog::show(*this, services_.midiCcMapping, services_.rows.initialization,
                                services_.rows.history);
      break;
    case SettingsRowId::sdCardQuickTest:
      state_->testSdCard(false);
      break;
    case SettingsRowId::sdCardFullTest:
      state_->testSdCard(true);
      break;
    case SettingsRowId::resetAllSettings:
      state_->resetAllSettings();
      break;
    // The other ids belong to rows with no action of their own here.
    default:
      break;
  }
}

}  // namespace ui
