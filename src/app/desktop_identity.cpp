/*
 * Sets the application-wide name, version, desktop file name and icon through Qt's static setters,
 * converting the product's UTF-8 strings to QString with their explicit length.
 */
#include "app/desktop_identity.h"

#include <QApplication>

#include <string_view>

#include "product/product.h"
#include "ui/shared/look.h"

namespace app {

namespace {

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace

void setDesktopIdentity() {
  QApplication::setApplicationName(QStringLiteral("Mirel Editor"));
  QApplication::setApplicationVersion(text(product::version()));
  QGuiApplication::setDesktopFileName(text(product::appId()));
  QApplication::setWindowIcon(ui::appIcon());
}

}  // namespace app
