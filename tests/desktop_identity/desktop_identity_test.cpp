/*
 * Checks what setDesktopIdentity() tells Qt about the program, and that the icon files agree with
 * each other. The expected id, sizes and icon folder come from macros.
 */
#include "desktop_identity/desktop_identity.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace app {
namespace {

constexpr int kSizes[] = {MIREL_ICON_SIZES};

class DesktopIdentityTest : public ::testing::Test {
 protected:
  // Qt keeps referring to argc and argv, so they are declared before the application and outlive
  // it.
  int argc = 1;
  char name[23] = "desktop_identity_tests";
  char* argv[2] = {name, nullptr};
  QGuiApplication application{argc, argv};
};

TEST_F(DesktopIdentityTest, TheProgramTellsTheDesktopItsIdAndItsIconAtEverySize) {
  setDesktopIdentity();

  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), MIREL_APP_ID);
  std::vector<int> sizes;
  for (const QSize& size : QGuiApplication::windowIcon().availableSizes()) {
    EXPECT_EQ(size.width(), size.height());
    sizes.push_back(size.width());
  }
  // Order does not matter, but a missing or extra size fails.
  EXPECT_THAT(sizes, ::testing::UnorderedElementsAreArray(kSizes));
}

// The scalable icon is the drawing the PNGs are: rendered at 256 pixels it differs from
// the 256-pixel PNG only where antialiasing does.
TEST_F(DesktopIdentityTest, TheScalableIconIsTheSameDrawingAsThePngs) {
  const QImage png = QImage(MIREL_ICON_DIR "/256x256.png").convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(png.size(), QSize(256, 256));
  QSvgRenderer svg(QStringLiteral(MIREL_ICON_DIR "/scalable.svg"));
  ASSERT_TRUE(svg.isValid());
  EXPECT_EQ(svg.defaultSize(), QSize(256, 256));
  QImage drawn(256, 256, QImage::Format_ARGB32);
  // A new QImage holds uninitialized pixels, which would show wherever the drawing is transparent.
  drawn.fill(Qt::transparent);
  {
    // The inner scope ends the painting before the pixels are read.
    QPainter painter(&drawn);
    svg.render(&painter);
  }

  int differing = 0;  // pixels with a channel more than 48 apart
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const QRgb a = png.pixel(x, y);
      const QRgb b = drawn.pixel(x, y);
      // One channel is enough, and a pixel counts once: alpha 255 against 200 is 55 apart.
      if (std::abs(qRed(a) - qRed(b)) > 48 || std::abs(qGreen(a) - qGreen(b)) > 48 ||
          std::abs(qBlue(a) - qBlue(b)) > 48 || std::abs(qAlpha(a) - qAlpha(b)) > 48) {
        ++differing;
      }
    }
  }
  // 65536 / 100 is 655 in whole numbers, so at most 654 pixels may differ.
  EXPECT_LT(differing, 256 * 256 / 100) << differing << " of 256 × 256 pixels differ";
}

}  // namespace
}  // namespace app
