#include "product/product.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace product {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

TEST(Product, VersionIsTheProjectVersionAndBuildNumber) { EXPECT_EQ(version(), MIREL_EXPECTED_VERSION); }

TEST(Product, AppIdIsAReverseDomainName) { EXPECT_EQ(appId(), "org.mireleditor.editor"); }

// help2man reads the program's name, its package and the version from the first line
// and makes the manual page's copyright section of the rest.
TEST(Product, VersionTextNamesTheProgramItsVersionAndTheLicence) {
  const std::string text = versionText("mirel-sim");
  EXPECT_THAT(text, StartsWith("mirel-sim (Mirel Editor) " + std::string(version()) + "\n"));
  EXPECT_THAT(text, HasSubstr("\nCopyright (C) 2026 The Mirel Editor developers\n"));
  EXPECT_THAT(text, HasSubstr("GNU GPL version 3 or later"));
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
}  // namespace product
