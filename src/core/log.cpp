/*
 * Writes each line to stderr, or hands it to the innermost live capture instead. One mutex guards
 * both the current capture pointer and the lines of every capture. Captures form a stack linked
 * through previous_, so they must be destroyed in reverse order of construction.
 */
#include "core/log.h"
#include "core/log_failure.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace core {
namespace {
std::mutex mutex;
LogCapture* capture = nullptr;
}  // namespace

void log(std::string_view line) {
  std::lock_guard lock(mutex);
  if (capture != nullptr) {
    capture->append(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

std::function<void(const Error&)> logFailure(std::string what) {
  return [what = std::move(what)](const Error& error) { log(what + " failed: " + error.message); };
}

LogCapture::LogCapture() {
  std::lock_guard lock(mutex);
  previous_ = capture;
  capture = this;
}

LogCapture::~LogCapture() {
  std::lock_guard lock(mutex);
  capture = previous_;
}

// Takes no lock because log() calls it with the mutex already held; std::mutex is not recursive,
// so locking again would deadlock.
void LogCapture::append(std::string_view line) { lines_.emplace_back(line); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(mutex);
  return lines_;
}

bool LogCapture::contains(std::string_view line) const { return count(line) > 0; }

std::size_t LogCapture::count(std::string_view line) const {
  std::lock_guard lock(mutex);
  return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

std::size_t LogCapture::size() const {
  std::lock_guard lock(mutex);
  return lines_.size();
}

void LogCapture::clear() {
  std::lock_guard lock(mutex);
  lines_.clear();
}

}  // namespace core
