#pragma once

// The running application's package information: its version text and build
// number text, read from the product version the build stamped into the program
// (and, on Windows, into the executable's version resource).

#include <memory>
#include <string>
#include <string_view>

#include "core/stream.h"

namespace providers {

struct PackageInfo {
  std::string version;      // "1.0.3"
  std::string buildNumber;  // "12"; empty when the product version has none
  friend bool operator==(const PackageInfo&, const PackageInfo&) = default;
};

// Splits a product version at its first "+": "1.0.3+12" is version "1.0.3" and
// build number "12"; "1.0.3" has an empty build number.
PackageInfo packageInfoFromProductVersion(std::string_view productVersion);

// Where the package information comes from.
class PackageInfoPlatform {
 public:
  virtual ~PackageInfoPlatform() = default;
  // A lazy one-shot stream of the package information.
  virtual core::Stream<PackageInfo> fromPlatform() const = 0;
};

// The package information of this build: the product version "X.Y.Z+B" made of the
// project version and the build number the build was configured with.
class BuildPackageInfo final : public PackageInfoPlatform {
 public:
  core::Stream<PackageInfo> fromPlatform() const override;
};

// The product version this build was made with, "X.Y.Z+B".
std::string_view buildProductVersion();

}  // namespace providers
