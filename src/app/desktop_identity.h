#pragma once

namespace app {

// Tells the desktop which program this is, before the first window shows: the name
// "Mirel Editor", the desktop entry's name (the app id, by which Wayland compositors
// find org.mireleditor.editor.desktop; X11 desktops match the entry's StartupWMClass
// with the window's class, "mirel-editor" after the executable) and the icon every
// window carries for its title bar and the task switcher. UI thread, after the
// QApplication exists.
void setDesktopIdentity();

}  // namespace app
