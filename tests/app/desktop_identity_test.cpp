#include "app/desktop_identity.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "constants/app_styles.h"

namespace app {
namespace {

// The desktop finds the editor's entry, icon and metainfo by this name, and the window
// carries the icon itself (no icon theme needed: a window manager reads it from the
// window), at every size of the icon theme.
TEST(DesktopIdentity, TheWindowNamesItsDesktopEntryAndCarriesTheIcon) {
  int argc = 1;
  char name[] = "desktop_identity_test";
  char* argv[] = {name};
  QApplication application(argc, argv);
  setDesktopIdentity();

  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "org.mireleditor.editor");
  EXPECT_EQ(QApplication::applicationName().toStdString(), "Mirel Editor");
  std::vector<int> sizes;
  for (const QSize& size : QApplication::windowIcon().availableSizes()) {
    EXPECT_EQ(size.width(), size.height());
    sizes.push_back(size.width());
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));

  QWidget window;
  const QImage icon = window.windowIcon().pixmap(256, 256).toImage();
  ASSERT_EQ(icon.size(), QSize(256, 256));
  EXPECT_EQ(qAlpha(icon.pixel(1, 1)), 0) << "outside the rounded panel";
  EXPECT_EQ(icon.pixel(106, 204), constants::AppColors::accent) << "the lit pad";
  EXPECT_EQ(icon.pixel(62, 204), constants::AppColors::keyFace) << "a dark pad";
  EXPECT_EQ(icon.pixel(128, 104), constants::AppColors::label) << "the dial's knob";
}

}  // namespace
}  // namespace app
