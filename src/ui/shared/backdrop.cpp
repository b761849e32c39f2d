#include "ui/shared/backdrop.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace ui {

namespace {

// Lies over the content while it is blocked and takes every pointer event for itself.
class InputShield final : public QWidget {
 public:
  explicit InputShield(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
  }

 protected:
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        e->accept();
        return true;
      default:
        return QWidget::event(e);
    }
  }
};

}  // namespace

Backdrop::Backdrop(bool isBlocked, QWidget* content, QWidget* parent)
    : QWidget(parent),
      content_(content),
      shield_(new InputShield(this)),
      effect_(new QGraphicsOpacityEffect(content)),
      fade_(new QVariantAnimation(this)),
      isBlocked_(isBlocked) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);
  effect_->setOpacity(isBlocked ? dimmedOpacity : 1.0);
  // An effect draws through an offscreen copy; only dim content pays for it.
  effect_->setEnabled(isBlocked);
  content_->setGraphicsEffect(effect_);
  fade_->setDuration(transitionMs);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    effect_->setOpacity(value.toDouble());
  });
  connect(fade_, &QVariantAnimation::finished, this, [this] { effect_->setEnabled(isBlocked_); });
  shield_->setVisible(isBlocked);
  shield_->raise();
}

void Backdrop::setBlocked(bool isBlocked) {
  if (isBlocked == isBlocked_) return;
  isBlocked_ = isBlocked;
  shield_->setVisible(isBlocked);
  shield_->raise();
  fade_->stop();
  effect_->setEnabled(true);
  fade_->setStartValue(effect_->opacity());
  fade_->setEndValue(isBlocked ? dimmedOpacity : 1.0);
  fade_->start();
}

double Backdrop::contentOpacity() const { return effect_->isEnabled() ? effect_->opacity() : 1.0; }

void Backdrop::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  shield_->setGeometry(rect());
}

}  // namespace ui

