/*
 * Sets up the application's fonts, colours and widget style, and hands out its pictures and style
 * sheets. loadAssets() registers the compiled-in resources and fonts a single time; the functions
 * that need a font or a picture call it themselves, so they also work before installLook(). The
 * family name found while loading is shared through family(), from which appFont() builds its
 * fonts. A QApplication must exist first, as the font database and pixmaps depend on it.
 */
#include "ui/shared/look.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>
#include <QPixmapCache>
#include <QStringList>

#include "constants/app_styles.h"
#include "core/log.h"
#include "ui/shared/accessibility.h"
#include "ui/shared/keyboard_focus.h"

// The resources are compiled into a static library; naming their initialiser here keeps
// the linker from dropping them. It must be called from the global namespace.
static void initMirelAssets() {
  Q_INIT_RESOURCE(mirel_assets);
  Q_INIT_RESOURCE(mirel_app_icon);
}

namespace ui {

namespace {

// A static inside a function is built on first use, so no QString is constructed during the
// program's static initialisation. The name is empty until a font has loaded.
QString& family() {
  static QString name;
  return name;
}

}  // namespace

void loadAssets() {
  static bool loaded = false;
  if (loaded) return;
  // Set before the work, so a font that fails is logged once and not tried again on later calls.
  loaded = true;
  // The ":/" paths below resolve only once the resources are registered.
  initMirelAssets();
  for (const char* file : {":/assets/fonts/RobotoCondensed-Regular.ttf", ":/assets/fonts/RobotoCondensed-Medium.ttf",
                           ":/assets/fonts/RobotoCondensed-Bold.ttf"}) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    if (id < 0) {
      core::log(std::string("Cannot load the font ") + file);
      continue;
    }
    // Each file that loads overwrites the name, so the last one decides; the weights are meant to
    // be picked from one family by appFont().
    family() = QFontDatabase::applicationFontFamilies(id).value(0);
  }
}

void installLook() {
  using constants::AppColors;
  loadAssets();
  // The style goes in before the palette, because changing the style can reset the application's
  // colours. An unknown style name gives null, and the current style then stays.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  QPalette palette;
  palette.setColor(QPalette::Window, appColor(AppColors::window));
  palette.setColor(QPalette::WindowText, appColor(AppColors::value));
  palette.setColor(QPalette::Base, appColor(AppColors::panel));
  palette.setColor(QPalette::AlternateBase, appColor(AppColors::panelRaised));
  palette.setColor(QPalette::Text, appColor(AppColors::value));
  palette.setColor(QPalette::Button, appColor(AppColors::keyFace));
  palette.setColor(QPalette::ButtonText, appColor(AppColors::value));
  palette.setColor(QPalette::Highlight, appColor(AppColors::accent));
  palette.setColor(QPalette::HighlightedText, appColor(AppColors::accentText));
  palette.setColor(QPalette::ToolTipBase, appColor(AppColors::panelRaised));
  palette.setColor(QPalette::ToolTipText, appColor(AppColors::value));
  palette.setColor(QPalette::PlaceholderText, appColor(AppColors::unlit));
  // setColor() without a group fills the active, inactive and disabled groups alike, so these
  // disabled colours must come after the general ones or they would be overwritten.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, appColor(AppColors::unlit));
  QApplication::setPalette(palette);
  QApplication::setFont(appFont(13));
  installAccessibility();
  watchKeyboardUse();
}

QFont appFont(int pixelSize, QFont::Weight weight) {
  loadAssets();
  QFont font(family());
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  font.setHintingPreference(QFont::PreferVerticalHinting);
  return font;
}

// fromRgba() keeps the top byte as alpha, which QColor's own constructor from a QRgb ignores:
// 0x80000000 gives black at alpha 128, not solid black.
QColor appColor(std::uint32_t argb) { return QColor::fromRgba(argb); }

QString resourcePath(std::string_view assetPath) {
  // The length is passed along because a string_view need not end in a null character.
  return QStringLiteral(":/") + QString::fromUtf8(assetPath.data(), static_cast<qsizetype>(assetPath.size()));
}

QPixmap assetPixmap(std::string_view assetPath, qreal devicePixelRatio) {
  loadAssets();
  QString path = resourcePath(assetPath);
  if (devicePixelRatio > 1.0 && path.endsWith(QStringLiteral(".png")))
    path.insert(path.size() - 4, QStringLiteral("@2x"));
  QPixmap pixmap;
  if (!QPixmapCache::find(path, &pixmap)) {
    // A file named "@2x" is read with a pixel ratio of 2.
    pixmap.load(path);
    // A failed load is not cached; the caller gets a null pixmap and the next call tries the file
    // again.
    if (!pixmap.isNull()) QPixmapCache::insert(path, pixmap);
  }
  return pixmap;
}

QIcon appIcon() {
  loadAssets();
  QIcon icon;
  const QDir folder(QStringLiteral(":/assets/icons"));
  // Each file adds one size to the icon, and Qt picks the one that suits the place where it is
  // drawn.
  for (const QString& file : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) icon.addFile(folder.filePath(file));
  return icon;
}

// The second selector reaches the widget inside the viewport, whose own background would otherwise
// hide what lies behind the scroll area. Only the vertical bar is styled here.
QString darkScrollAreaStyle() {
  return QStringLiteral(
      "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
      "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 0 2px 2px; }"
      "QScrollBar::handle:vertical { background: #3A3D43; border-radius: 3px; min-height: 24px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
}

// Rules without an orientation apply to both bars. The minimum handle length of 24 keeps it easy
// to grab when the content is very long, and the zero sizes remove the arrow buttons.
QString darkScrollBarStyle() {
  return QStringLiteral(
      "QScrollBar { background: #0E0F11; }"
      "QScrollBar:vertical { width: 10px; margin: 2px 1px 2px 1px; }"
      "QScrollBar:horizontal { height: 10px; margin: 1px 2px 1px 2px; }"
      "QScrollBar::handle { background: #3A3D43; border-radius: 4px; }"
      "QScrollBar::handle:hover { background: #4A4E55; }"
      "QScrollBar::handle:vertical { min-height: 24px; }"
      "QScrollBar::handle:horizontal { min-width: 24px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
}

}  // namespace ui
