#pragma once

#include <QAbstractButton>
#include <functional>
#include <optional>
#include <string>

namespace ui {

struct AppImageButtonOptions {
  std::string activeImage;    // shown while active; empty: none
  std::optional<int> width;   // none: the image's own width
  std::optional<int> height;  // none: the image's own height
  bool isActive = false;
  bool isDisabled = false;
  std::function<void()> onTap;
};

// A push button drawn by an image asset, with corners of 6. Shows `activeImage` while
// active (when given), else `image`. Disabled, it is drawn at half opacity and ignores
// clicks; enabled, a click calls onTap and a press lightens it. Tab reaches it and a
// click gives it the focus, and Space or Enter presses it as a click does. Its
// accessible name is the caption printed in the image shown, until its owner names it.
class AppImageButton : public QAbstractButton {
 public:
  explicit AppImageButton(std::string image, AppImageButtonOptions options = {}, QWidget* parent = nullptr);

  void setIsActive(bool isActive);
  void setIsDisabled(bool isDisabled);
  bool isActive() const { return options_.isActive; }
  bool isDisabled() const { return options_.isDisabled; }
  void setOnTap(std::function<void()> onTap) { options_.onTap = std::move(onTap); }
  // The asset drawn now.
  const std::string& shownImage() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string image_;
  AppImageButtonOptions options_;
};

}  // namespace ui
