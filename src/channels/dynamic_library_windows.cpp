/*
 * Loads plug-in libraries and finds the running program through the Windows API, with
 * wide-character calls for paths. When a library does not load, lastErrorText turns the thread's
 * last error into the text for the caller.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "channels/dynamic_library.h"

namespace channels::platform {

namespace {

std::string lastErrorText() {
  // Read before anything else, since later system calls may overwrite it.
  const DWORD code = GetLastError();
  char* text = nullptr;
  // The system allocates the text and stores its address in `text`, hence the cast of a pointer to
  // a pointer; LocalFree has to give it back.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string result = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

}  // namespace

std::optional<FunctionAddress> loadFunction(const std::filesystem::path& path, const char* symbol, std::string& error) {
  HMODULE library = LoadLibraryW(path.c_str());
  if (library == nullptr) {
    error = lastErrorText();
    return std::nullopt;
  }
  FARPROC address = GetProcAddress(library, symbol);
  if (address == nullptr) {
    error = std::string("no export ") + symbol;
    return std::nullopt;
  }
  return reinterpret_cast<FunctionAddress>(address);
}

std::string sharedLibraryFileName(std::string_view name) { return std::string(name) + ".dll"; }

std::optional<std::filesystem::path> executablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    // A path that does not fit returns the full buffer size, so only a smaller length means a
    // complete path. Otherwise the buffer doubles, from 260 to 520 and so on, up to 33280.
    if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace channels::platform
