#pragma once

// The operating system's side of loading plug-ins. The only interface to the
// platform files dynamic_library_posix.cpp and dynamic_library_windows.cpp.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace channels::platform {

using FunctionAddress = void (*)();

// Opens the shared library at `path` and returns the address of its function
// `symbol`. On failure returns none and sets `error` to the system's reason. The
// library is never closed: a plug-in's handlers and tasks may point into it until the
// process ends.
std::optional<FunctionAddress> loadFunction(const std::filesystem::path& path, const char* symbol, std::string& error);

// The file name of the shared library `name` on this system: lib<name>.so, <name>.dll.
std::string sharedLibraryFileName(std::string_view name);

// The running program's executable, or none when the system does not tell.
std::optional<std::filesystem::path> executablePath();

}  // namespace channels::platform
