/*
 * Splits a product version text into version and build number, and delivers this build's result as
 * a stream.
 */
#include "providers/platform/package_info.h"

namespace providers {

// A later plus stays in the build number: "1.0.3+12+4" gives "12+4".
PackageInfo packageInfoFromProductVersion(std::string_view productVersion) {
  const auto plus = productVersion.find('+');
  if (plus == std::string_view::npos) return PackageInfo{std::string(productVersion), ""};
  return PackageInfo{std::string(productVersion.substr(0, plus)), std::string(productVersion.substr(plus + 1))};
}

core::Stream<PackageInfo> BuildPackageInfo::fromPlatform() const {
  return core::Stream<PackageInfo>::just(packageInfoFromProductVersion(buildProductVersion()));
}

}  // namespace providers
