/*
 * Checks how package information becomes a version of four numbers and how the service publishes
 * it: all zeros first, then the version it has read. The table feeds in chosen texts, while
 * another test lets the service read this build's own information. Both subscribe, run the virtual
 * scheduler until idle and only then look at the recorded values.
 */
#include "providers/platform/app_version_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/loop/stream_recorder.h"
#include "core/virtual_scheduler.h"
#include "product/product.h"

namespace providers {
namespace {

using test_support::StreamProbe;
using ::testing::ElementsAre;

// Package information that the test chooses.
class FixedPackageInfo final : public PackageInfoPlatform {
 public:
  explicit FixedPackageInfo(PackageInfo info) : info_(std::move(info)) {}
  core::Stream<PackageInfo> fromPlatform() const override { return core::Stream<PackageInfo>::just(info_); }

 private:
  PackageInfo info_;
};

class AppVersionServiceTest : public ::testing::Test {
 protected:
  core::VirtualScheduler scheduler;
  // Must be declared after the scheduler it refers to: members are built in this order and
  // destroyed in reverse.
  core::ScopedScheduler installed{scheduler};
};

struct VersionCase {
  const char* name;
  const char* version;
  const char* buildNumber;
  AppVersion expected;
};

// The fixture supplies the scheduler and the interface supplies GetParam.
class AppVersionTableTest : public AppVersionServiceTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(AppVersionTableTest, SeededWithZeroThenTheVersionReadOnce) {
  AppVersionService service(std::make_shared<FixedPackageInfo>(PackageInfo{GetParam().version, GetParam().buildNumber}));
  StreamProbe<AppVersion> versions;
  auto subscription = versions.listen(service.appVersion());
  scheduler.runUntilIdle();

  // Exactly two values, in this order. For "1.2" both are all zeros, so the second must arrive
  // even though it equals the first.
  EXPECT_THAT(versions.values, ElementsAre(AppVersion{0, 0, 0, 0}, GetParam().expected));
}

// Fewer than three parts give all zeros, build number included: "1.2" with "7" is 0.0.0.0. Parts
// after the third are ignored. A part that is not wholly a number fitting an int becomes 0 alone,
// so "2.0.1rc" gives 2, 0, 0, while a leading sign is accepted.
INSTANTIATE_TEST_SUITE_P(
    Versions, AppVersionTableTest,
    ::testing::Values(VersionCase{"TwoParts", "1.2", "7", {0, 0, 0, 0}},
                      VersionCase{"EmptyBuildNumber", "1.2.3", "", {1, 2, 3, 0}},
                      VersionCase{"PartNotANumber", "1.x.3", "12", {1, 0, 3, 12}},
                      VersionCase{"Full", "1.0.3", "12", {1, 0, 3, 12}},
                      VersionCase{"FurtherPartsIgnored", "4.5.6.7", "8", {4, 5, 6, 8}},
                      VersionCase{"EmptyVersion", "", "3", {0, 0, 0, 0}},
                      VersionCase{"EmptyPart", "1..3", "2", {1, 0, 3, 2}},
                      VersionCase{"BuildNumberNotANumber", "2.0.1", "12+4", {2, 0, 1, 0}},
                      VersionCase{"TrailingLetters", "2.0.1rc", "9b", {2, 0, 0, 0}},
                      VersionCase{"TooLargeForAnInt", "99999999999.1.2", "1", {0, 1, 2, 1}},
                      VersionCase{"Signs", "+1.-2.3", "+5", {1, -2, 3, 5}},
                      VersionCase{"SignAlone", "1.+.3", "-", {1, 0, 3, 0}}),
    [](const ::testing::TestParamInfo<VersionCase>& row) { return std::string(row.param.name); });

struct ProductVersionCase {
  const char* productVersion;
  PackageInfo expected;
};

// What follows the first plus stays whole: "1.0.3+12+4" gives the build number "12+4", which the
// table above turns into 0.
TEST(PackageInfo, TheProductVersionIsSplitAtItsFirstPlus) {
  const ProductVersionCase cases[] = {
      {"1.0.3+12", {"1.0.3", "12"}},
      {"1.0.3", {"1.0.3", ""}},
      {"1.0.3+", {"1.0.3", ""}},
      {"1.0.3+12+4", {"1.0.3", "12+4"}},
      {"+5", {"", "5"}},
  };
  // The text streamed at the end tells which case failed, since the loop is a single test.
  for (const auto& c : cases) EXPECT_EQ(packageInfoFromProductVersion(c.productVersion), c.expected) << c.productVersion;
}

TEST_F(AppVersionServiceTest, ThisBuildPublishesTheProjectVersionAndBuildNumber) {
  AppVersionService service;
  StreamProbe<AppVersion> versions;
  auto subscription = versions.listen(service.appVersion());
  scheduler.runUntilIdle();

  EXPECT_EQ(buildProductVersion(), MIREL_EXPECTED_PRODUCT_VERSION);
  // Stops the test before values[1] is read from a shorter list.
  ASSERT_EQ(versions.values.size(), 2u);
  EXPECT_EQ(versions.values[1].toString(), MIREL_EXPECTED_APP_VERSION);
  // The window's header shows what --version, the package and the metainfo say.
  EXPECT_EQ(versions.values[1].toString(), product::version());
}

// The build number follows a dot here, not the plus of the product version.
TEST(AppVersion, TextFormIsFourNumbersWithDots) { EXPECT_EQ((AppVersion{1, 0, 3, 12}).toString(), "1.0.3.12"); }

}  // namespace
}  // namespace providers
