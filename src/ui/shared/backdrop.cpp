#include "ui/shared/backdrop.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/shared/input_shield.h"

namespace ui {

Backdrop::Backdrop(bool isBlocked, QWidget* content, QWidget* parent)
    : QWidget(parent),
      content_(content),
      shield_(new InputShield(this)),
      effect_(new QGraphicsOpacityEffect(content)),
      isBlocked_(isBlocked) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);
  effect_->setOpacity(isBlocked ? dimmedOpacity : 1.0);
  // An effect draws through an offscreen copy; only dim content pays for it.
  effect_->setEnabled(isBlocked);
  content_->setGraphicsEffect(effect_);
  content_->setEnabled(!isBlocked);
  shield_->setVisible(isBlocked);
  shield_->raise();
}

void Backdrop::setBlocked(bool isBlocked) {
  if (isBlocked == isBlocked_) return;
  isBlocked_ = isBlocked;
  // Disabled, the content takes no keys either: Tab passes it by, and a control that
  // had the focus gives it up.
  content_->setEnabled(!isBlocked);
  shield_->setVisible(isBlocked);
  shield_->raise();
  fadeFrom_ = contentOpacity();
  fadeStart_ = core::scheduler().now();
  effect_->setEnabled(true);
  fadeStep();
}

void Backdrop::fadeStep() {
  const double target = isBlocked_ ? dimmedOpacity : 1.0;
  const double done =
      std::min(1.0, static_cast<double>((core::scheduler().now() - fadeStart_).count()) / static_cast<double>(transition.count()));
  effect_->setOpacity(fadeFrom_ + (target - fadeFrom_) * done);
  if (done < 1.0) {
    nextFrame_ = core::scheduler().schedule(frame, [this] { fadeStep(); });
  } else {
    nextFrame_.cancel();
    effect_->setEnabled(isBlocked_);
  }
}

double Backdrop::contentOpacity() const { return effect_->isEnabled() ? effect_->opacity() : 1.0; }

void Backdrop::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  shield_->setGeometry(rect());
}

}  // namespace ui

