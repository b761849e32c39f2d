#pragma once

#include <QIcon>
#include <QString>

namespace app {

// The editor's id on the desktop: its desktop entry is <id>.desktop, its icon <id> in
// the hicolor icon theme and its AppStream metainfo <id>.metainfo.xml.
QString desktopId();

// The editor's icon at every size drawn. REQUIRES a QGuiApplication.
QIcon applicationIcon();

// Tells the desktop which program this is: the desktop file name (the Wayland app id;
// on X11 the window's _KDE_NET_WM_DESKTOP_FILE), so the desktop shows the entry's name
// and icon for its windows, and the window icon (_NET_WM_ICON on X11) for a desktop
// that reads the window's own. Call once, after the QApplication is made and before the
// first window is shown. UI thread.
void setDesktopIdentity();

}  // namespace app
