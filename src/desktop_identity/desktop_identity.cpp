#include "desktop_identity/desktop_identity.h"

#include <QDirIterator>
#include <QGuiApplication>

// The resources are compiled into a static library; naming their initialiser here keeps
// the linker from dropping them. It must be called from the global namespace.
static void initMirelIcons() { Q_INIT_RESOURCE(mirel_icons); }

namespace app {

QString desktopId() { return QStringLiteral(MIREL_APP_ID); }

QIcon applicationIcon() {
  initMirelIcons();
  QIcon icon;
  QDirIterator files(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files);
  while (files.hasNext()) icon.addFile(files.next());
  return icon;
}

void setDesktopIdentity() {
  QGuiApplication::setDesktopFileName(desktopId());
  QGuiApplication::setWindowIcon(applicationIcon());
}

}  // namespace app
