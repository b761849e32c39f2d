#pragma once

#include <QWidget>
#include <string>

class QLabel;

namespace ui {

// The parts the editing dialogs build their two-column grids from: a title bar over both
// columns and the rows that name a parameter and a channel beside a drop-down.
struct DialogGrid {
  static constexpr int columnGap = 24;      // between the two columns
  static constexpr int headerHeight = 28;
  static constexpr int channelWidth = 64;   // the box of the channel's name
  static constexpr int controlWidth = 132;  // every row's drop-down
  static constexpr int rowPadding = 8;      // at both ends of a row and of a header half
};

// A bar 28 high over the grid's two columns: each half shows `leftImage` at its left and
// `rightImage` at its right, the halves as wide as the columns under them.
class DialogGridHeader : public QWidget {
 public:
  DialogGridHeader(const std::string& leftImage, const std::string& rightImage, QWidget* parent = nullptr);
};

// One row of a grid column, left to right: the parameter's name taking the free width,
// the channel's name left aligned in a box 64 wide, and `control` (a drop-down 132
// wide). Both texts are size 14; either may be empty. The control is named for assistive
// tools by the channel (or, without one, by the parameter).
class DialogGridRow : public QWidget {
 public:
  DialogGridRow(const std::string& paramName, const std::string& channel, QWidget* control, QWidget* parent = nullptr);

  QLabel* paramName() const { return paramName_; }
  QLabel* channel() const { return channel_; }
  QWidget* control() const { return control_; }
  // The parameter of the group the row belongs to, which the group prints only on its
  // first row: assistive tools tell it with the channel.
  void setGroupName(const std::string& name);

 private:
  QLabel* paramName_;
  QLabel* channel_;
  QWidget* control_;
};

}  // namespace ui
