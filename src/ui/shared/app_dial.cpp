#include "ui/shared/app_dial.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "constants/app_styles.h"
#include "ui/shared/key_step_model.h"
#include "ui/shared/keyboard_focus.h"
#include "ui/shared/look.h"

namespace ui {

namespace {
constexpr int areaHeight = 64;  // the dial's box, above the label
constexpr int topMargin = 8;
constexpr int controlWidth = 64;
constexpr int controlHeight = areaHeight - topMargin;
constexpr int labelGap = 2;
constexpr double ringWidth = 8.0;
constexpr int fieldHeight = 24;
constexpr double focusRingGap = 2.0;  // between the disc and the focus mark

// The centre of disc and ring: half the width, half the height and 4 below.
QPointF dialCentre(double w, double h) { return {w / 2.0, h / 2.0 + 4.0}; }
}  // namespace

// The painted dial and its text field; forwards drags and double clicks to the dial.
class DialControl final : public QWidget {
 public:
  explicit DialControl(AppDial* dial) : QWidget(dial), dial_(dial) {
    setFixedSize(controlWidth, controlHeight);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    using constants::AppColors;
    const double w = width();
    const double h = height();
    const QPointF centre = dialCentre(w, h);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(appColor(AppColors::dialDisc));
    const double disc = (h - 16.0) / 2.0;
    painter.drawEllipse(centre, disc, disc);
    // The focus mark: a thin green circle in the gap between the disc and the ring.
    if (showsFocus(*dial_->textField())) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(appColor(AppColors::accent), 1.5));
      painter.drawEllipse(centre, disc + focusRingGap, disc + focusRingGap);
      painter.setPen(Qt::NoPen);
    }

    // Qt counts angles anticlockwise in sixteenths of a degree; the ring runs clockwise.
    const QRectF ring(centre.x() - h / 2.0, centre.y() - h / 2.0, h, h);
    const int start = static_cast<int>(-dialStartDegrees * 16.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(appColor(AppColors::dialDisc), ringWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(ring, start, static_cast<int>(-dialSweepDegrees * 16.0));
    const auto& config = dial_->config();
    const double ratio = calcRatio(config.value, config.min, config.max);
    if (ratio > 0.0) {
      painter.setPen(QPen(appColor(AppColors::accent), ringWidth, Qt::SolidLine, Qt::FlatCap));
      painter.drawArc(ring, start, static_cast<int>(-ratio * dialSweepDegrees * 16.0));
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    lastY_ = event->position().y();
    // The dial's keys go to its field: a click on the dial gives it the focus.
    if (!dial_->textField()->hasFocus()) dial_->textField()->setFocus(Qt::MouseFocusReason);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const double y = event->position().y();
    const double dy = y - lastY_;
    lastY_ = y;
    if (dy != 0.0) dial_->dragBy(dy, event->modifiers().testFlag(Qt::ShiftModifier));
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) dial_->startEditing();
  }

 private:
  AppDial* dial_;
  double lastY_ = 0.0;
};

AppDial::AppDial(AppDialConfig config, QWidget* label, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), control_(new DialControl(this)), field_(new QLineEdit(control_)) {
  using constants::AppColors;
  auto* area = new QWidget(this);
  area->setFixedSize(controlWidth, areaHeight);
  control_->setParent(area);
  control_->move(0, topMargin);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(labelGap);
  layout->addWidget(area, 0, Qt::AlignHCenter);
  if (label != nullptr) layout->addWidget(label, 0, Qt::AlignHCenter);

  const QPointF centre = dialCentre(controlWidth, controlHeight);
  field_->setGeometry(0, static_cast<int>(centre.y()) - fieldHeight / 2, controlWidth, fieldHeight);
  field_->setFrame(false);
  field_->setAlignment(Qt::AlignCenter);
  field_->setFont(appFont(16, QFont::Medium));
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette palette = field_->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, appColor(AppColors::accent));
  palette.setColor(QPalette::Highlight, appColor(AppColors::accent));
  palette.setColor(QPalette::HighlightedText, appColor(AppColors::accentText));
  field_->setPalette(palette);
  field_->setAutoFillBackground(false);
  if (const auto* text = qobject_cast<QLabel*>(label)) field_->setAccessibleName(text->text());
  field_->installEventFilter(this);
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { onFieldEdited(text); });
  // Keyboard selection while showing the value is dropped as soon as it appears.
  connect(field_, &QLineEdit::selectionChanged, this, [this] {
    if (readOnly_ && field_->hasSelectedText()) field_->deselect();
  });
  showText();
  setReadOnly(true, false);
}

AppDial::~AppDial() {
  if (watchingPresses_) qApp->removeEventFilter(this);
}

QWidget* AppDial::dialControl() const { return control_; }

