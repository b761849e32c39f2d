#pragma once

#include <memory>

#include "core/stream.h"
#include "core/subjects.h"
#include "core/subscription.h"
#include "providers/platform/app_version.h"
#include "providers/platform/package_info.h"

namespace providers {

// Publishes the application's own version: 0.0.0.0 until the package information
// has been read (once, from construction on), then the real version, which never
// changes again. Loop thread only.
class AppVersionService {
 public:
  // Reads this build's package information.
  AppVersionService();
  explicit AppVersionService(std::shared_ptr<const PackageInfoPlatform> platform);
  AppVersionService(const AppVersionService&) = delete;
  AppVersionService& operator=(const AppVersionService&) = delete;

  // The current version first, then the real one when it arrives.
  core::ValueStream<AppVersion> appVersion() const { return appVersion_.stream(); }

 private:
  // The version text split at every "."; fewer than three parts give 0.0.0.0, a part
  // or build number that is not a whole decimal number counts as 0, parts after the
  // third are ignored.
  static AppVersion handlePackageInfo(const PackageInfo& info);

  core::ValueHolder<AppVersion> appVersion_{AppVersion{0, 0, 0, 0}};
  core::SubscriptionBag subscriptions_;
};

}  // namespace providers
