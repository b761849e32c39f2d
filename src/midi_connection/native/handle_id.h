#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace midi_connection {

// The handle id of a port: its name followed directly by the part of its interface
// path that tells apart ports with the same name. A path of kLongPathBytes bytes or
// more contributes its bytes kInterfacePartOffset .. kInterfacePartOffset + 40 (the
// stretch where the device instance differs); a shorter path is used whole.
inline constexpr std::size_t kLongPathBytes = 50;
inline constexpr std::size_t kInterfacePartOffset = 8;
inline constexpr std::size_t kInterfacePartBytes = 41;

std::string makeHandleId(std::string_view name, std::string_view interfacePath);

}  // namespace midi_connection