void AppDial::setConfig(AppDialConfig config) {
  config_ = std::move(config);
  showText();
  if (!readOnly_) field_->selectAll();
  control_->update();
}

void AppDial::showText() {
  fieldText_ = config_.text;
  field_->setText(QString::fromStdString(fieldText_));
}

void AppDial::dragBy(double dy, bool fine) {
  if (const auto next = drag_.update(dy, config_.value, config_.min, config_.max, fine)) report(*next);
}

// What a drag step and a key report, clamped by the caller.
void AppDial::report(int value) {
  if (!config_.onChanged) return;
  // A copy: the owner may replace the configuration, this callback with it, from inside.
  const auto onChanged = config_.onChanged;
  onChanged(value);
}

bool AppDial::onFieldKey(const QKeyEvent& key) {
  const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
  if (!readOnly_) {
    if (!enter && key.key() != Qt::Key_Escape) return false;
    // Enter submits what was typed; Escape abandons it as a click elsewhere does.
    QPointer<AppDial> alive(this);
    submit(enter ? field_->text().toStdString() : config_.text);
    if (alive) setReadOnly(true);
    return true;
  }
  if (enter || key.key() == Qt::Key_F2) {
    startEditing();
    return true;
  }
  std::optional<DialKey> step;
  switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
      step = DialKey::up;
      break;
    case Qt::Key_Down:
    case Qt::Key_Left:
      step = DialKey::down;
      break;
    case Qt::Key_PageUp:
      step = DialKey::pageUp;
      break;
    case Qt::Key_PageDown:
      step = DialKey::pageDown;
      break;
    case Qt::Key_Home:
      step = DialKey::home;
      break;
    case Qt::Key_End:
      step = DialKey::end;
      break;
    default:
      return false;
  }
  report(dialKeyValue(config_.value, config_.min, config_.max, *step));
  return true;
}

void AppDial::startEditing() {
  setReadOnly(false);
  field_->selectAll();
}

void AppDial::setReadOnly(bool readOnly, bool keepFocus) {
  readOnly_ = readOnly;
  field_->setReadOnly(readOnly);
  // Showing the value, the field lets the dial have the pointer: no selection, no menu.
  field_->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
  field_->setContextMenuPolicy(readOnly ? Qt::NoContextMenu : Qt::DefaultContextMenu);
  field_->setCursor(readOnly ? Qt::PointingHandCursor : Qt::IBeamCursor);
  if (readOnly) field_->deselect();
  if (keepFocus) field_->setFocus(Qt::OtherFocusReason);
}

void AppDial::submit(const std::string& text) {
  if (!config_.onSubmitted) return;
  const auto onSubmitted = config_.onSubmitted;  // the owner may replace it from inside
  onSubmitted(text);
}

void AppDial::onFieldEdited(const QString& text) {
  const std::string edited = text.toStdString();
  const std::string kept = applyInputRules(config_.inputRules, fieldText_, edited);
  fieldText_ = kept;
  if (kept == edited) return;
  const auto removed = text.size() - QString::fromStdString(kept).size();
  const auto cursor = static_cast<int>(field_->cursorPosition() - removed);
  field_->setText(QString::fromStdString(kept));
  field_->setCursorPosition(std::max(0, cursor));
}

void AppDial::onFieldFocusChanged(bool hasFocus) {
  if (hasFocus && !watchingPresses_) {
    qApp->installEventFilter(this);
    watchingPresses_ = true;
  } else if (!hasFocus && watchingPresses_) {
    qApp->removeEventFilter(this);
    watchingPresses_ = false;
  }
  // The focus went elsewhere while editing: show the value again, and leave the focus
  // where the user put it.
  if (!hasFocus && !readOnly_) setReadOnly(true, false);
}

void AppDial::onPressAnywhere(const QMouseEvent& press) {
  if (!field_->hasFocus()) return;
  const QRect fieldArea(field_->mapToGlobal(QPoint(0, 0)), field_->size());
  if (fieldArea.contains(press.globalPosition().toPoint())) return;
  QPointer<AppDial> alive(this);
  const std::string current = config_.text;
  submit(current);
  if (alive) setReadOnly(true);
}

bool AppDial::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    onFieldFocusChanged(event->type() == QEvent::FocusIn);
    control_->update();
  }
  if (watched == field_ && event->type() == QEvent::KeyPress && onFieldKey(*static_cast<QKeyEvent*>(event)))
    return true;
  // Every press reaches a window before any widget, and before it moves the keyboard focus:
  // watching windows sees each press once, also the one that gives another field the
  // focus. The second press of a double click arrives as a double click event.
  const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
  if (press && watched->isWindowType()) onPressAnywhere(*static_cast<QMouseEvent*>(event));
  return QWidget::eventFilter(watched, event);
}

}  // namespace ui
