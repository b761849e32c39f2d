/*
 * Connects the self-drawn controls to Qt's accessibility layer and looks up the words printed in
 * image assets. Once the factory is installed, Qt hands it an object, and a widget that is also an
 * AccessibleControl gets an interface answering with that control's role and value. The asset
 * texts are independent of this: they are read from a resource on the first lookup and kept in a
 * map.
 */
#include "ui/shared/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "ui/shared/assets/image_table.h"
#include "ui/shared/look.h"

namespace ui {

namespace {

// The interface of one AccessibleControl: Qt's for a widget, with the control's role and
// value.
class ControlInterface final : public QAccessibleWidget {
 public:
  // The role is read once, here, whereas the value is fetched at each query, so a role that
  // changed later would not be noticed.
  ControlInterface(QWidget* widget, const AccessibleControl& control)
      : QAccessibleWidget(widget, control.accessibleRole()), control_(control) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return control_.accessibleValue();
    return QAccessibleWidget::text(t);
  }

 private:
  // The same object as the widget, seen through its other base, so it is valid only as long as the
  // widget.
  const AccessibleControl& control_;
};

QAccessibleInterface* controlFactory(const QString&, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  // AccessibleControl is not a QObject, so only a dynamic_cast can cross over to it from the
  // object's other base.
  auto* control = dynamic_cast<AccessibleControl*>(object);
  if (control == nullptr) return nullptr;
  return new ControlInterface(static_cast<QWidget*>(object), *control);
}

// The text of every image of the assets table, by its path.
std::map<std::string, QString, std::less<>> readAssetTexts() {
  loadAssets();
  std::map<std::string, QString, std::less<>> texts;
  QFile file(QStringLiteral(":/assets/images.txt"));
  // The empty map is kept by assetText as well, so a failed read leaves every lookup empty for the
  // rest of the run.
  if (!file.open(QIODevice::ReadOnly)) return texts;
  const auto table = ui_assets::parseImageTable(file.readAll().toStdString());
  for (const auto& entry : table.images) {
    QString text;
    if (entry.kind == "selector") {
      // A selection outside the list, such as -1, leaves the text empty.
      if (entry.selected >= 0 && static_cast<std::size_t>(entry.selected) < entry.texts.size())
        text = QString::fromStdString(entry.texts[static_cast<std::size_t>(entry.selected)]);
    } else if (entry.kind == "logo") {
      for (const auto& part : entry.texts) {
        if (!text.isEmpty()) text += QLatin1Char(' ');
        text += QString::fromStdString(part);
      }
    } else if (entry.kind == "pad") {
      // A pad prints its number.
      text = QString::fromStdString(entry.texts.empty() ? std::string() : entry.texts.front());
    } else if (entry.kind != "icon" && entry.kind != "switch" && !entry.texts.empty()) {
      text = QString::fromStdString(entry.texts.front());
    }
    // The key has the form of the AppImages paths; for a repeated name emplace keeps the first
    // text.
    texts.emplace("assets/images/" + entry.name + ".png", text);
  }
  return texts;
}

}  // namespace

void installAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(controlFactory);
}

void notifyAccessibleValue(QWidget& widget, const QString& value) {
  // Spares building an event while no assistive tool is listening.
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent event(&widget, value);
  QAccessible::updateAccessibility(&event);
}

QString assetText(std::string_view assetPath) {
  static const auto texts = readAssetTexts();
  // The map's transparent comparison accepts the string_view directly, without a temporary string.
  const auto found = texts.find(assetPath);
  return found == texts.end() ? QString() : found->second;
}

}  // namespace ui
