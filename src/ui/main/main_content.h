#pragma once

#include <QWidget>
#include <string>

class QLabel;

namespace ui {

struct MainView;

// One of the body's two panels while it is not built yet: the panel's surface with its
// title, a line that says so, and (for the sound pad panel) the footer with the device's
// firmware version. The settings panel and the sound pad panel take their place in the
// next step of the main screen; each keeps the top space and the footer given here.
class PanelPlaceholder : public QWidget {
 public:
  PanelPlaceholder(std::string titleImage, const QString& note, QWidget* parent = nullptr);

  void setTopSpace(int topSpace);
  // Shown at the lower right; empty: nothing.
  void setFooterText(const std::string& text);
  QLabel* footer() const { return footer_; }
  int topSpace() const { return topSpace_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* space_;
  QLabel* footer_;
  int topSpace_ = 0;
};

// The body: the settings panel in a column 502 wide at the left, the sound pad panel
// filling the rest. Both are shown at all times; before the device is initialized they
// are dimmed by the backdrop around the body.
class MainContent : public QWidget {
 public:
  static constexpr int settingsWidth = 502;

  explicit MainContent(QWidget* parent = nullptr);

  void present(const MainView& view);
  PanelPlaceholder* settings() const { return settings_; }
  PanelPlaceholder* soundPad() const { return soundPad_; }

 private:
  PanelPlaceholder* settings_;
  PanelPlaceholder* soundPad_;
};

}  // namespace ui
