#pragma once

#include <QAccessible>
#include <QString>
#include <string_view>

class QWidget;

namespace ui {

// What assistive tools (screen readers) learn about the editor's own controls. The
// controls draw themselves, so Qt cannot tell on its own what they are: a control that
// is more than a plain widget says its role and its value through this interface, and
// installAccessibility() makes Qt ask it. Names are the widgets' accessible names:
// every control is named by the label printed beside it. UI thread only.
class AccessibleControl {
 public:
  virtual ~AccessibleControl() = default;
  virtual QAccessible::Role accessibleRole() const = 0;
  // What the control shows now (the chosen option, the text); empty when it has none.
  virtual QString accessibleValue() const { return {}; }
};

// Makes Qt build the accessibility interfaces of AccessibleControl widgets from what they
// say (once per application; installLook() calls it).
void installAccessibility();

// Tells listening assistive tools that what `widget` shows has changed.
void notifyAccessibleValue(QWidget& widget, const QString& value);

// The text printed in the image asset at `assetPath` (a label, a title, a button's
// caption, a word mark; a selector's chosen option), as the assets table gives it; empty
// for a drawn picture without text (an icon, the switch) or an unknown path.
QString assetText(std::string_view assetPath);

}  // namespace ui
