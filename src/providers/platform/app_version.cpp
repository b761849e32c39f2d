/*
 * Formats a version as four unpadded numbers joined by dots; the stream operator prints the same
 * text.
 */
#include "providers/platform/app_version.h"

#include <ostream>

namespace providers {

std::string AppVersion::toString() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + "." +
         std::to_string(build);
}

std::ostream& operator<<(std::ostream& out, const AppVersion& version) { return out << version.toString(); }

}  // namespace providers
