/*
 * Loads plug-in libraries through dlopen and dlsym and finds the running program through /proc.
 * Failures come back as an empty optional, and loadFunction also fills `error`.
 */
#include <dlfcn.h>

#include <system_error>

#include "channels/dynamic_library.h"

namespace channels::platform {

// RTLD_NOW resolves the library's undefined functions while loading, so a missing one fails here
// and not at its first call.
std::optional<FunctionAddress> loadFunction(const std::filesystem::path& path, const char* symbol, std::string& error) {
  // RTLD_LOCAL: plug-ins carry private copies of the SDK that must not bind to each other.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : "unknown error";
    return std::nullopt;
  }
  dlerror();
  void* address = dlsym(library, symbol);
  if (address == nullptr) {
    error = std::string("no export ") + symbol;
    return std::nullopt;
  }
  return reinterpret_cast<FunctionAddress>(address);
}

std::string sharedLibraryFileName(std::string_view name) { return "lib" + std::string(name) + ".so"; }

std::optional<std::filesystem::path> executablePath() {
  // With an error code, read_symlink reports a failure instead of throwing.
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return path;
}

}  // namespace channels::platform
