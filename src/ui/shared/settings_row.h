#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/stream.h"
#include "ui/shared/accessibility.h"
#include "ui/shared/app_dropdown.h"

namespace ui {

class AppImageButton;
class AppImageToggleButton;
class AppSwitch;
class AssetImage;

// One row of the settings panel: the label picture on the left and the row's control on
// the right, both on the row's bottom edge, and a grey line across the full width under
// them. The row sits at the bottom of the height its owner gives it. The control is
// named by the label's text for assistive tools (a button's own caption becomes its
// description).
class SettingsRow : public QWidget {
 public:
  SettingsRow(std::string labelImage, QWidget* control, QWidget* parent = nullptr);

  AssetImage* label() const { return label_; }
  QWidget* control() const { return control_; }

 private:
  AssetImage* label_;
  QWidget* control_;
};

// A line of white text in fixed character cells (see characterCellWidth), so digits do
// not shift when the value changes: a clock, a capacity. Assistive tools read it as
// static text whose value is the text.
class CharacterCellText : public QWidget, public AccessibleControl {
 public:
  explicit CharacterCellText(std::string text, QWidget* parent = nullptr);

  void setText(std::string text);
  const std::string& text() const { return text_; }
  // Each character's cell, left to right, in the widget's coordinates.
  std::vector<QRect> cells() const;
  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleValue() const override { return QString::fromStdString(text_); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string text_;
  std::u32string characters_;
};

class SettingsRowText : public SettingsRow {
 public:
  SettingsRowText(std::string labelImage, std::string text, QWidget* parent = nullptr);
  void setText(std::string text);
  CharacterCellText* textCells() const { return text_; }

 private:
  explicit SettingsRowText(std::string labelImage, CharacterCellText* text, QWidget* parent);
  CharacterCellText* text_;
};

// A selection from a drop-down that closes its menu when the device stops being
// initialized.
template <class T>
class SettingsRowSelect : public SettingsRow {
 public:
  SettingsRowSelect(std::vector<AppDropdownMenuItem<T>> items, std::string labelImage,
                    std::function<void(const T&)> onSelected, std::optional<T> value,
                    core::Stream<bool> isInitialized, std::optional<int> width = std::nullopt,
                    QWidget* parent = nullptr)
      : SettingsRow(std::move(labelImage),
                    new AppAutoCloseDropdown<T>(std::move(isInitialized), std::move(value), std::move(items),
                                                std::move(onSelected), optionsOfWidth(width)),
                    parent) {}

  AppAutoCloseDropdown<T>* dropdown() const { return static_cast<AppAutoCloseDropdown<T>*>(control()); }

 private:
  static AppDropdownOptions optionsOfWidth(std::optional<int> width) {
    AppDropdownOptions options;
    options.width = width;
    return options;
  }
};

// A choice among a few options, drawn by a segmented selector 290 wide.
class SettingsRowToggleButton : public SettingsRow {
 public:
  static constexpr int selectorWidth = 290;

  SettingsRowToggleButton(std::vector<std::string> images, std::string labelImage, std::function<void(int)> onChanged,
                          int selectedIndex, QWidget* parent = nullptr);
  AppImageToggleButton* toggle() const;
};

// An on/off row with the switch its owner built.
class SettingsRowSwitch : public SettingsRow {
 public:
  SettingsRowSwitch(std::string labelImage, AppSwitch* control, QWidget* parent = nullptr);
  AppSwitch* appSwitch() const;
};

// A row with a push button 64 x 33 that calls onTap.
class SettingsRowButton : public SettingsRow {
 public:
  static constexpr int buttonWidth = 64;
  static constexpr int buttonHeight = 33;

  SettingsRowButton(std::string buttonImage, std::string labelImage, std::function<void()> onTap,
                    QWidget* parent = nullptr);
  AppImageButton* button() const;
};

}  // namespace ui
