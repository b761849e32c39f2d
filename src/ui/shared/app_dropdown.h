#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/stream.h"
#include "ui/shared/accessibility.h"
#include "ui/shared/app_dropdown_model.h"
#include "ui/shared/widget_subscription.h"

namespace ui {

class DropdownBase;
class DropdownMenu;

// Opens and closes the menu of the drop-down it is given to. It may outlive the
// drop-down, and then does nothing.
class DropdownMenuController {
 public:
  void open();
  void close();
  bool isOpen() const;

 private:
  friend class DropdownBase;
  QPointer<DropdownBase> anchor_;
};

// Builds one element of a menu that replaces the generated rows (a hint, for example);
// called each time the menu opens.
using MenuChildFactory = std::function<QWidget*()>;

// A row of a menu that does something rather than choose a value ("Add a file…"); shown
// below the entries (or the owner's elements), after a thin line.
struct MenuAction {
  std::string label;
  std::function<void()> onChosen;
};

struct AppDropdownOptions {
  std::optional<int> width;      // the face's width; 108 when none
  std::optional<int> menuWidth;  // the rows' width; the face's width when none
  Qt::Alignment alignment = Qt::AlignCenter;  // of the labels in the rows
  std::vector<MenuChildFactory> menuChildren;  // replace the rows when not empty
  std::string hint;                            // shown when no entry matches the value
  std::vector<MenuAction> actions;             // below the rows
};

// What every drop-down shares, whatever its value type: the face (a light grey key
// showing the chosen entry's label, cut with an ellipsis, or the hint), and the menu that
// a click on the face opens under it (or closes when it is open).
//
// Tab reaches it and a click gives it the focus. Up and Down choose the entry before
// or after the chosen one, Home and End the first and the last, as choosing that row of
// the menu does (nothing at an end, or without entries); Space, F4 and Alt+Down open the
// menu. Assistive tools see a combo box whose value is the face's text.
class DropdownBase : public QWidget, public AccessibleControl {
 public:
  static constexpr int defaultWidth = 108;
  static constexpr int faceHeight = 28;
  static constexpr int rowHeight = 28;

  ~DropdownBase() override;

  void openMenu();
  void closeMenu();
  bool isMenuOpen() const;
  // The open menu's pop-up window, null when closed.
  QWidget* menu() const;
  // The generated rows the open menu shows and the one it marks as chosen (0 and none
  // when closed).
  std::size_t menuRowCount() const;
  // The open menu's row of action `index` (AppDropdownOptions::actions), null when
  // there is none or the menu is closed.
  QWidget* menuActionRow(std::size_t index) const;
  std::optional<std::size_t> menuCheckedRow() const;
  // The text on the face as drawn (with its ellipsis when cut). A cut text is the
  // face's tooltip, whole.
  QString shownFaceText() const;
  // Lets the face grow with the room its layout gives it, from its width up to
  // `maxWidth` (a long file name then needs no cut); the menu is at least as wide.
  void growUpTo(int maxWidth);
  // Elements that replace the generated rows from now on (none: the rows again). An
  // open menu shows them at once, as it does new entries or a new value.
  void setMenuChildren(std::vector<MenuChildFactory> menuChildren);
  // The labels of the generated rows and the row marked as chosen.
  const std::vector<std::string>& rowLabels() const { return labels_; }
  std::optional<std::size_t> checkedRow() const { return checked_; }

  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::ComboBox; }
  QString accessibleValue() const override { return QString::fromStdString(face_); }

 protected:
  DropdownBase(DropdownMenuController& controller, AppDropdownOptions options, QWidget* parent);

  void setEntries(std::vector<std::string> labels, std::optional<std::size_t> checked, std::string face);
  // The user chose row `index` (the menu is closed already).
  virtual void choose(std::size_t index) = 0;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class DropdownMenu;
  QRect textArea() const;
  void showWholeTextIfCut();
  void rowChosen(std::size_t index);
  void refillOpenMenu();

  AppDropdownOptions options_;
  std::vector<std::string> labels_;
  std::optional<std::size_t> checked_;
  std::string face_;
  QPointer<DropdownMenu> menu_;
};

// A drop-down selector of values of T. Choosing a row calls onSelected with its value,
// also when it is the value already chosen; the drop-down does not change its value
// itself, its owner sets the new one once it is stored.
template <class T>
class AppDropdown : public DropdownBase {
 public:
  AppDropdown(DropdownMenuController& controller, std::optional<T> value, std::vector<AppDropdownMenuItem<T>> items,
              std::function<void(const T&)> onSelected, AppDropdownOptions options = {}, QWidget* parent = nullptr)
      : DropdownBase(controller, options, parent),
        value_(std::move(value)),
        items_(std::move(items)),
        onSelected_(std::move(onSelected)),
        hint_(std::move(options.hint)) {
    refresh();
  }

  void setValue(std::optional<T> value) {
    value_ = std::move(value);
    refresh();
  }
  void setItems(std::vector<AppDropdownMenuItem<T>> items) {
    items_ = std::move(items);
    refresh();
  }
  const std::optional<T>& value() const { return value_; }

 protected:
  void choose(std::size_t index) override {
    if (index >= items_.size() || !onSelected_) return;
    const T chosen = items_[index].value;
    onSelected_(chosen);
  }

 private:
  void refresh() {
    std::vector<std::string> labels;
    labels.reserve(items_.size());
    for (const auto& item : items_) labels.push_back(item.label);
    setEntries(std::move(labels), matchingEntry(items_, value_), faceText(items_, value_, hint_));
  }

  std::optional<T> value_;
  std::vector<AppDropdownMenuItem<T>> items_;
  std::function<void(const T&)> onSelected_;
  std::string hint_;
};

namespace detail {
// Comes before the drop-down among the bases, so its controller exists when the
// drop-down is built.
struct OwnMenuController {
  DropdownMenuController controller;
};
}  // namespace detail

// A drop-down with its own menu controller that closes its menu whenever `isInitialized`
// delivers a value other than true (also the first value, delivered when it starts
// listening): an open menu goes away as soon as the device stops being initialized. It
// listens for as long as it lives.
template <class T>
class AppAutoCloseDropdown : private detail::OwnMenuController, public AppDropdown<T> {
 public:
  AppAutoCloseDropdown(core::Stream<bool> isInitialized, std::optional<T> value,
                       std::vector<AppDropdownMenuItem<T>> items, std::function<void(const T&)> onSelected,
                       AppDropdownOptions options = {}, QWidget* parent = nullptr)
      : AppDropdown<T>(controller, std::move(value), std::move(items), std::move(onSelected), std::move(options),
                       parent) {
    listen(this, isInitialized, "Closing a menu when the device goes", [this](bool initialized) {
      if (!initialized) controller.close();
    });
  }
};

}  // namespace ui
