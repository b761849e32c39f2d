#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <string_view>

namespace ui {

// The editor's look as Qt objects: the embedded font, the palette and the image assets.
// Everything here runs on the UI thread, after the QGuiApplication exists.

// Registers the compiled resources and the embedded font; safe to call more than once.
// Every function below calls it, so a caller rarely needs to.
void loadAssets();

// Gives the application the editor's look: the assets, the Fusion style with a dark
// palette drawn from AppColors, the embedded font as the default font, the controls'
// accessibility interfaces and the keyboard focus mark. The program
// calls it once after creating the QApplication; so do widget tests and the gallery.
void installLook();

// The embedded font (Roboto Condensed) at a pixel size and weight.
QFont appFont(int pixelSize, QFont::Weight weight = QFont::Normal);

QColor appColor(std::uint32_t argb);

// ":/" + path: where an asset path of AppImages ("assets/images/x.png") lies in the
// resources.
QString resourcePath(std::string_view assetPath);

// The asset at `assetPath` for a screen of `devicePixelRatio`: the "@2x" file above 1,
// carrying its ratio, so it is drawn at its logical size. A null pixmap when there is no
// such asset.
QPixmap assetPixmap(std::string_view assetPath, qreal devicePixelRatio);

// The application's icon (the one the desktop entry names) at every size the resources
// hold, 16 to 256 pixels, for the window's title bar and task switcher.
QIcon appIcon();

// The style sheet of a scroll area whose rows lie on a surface of their own (a menu, a
// dialog's grid): transparent, with a thin dark rail for its vertical scroll bar.
QString darkScrollAreaStyle();
// The same rails for a scroll area's own scroll bars, both directions (set on the bars,
// so nothing inside the area takes a style sheet).
QString darkScrollBarStyle();

}  // namespace ui
