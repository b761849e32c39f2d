#pragma once

namespace app {

// Tells the desktop which program this is, before the first window shows: the name
// "Mirel Editor", the desktop entry's name (the app id, which Wayland compositors match
// with org.mireleditor.editor.desktop and X11 ones read from the window) and the icon
// every window shows in its title bar and the task switcher. UI thread, after the
// QApplication exists.
void setDesktopIdentity();

}  // namespace app
