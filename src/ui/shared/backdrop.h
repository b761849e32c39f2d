#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace ui {

// Wraps the main content: while blocked the content is dimmed to half opacity and every
// pointer input to it (clicks, wheel, hover) is swallowed; unblocked it is opaque and
// live. The opacity moves over 50 ms; input is blocked or let through at once.
class Backdrop : public QWidget {
 public:
  static constexpr double dimmedOpacity = 0.5;
  static constexpr int transitionMs = 50;

  Backdrop(bool isBlocked, QWidget* content, QWidget* parent = nullptr);

  void setBlocked(bool isBlocked);
  bool isBlocked() const { return isBlocked_; }
  QWidget* content() const { return content_; }
  // The content's opacity as drawn now (moves during the transition).
  double contentOpacity() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* content_;
  QWidget* shield_;
  QGraphicsOpacityEffect* effect_;
  QVariantAnimation* fade_;
  bool isBlocked_;
};

}  // namespace ui
