/*
 * Appends to a port name its interface path, or bytes 8 to 48 of one with at least 50.
 */
#include "midi_connection/native/handle_id.h"

namespace midi_connection {

std::string makeHandleId(std::string_view name, std::string_view interfacePath) {
  std::string id(name);
  if (interfacePath.size() >= kLongPathBytes) {
    id += interfacePath.substr(kInterfacePartOffset, kInterfacePartBytes);
  } else {
    id += interfacePath;
  }
  return id;
}

}  // namespace midi_connection
