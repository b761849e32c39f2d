#pragma once

#include <QWidget>

#include "providers/device/parameter/sd_card_test_service.h"

class QLabel;

namespace ui {

// An SD card test's progress, 300 wide, top to bottom: a bar 16 high in a white frame,
// filled in blue from the left by the percentage done; the write load ("Average: 12%"
// at the left, "Max: 57%" at the right) when the device reported both; and a line of
// text under it (the running test's animation or the result). UI thread only.
class ProgressIndicator : public QWidget {
 public:
  static constexpr int barHeight = 16;
  static constexpr int gap = 5;

  explicit ProgressIndicator(QWidget* parent = nullptr);

  void setProgress(const providers::SdCardTestProgress& progress);
  void setText(const std::string& text);

  // How many pixels of the bar are filled.
  int fillWidth() const { return fillWidth_; }
  // The write load row; hidden unless the device reported both values.
  QWidget* loadRow() const { return loadRow_; }
  QLabel* averageText() const { return average_; }
  QLabel* maxText() const { return max_; }
  QLabel* text() const { return text_; }

 private:
  class Bar;

  Bar* bar_;
  QWidget* loadRow_;
  QLabel* average_;
  QLabel* max_;
  QLabel* text_;
  int fillWidth_ = 0;
};

}  // namespace ui
