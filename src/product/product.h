#pragma once

// What the editor, mirel-cli and mirel-sim say about themselves. No Qt.

#include <string>
#include <string_view>

namespace product {

// The version as users see it, "X.Y.Z.B" (B the build number; 0 for a developer build):
// the window's header shows the same text, and the Debian package carries it.
std::string_view version();

// The desktop's name for the editor, "org.mireleditor.editor": the name of its desktop
// entry, icon and metainfo, and its Wayland app id.
std::string_view appId();

// The text of `<program> --version`: "<program> (Mirel Editor) <version>", then the
// copyright and licence lines (GPL-3.0-or-later), in the form help2man reads into a
// manual page (the program, the package it belongs to, the version).
std::string versionText(std::string_view program);

}  // namespace product
