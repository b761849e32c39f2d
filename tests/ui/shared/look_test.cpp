// The images and the font compiled into the editor, and the bridge from streams to
// widgets.

#include <QDirIterator>
#include <QFontInfo>
#include <QImage>
#include <set>

#include "constants/app_images.h"
#include "core/subjects.h"
#include "ui/shared/look.h"
#include "ui/shared/widget_subscription.h"
#include "ui/widget_test.h"

namespace ui {
namespace {

class LookTest : public ui_test::WidgetTest {};

TEST_F(LookTest, EveryAssetPathHasAnImageAtOneAndTwoTimesItsSize) {
  for (const auto& path : constants::AppImages::all()) {
    SCOPED_TRACE(path);
    const QImage single(resourcePath(path));
    QString doublePath = resourcePath(path);
    doublePath.insert(doublePath.size() - 4, "@2x");
    const QImage twice(doublePath);
    // A null image has size 0x0, and twice that is still 0x0, so the size comparison would pass
    // for two missing files.
    ASSERT_FALSE(single.isNull());
    ASSERT_FALSE(twice.isNull());
    EXPECT_EQ(twice.size(), single.size() * 2);
  }
}

TEST_F(LookTest, EveryRenderedImageIsAnAssetPath) {
  const auto all = constants::AppImages::all();
  const std::set<std::string> known(all.begin(), all.end());
  EXPECT_EQ(known.size(), all.size()) << "no path twice";
  // No Subdirectories flag is given, so just the direct entries of the folder are visited.
  QDirIterator it(":/assets/images");
  int files = 0;
  while (it.hasNext()) {
    QString name = it.next().mid(2);  // without ":/"
    ++files;
    // Both sizes of an image fold onto one known path. As file names are unique, a path can be hit
    // at most twice, so a total of twice the list means no image lacks either size.
    name.remove("@2x");
    EXPECT_TRUE(known.count(name.toStdString())) << name.toStdString();
  }
  EXPECT_EQ(files, static_cast<int>(2 * all.size()));
}

TEST_F(LookTest, PixmapsFollowThePixelRatioAtTheSameLogicalSize) {
  const QPixmap single = assetPixmap(constants::AppImages::controlsSwitchOn, 1.0);
  const QPixmap twice = assetPixmap(constants::AppImages::controlsSwitchOn, 2.0);
  EXPECT_EQ(single.size(), QSize(41, 24));
  EXPECT_EQ(twice.size(), QSize(82, 48));
  EXPECT_EQ(twice.devicePixelRatio(), 2.0);
  EXPECT_EQ(twice.deviceIndependentSize(), QSizeF(41, 24));
  EXPECT_TRUE(assetPixmap("assets/images/noSuchImage.png", 1.0).isNull());
}

TEST_F(LookTest, TheEmbeddedFontIsTheOneInUse) {
  // QFontInfo tells which font was really matched, while QFont would only repeat the family asked
  // for.
  EXPECT_EQ(QFontInfo(appFont(14)).family(), "Roboto Condensed");
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Roboto Condensed");
}

TEST_F(LookTest, ASubscriptionEndsWithItsWidget) {
  core::ValueHolder<int> value(1);
  std::vector<int> seen;
  auto* owner = new QWidget;
  listen(owner, value.stream(), "Counting", [&seen](int v) { seen.push_back(v); });
  runLoop();
  // The new value waits for the loop, which leaves a gap in which the widget can die with a
  // delivery still due.
  value.add(2);
  delete owner;  // before the loop delivers 2
  EXPECT_FALSE(value.hasListeners());
  runLoop();
  EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST_F(LookTest, ASubscriptionCanEndBeforeItsWidget) {
  core::ValueHolder<int> value(1);
  std::vector<int> seen;
  QWidget owner;
  WidgetSubscription* subscription = listen(&owner, value.stream(), "Counting", [&seen](int v) { seen.push_back(v); });
  runLoop();
  EXPECT_TRUE(subscription->active());
  // The subscription goes first and the owner at the end of the test, so both orders of
  // destruction are covered by this test and the previous one.
  delete subscription;
  value.add(2);
  runLoop();
  EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST_F(LookTest, AStreamErrorNamesItsSource) {
  core::EventSubject<int> values;
  QWidget owner;
  listen(&owner, values.stream(), "Listening to the pad states", [](int) {});
  // The text given to listen() becomes the start of the log line. The whole log is compared, so a
  // second line would fail too.
  values.addError(core::Error::text("closed"));
  runLoop();
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Listening to the pad states failed: closed"});
}

}  // namespace
}  // namespace ui
