#pragma once

#include <QFont>
#include <QLabel>
#include <cstdint>
#include <string>

namespace ui {

// A label of plain text (never rich text: device names and file names show as they
// are) in the editor's font at a pixel size, colour and weight.
QLabel* textLabel(int pixelSize, std::uint32_t argb, QFont::Weight weight = QFont::Normal, QWidget* parent = nullptr,
                  const std::string& text = {});

// One line of plain text that takes the width its layout gives it, down to none, and
// cuts itself with an ellipsis where it does not fit; the whole text is its tooltip and
// its accessible name.
class ElidedTextLabel : public QLabel {
 public:
  ElidedTextLabel(int pixelSize, std::uint32_t argb, QWidget* parent = nullptr);

  void setWholeText(const QString& text);
  const QString& wholeText() const { return whole_; }
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();
  QString whole_;
};

}  // namespace ui
