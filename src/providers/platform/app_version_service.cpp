/*
 * Turns the platform's package information texts into a numeric version and publishes it through a
 * value holder. The constructor subscribes, and handlePackageInfo splits and parses what arrives;
 * a failed read is only logged, so the holder keeps its value.
 */
#include "providers/platform/app_version_service.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "core/log.h"

namespace providers {

namespace {

// A whole decimal number (an optional sign, then digits only, fitting an int), or 0.
int wholeNumberOrZero(std::string_view text) {
  // std::from_chars accepts a leading minus but no plus, so the plus is taken off first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return 0;
  int value = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The test on stop refuses trailing text: "3-beta" parses as 3 but stops early and counts as 0.
  return error == std::errc() && stop == end ? value : 0;
}

// The parts are views into text, valid only as long as its characters are. An empty text gives one
// empty part, and "1..3" gives an empty middle one.
std::vector<std::string_view> splitAtDots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

AppVersionService::AppVersionService() : AppVersionService(std::make_shared<BuildPackageInfo>()) {}

AppVersionService::AppVersionService(std::shared_ptr<const PackageInfoPlatform> platform) {
  subscriptions_.add(platform->fromPlatform().listen(
      [this](const PackageInfo& info) { appVersion_.add(handlePackageInfo(info)); },
      [](const core::Error& error) { core::log("Cannot read the application's version: " + error.message); }));
}

AppVersion AppVersionService::handlePackageInfo(const PackageInfo& info) {
  const auto parts = splitAtDots(info.version);
  if (parts.size() < 3) return AppVersion{0, 0, 0, 0};
  return AppVersion{wholeNumberOrZero(parts[0]), wholeNumberOrZero(parts[1]), wholeNumberOrZero(parts[2]),
                    wholeNumberOrZero(info.buildNumber)};
}

}  // namespace providers
