#pragma once

#include <QWidget>

#include "ui/shared/app_dial_model.h"

class QKeyEvent;
class QLineEdit;
class QMouseEvent;

namespace ui {

class DialControl;

// A dial for an integer value: a disc in a 270-degree ring whose green arc shows where the
// value lies between min and max, the value's text in its centre, and the owner's label
// under it. Dragging up or down reports new values through onChanged; a double click
// edits the text, which Enter submits as typed and a click anywhere else abandons
// (submitting the current value's text). The dial never changes its value itself: it
// shows the owner's next configuration.
//
// Keyboard focus: after an edit the field keeps the focus while showing the value, so
// every later click elsewhere submits the current text again until another widget takes
// the focus.
//
// Keys, on the field (Tab reaches it): while showing the value, Up and Right report the
// value plus one, Down and Left minus one, Page Up and Page Down a tenth of the range,
// Home and End the ends, each through onChanged as a drag step does (clamped); Enter or
// F2 starts editing, as a double click does. While editing, Enter submits the typed text
// and Escape abandons it (submitting the current value's text, as a click elsewhere
// does). Its accessible name is the label's text when the label is a QLabel.
class AppDial : public QWidget {
 public:
  AppDial(AppDialConfig config, QWidget* label, QWidget* parent = nullptr);
  ~AppDial() override;

  // A rebuild by the owner: the new configuration, and the field shows its text again
  // (also while the user is typing).
  void setConfig(AppDialConfig config);
  const AppDialConfig& config() const { return config_; }

  // True while the text is being edited.
  bool isEditing() const { return !readOnly_; }
  QLineEdit* textField() const { return field_; }
  // The control under the text: drags and double clicks land here.
  QWidget* dialControl() const;
  double dragAccumulator() const { return drag_.accumulator(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class DialControl;
  void showText();
  void dragBy(double dy, bool fine);
  void report(int value);
  // A key pressed on the field; true when the dial used it.
  bool onFieldKey(const QKeyEvent& key);
  void startEditing();
  void setReadOnly(bool readOnly, bool keepFocus = true);
  void submit(const std::string& text);
  void onFieldEdited(const QString& text);
  void onFieldFocusChanged(bool hasFocus);
  void onPressAnywhere(const QMouseEvent& press);

  AppDialConfig config_;
  DialDrag drag_;
  DialControl* control_;
  QLineEdit* field_;
  bool readOnly_ = true;
  bool watchingPresses_ = false;
  std::string fieldText_;  // the field's text before the user's next edit

};

}  // namespace ui
