#include "ui/settings/settings.h"

#include <QPainter>
#include <QVBoxLayout>

#include "constants/app_images.h"
#include "constants/app_styles.h"
#include "ui/aux_send_point/aux_send_point_dialog.h"
#include "ui/effect_parameter/effect_parameter_dialog.h"
#include "ui/midi_cc_mapping/midi_cc_mapping_dialog.h"
#include "ui/settings/settings_row_binder.h"
#include "ui/shared/asset_image.h"
#include "ui/shared/look.h"
#include "ui/shared/settings_row.h"
#include "ui/shared/widget_subscription.h"

namespace ui {

using constants::AppColors;
using constants::AppImages;

namespace {
constexpr int sidePadding = 16;
constexpr int bottomPadding = 12;
constexpr double panelRadius = 4.0;

midi::DeviceType modelOf(bool isMax) { return isMax ? midi::DeviceType::mirelMax : midi::DeviceType::mirel; }
}  // namespace

Settings::Settings(SettingsServices services, bool isMax, int topSpace, QWidget* parent)
    : QWidget(parent),
      services_(services),
      state_(std::make_unique<SettingsPanelState>(services_)),
      isMax_(isMax),
      space_(new QWidget(this)),
      column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(sidePadding, 0, sidePadding, bottomPadding);
  column_->setSpacing(0);
  column_->addWidget(space_);
  column_->addWidget(new AssetImage(std::string(AppImages::settingsLabel), this), 0, Qt::AlignLeft);
  // The rows go here (index 2).
  topSpace_ = topSpace;
  space_->setFixedHeight(topSpace);
  buildRows();
}

// The rows go before the state they show.
Settings::~Settings() {
  delete body_;
  body_ = nullptr;
}

void Settings::setModel(bool isMax, int topSpace) {
  topSpace_ = topSpace;
  space_->setFixedHeight(topSpace);
  if (isMax == isMax_) return;
  isMax_ = isMax;
  buildRows();
}

SettingsRow* Settings::row(SettingsRowId id) const {
  for (const auto& [rowId, widget] : rows_)
    if (rowId == id) return widget;
  return nullptr;
}

void Settings::buildRows() {
  delete body_;
  rows_.clear();
  body_ = new QWidget(this);
  auto* rows = new QVBoxLayout(body_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  const midi::DeviceType model = modelOf(isMax_);
  for (const SettingsRowSpec& spec : settingsRows(model)) {
    SettingsRow* row = buildRow(spec, body_);
    row->setFixedHeight(settingsRowHeight(model));
    rows->addStretch(1);
    rows->addWidget(row);
    rows_.emplace_back(spec.id, row);
  }
  rows->addStretch(1);
  column_->insertWidget(2, body_, 1);
}

SettingsRow* Settings::buildRow(const SettingsRowSpec& spec, QWidget* parent) {
  switch (spec.kind) {
    case SettingsRowKind::text: {
      const core::ValueStream<std::string> text = state_->text(spec.id);
      auto* row = new SettingsRowText(spec.labelImage, text.value(), parent);
      listen(row, text, "Showing " + spec.labelImage, [row](const std::string& shown) { row->setText(shown); });
      return row;
    }
    case SettingsRowKind::button:
      return new SettingsRowButton(spec.options.at(0).shown, spec.labelImage, [this, id = spec.id] { press(id); },
                                   parent);
    case SettingsRowKind::toggle:
    case SettingsRowKind::onOff:
    case SettingsRowKind::select:
      break;
  }
  return bindSettingsRow(spec, services_.rows, parent);
}

void Settings::press(SettingsRowId id) {
  switch (id) {
    case SettingsRowId::effectParameter:
      EffectParameterDialog::show(*this, services_.effects);
      break;
    case SettingsRowId::auxSendPoint:
      AuxSendPointDialog::show(*this, services_.auxSendPoints, services_.rows.initialization);
      break;
    case SettingsRowId::midiCcMapping:
      // The dialog keeps the mapping it opens with, for its Cancel.
      MidiCCMappingDialog::show(*this, services_.midiCcMapping, services_.rows.initialization);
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
    default:
      break;
  }
}

void Settings::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(appColor(AppColors::panel));
  painter.drawRoundedRect(QRectF(rect()), panelRadius, panelRadius);
}

}  // namespace ui
