#pragma once

#include <iosfwd>
#include <string>

namespace providers {

// The application's own version, as sent to the device and shown in the window.
struct AppVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
  int build = 0;

  // major.minor.patch.build, for example 1.0.3.12.
  std::string toString() const;
  friend bool operator==(const AppVersion&, const AppVersion&) = default;
};

std::ostream& operator<<(std::ostream& out, const AppVersion& version);

}  // namespace providers
