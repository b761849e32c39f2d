#include "ui/effect_parameter/effect_parameter_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "constants/app_images.h"
#include "constants/app_styles.h"
#include "ui/shared/app_dial.h"
#include "ui/shared/app_image_button.h"
#include "ui/shared/dialog/dialog_stack.h"
#include "ui/shared/look.h"
#include "ui/shared/text_label.h"
#include "ui/shared/widget_subscription.h"

namespace ui {

using constants::AppColors;
using constants::AppImages;

namespace {

constexpr int columnGap = 16;
constexpr int panelGap = 8;
constexpr int headerHeight = 28;
constexpr double cornerRadius = 4.0;

// One effect's panel: its name centred in a header bar, its two dials side by side
// under it, each centred in half the width.
class EffectPanel final : public QWidget {
 public:
  EffectPanel(const EffectType& type, std::array<QWidget*, 2> dials, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* name = textLabel(14, AppColors::value, QFont::DemiBold, this, type.typeName);
    name->setAlignment(Qt::AlignCenter);
    name->setFixedHeight(headerHeight);
    column->addWidget(name);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (QWidget* dial : dials) row->addWidget(dial, 1, Qt::AlignCenter);
    column->addLayout(row, 1);
  }

 protected:
  // A raised panel, so the dials' dark discs and tracks stand out from it, under a
  // header bar that is lighter still.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(appColor(AppColors::separator), 1.0));
    painter.setBrush(appColor(AppColors::gridShadeLight));
    painter.drawRoundedRect(body, cornerRadius, cornerRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(appColor(AppColors::separator));
    painter.setClipRect(QRectF(0, 0, width(), headerHeight));
    painter.drawRoundedRect(body, cornerRadius, cornerRadius);
  }
};

}  // namespace

EffectParameterDialog::EffectParameterDialog(providers::EfxParamService& params,
                                             providers::EditHistoryService& history, QWidget* parent)
    : AppContentDialog(new QWidget, std::string(AppImages::effectParameterEditLabel),
                       {contentDialogButton(AppImages::okButtonOff, [this] { DialogStack::closeOwn(this); }, DialogKey::accept)},
                       dialogHeight, {}, parent),
      state_(std::make_unique<EffectParameterDialogState>(params, history)),
      ok_(buttonRow()->findChild<AppImageButton*>()) {
  auto* columns = new QHBoxLayout(content());
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(columnGap);
  std::array<QVBoxLayout*, 2> panels{};
  for (auto& column : panels) {
    column = new QVBoxLayout;
    column->setSpacing(panelGap);
    columns->addLayout(column, 1);
  }
  const auto& types = effectTypes();
  for (std::size_t effect = 0; effect < types.size(); ++effect) {
    std::array<QWidget*, 2> pair{};
    for (std::size_t param = 0; param < pair.size(); ++param) {
      const int position = effectPosition(effect, param);
      auto* label = textLabel(14, AppColors::value, QFont::Normal, nullptr, types[effect].params[param].name);
      auto* dial = dials_[static_cast<std::size_t>(position)] = new AppDial(AppDialConfig{}, label);
      // Named by its label ("DECAY"); which effect it belongs to is told after.
      dial->textField()->setAccessibleDescription(QString::fromStdString(types[effect].typeName));
      // The range and unit under the name, so a typed value can be put right.
      const std::string range = effectDial(state_->values().value(), position).rangeText;
      auto* rangeLabel = textLabel(11, AppColors::label, QFont::Normal, nullptr, range);
      rangeLabel->setAlignment(Qt::AlignCenter);
      ranges_[static_cast<std::size_t>(position)] = rangeLabel;
      auto* cell = new QWidget;
      auto* stack = new QVBoxLayout(cell);
      stack->setContentsMargins(0, 0, 0, 0);
      stack->setSpacing(0);
      stack->addWidget(dial, 0, Qt::AlignHCenter);
      stack->addWidget(rangeLabel, 0, Qt::AlignHCenter);
      pair[param] = cell;
    }
    panels[effect < leftColumnEffects ? 0 : 1]->addWidget(new EffectPanel(types[effect], pair, content()), 1);
  }
  // The right column's empty slot keeps its panels as high as those at the left (a
  // widget, not a stretch: the gap above it counts as above a panel).
  const std::size_t rightEffects = types.size() - leftColumnEffects;
  for (std::size_t filler = rightEffects; filler < leftColumnEffects; ++filler)
    panels[1]->addWidget(new QWidget(content()), 1);

  // What a typed value out of range became, beside OK.
  notice_ = textLabel(12, AppColors::value, QFont::Normal, buttonRow());
  notice_->setAccessibleName("What the last typed value became");
  if (auto* row = qobject_cast<QHBoxLayout*>(buttonRow()->layout())) row->insertWidget(0, notice_, 0, Qt::AlignBottom);
  listen(this, state_->notice(), "Listening to the effect parameters",
         [this](const std::string& text) { notice_->setText(QString::fromStdString(text)); });

  present(state_->values().value());
  listen(this, state_->values(), "Listening to the effect parameters", [this](const providers::EfxParams& values) { present(values); });
}

// The state goes first: nothing it follows reaches the dials while they go.
EffectParameterDialog::~EffectParameterDialog() { state_.reset(); }

QPointer<EffectParameterDialog> EffectParameterDialog::show(QWidget& context, providers::EfxParamService& params,
                                                            providers::EditHistoryService& history) {
  return DialogStack::open<EffectParameterDialog>(context, "the effect parameter dialog", params, history);
}

// Every dial shows its value again, also while the user is typing in it when the value
// changed: the value the device has wins. A dial whose value stays keeps what is being
// typed into it.
void EffectParameterDialog::present(const providers::EfxParams& values) {
  for (std::size_t i = 0; i < dials_.size(); ++i) {
    const int position = static_cast<int>(i);
    const EffectDial shown = effectDial(values, position);
    if (dials_[i]->isEditing() && dials_[i]->config().value == shown.value) continue;
    AppDialConfig config;
    config.value = shown.value;
    config.min = shown.min;
    config.max = shown.max;
    config.text = shown.text;
    config.inputRules = {digitsOnly(), maxLength(shown.maxDigits)};
    config.onChanged = [this, position](int value) { state_->change(position, value); };
    config.onSubmitted = [this, position](const std::string& text) { state_->submit(position, text); };
    dials_[i]->setConfig(std::move(config));
  }
}

}  // namespace ui
