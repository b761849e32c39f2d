// Backup and restore in the main window's header: their buttons follow what the panels
// allow, and their keys are the window's.

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <string>
#include <vector>

#include "providers/graph/service_graph.h"
#include "support/graph/service_rig.h"
#include "ui/main/main.h"
#include "ui/shared/dialog/app_message_dialog_container.h"
#include "ui/widget_test.h"

namespace ui {
namespace {

class SnapshotEntryTest : public ui_test::WidgetTest {
 protected:
  // The device is added before the services start, and the window is built on services that are
  // already running. The window is then shown, but initialization is left for the test to drive.
  void start() {
    rig.midi.addDevice();
    providers::startServices(*rig.services);
    main = std::make_unique<Main>(*rig.services);
    main->resize(1280, 800);
    showActive(*main);
  }
  // Declared before main so that it is destroyed after it: the window refers to the rig's services
  // until it is gone.
  test_support::ServiceRig rig;
  std::unique_ptr<Main> main;
};

TEST_F(SnapshotEntryTest, TheButtonsWorkWhileThePanelsCanBeEditedAndTheKeysAreTheWindows) {
  start();
  runLoop();
  EXPECT_FALSE(main->header()->backupButton()->isEnabled()) << "before the device is initialized";
  EXPECT_FALSE(main->header()->restoreButton()->isEnabled());
  // Stops as soon as the device is initialized, or after 30 seconds of advanced time, which the
  // assertion below turns into a failure.
  for (int waited = 0; waited < 30'000 && !main->view().initialized; waited += 100) advance(100);
  ASSERT_TRUE(main->view().initialized);
  advance(100);
  EXPECT_TRUE(main->header()->backupButton()->isEnabled());
  EXPECT_TRUE(main->header()->restoreButton()->isEnabled());
  EXPECT_EQ(main->header()->backupButton()->text().toStdString(), "BACKUP");
  EXPECT_EQ(main->header()->restoreButton()->text().toStdString(), "RESTORE");
  ASSERT_NE(main->snapshots(), nullptr);

  std::vector<std::string> keys;
  // Only shortcuts with the window context count, since they work whichever control in the window
  // has the focus. The key's text is in Qt's portable form, so it compares equal on each platform.
  for (const QShortcut* shortcut : main->findChildren<QShortcut*>()) {
    if (shortcut->context() == Qt::WindowShortcut) keys.push_back(shortcut->key().toString().toStdString());
  }
  EXPECT_NE(std::find(keys.begin(), keys.end(), "Ctrl+S"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "Ctrl+O"), keys.end());

  rig.midi.unplug();
  // The loss is noticed only after some time, so the test waits up to 5 seconds for it.
  for (int waited = 0; waited < 5'000 && main->view().initialized; waited += 100) advance(100);
  EXPECT_FALSE(main->header()->backupButton()->isEnabled()) << "after the device went";
}

}  // namespace
}  // namespace ui
