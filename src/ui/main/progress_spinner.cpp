/*
 * Draws a ring with a brighter arc on it and moves the arc by a timer that each step sets anew.
 */
#include "ui/main/progress_spinner.h"

#include <QPainter>

#include "constants/app_styles.h"
#include "ui/shared/look.h"

namespace ui {

namespace {
constexpr double strokeWidth = 4.0;
constexpr int arcSpanDegrees = 100;
}  // namespace

ProgressSpinner::ProgressSpinner(QWidget* parent) : QWidget(parent) {
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  next_ = core::scheduler().schedule(frame, [this] { step(); });
}

void ProgressSpinner::step() {
  // Adding 360 keeps the angle in 0 to 359: a frame is 14 degrees, so 0 becomes 346.
  angle_ = (angle_ - degreesPerFrame + 360) % 360;  // clockwise
  update();
  next_ = core::scheduler().schedule(frame, [this] { step(); });
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen paints half its width outside the line; the inset leaves a 42 by 42 ring whose stroke
  // isn't cut off.
  const QRectF ring = QRectF(rect()).adjusted(strokeWidth, strokeWidth, -strokeWidth, -strokeWidth);
  QPen track(appColor(constants::AppColors::separator), strokeWidth);
  painter.setPen(track);
  painter.drawEllipse(ring);
  QPen arc(appColor(constants::AppColors::label), strokeWidth, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(arc);
  // Qt counts sixteenths of a degree, anticlockwise from three o'clock.
  painter.drawArc(ring, angle_ * 16, -arcSpanDegrees * 16);
}

}  // namespace ui
