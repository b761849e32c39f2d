#pragma once

// What the initialization benchmarks share: the card of 4 pads × 250 files the
// simulator is given, the editor's initialization as the program runs it (its services
// on the Qt event loop, the plug-ins loaded from the build), and plain round trips of a
// client of our own with the same simulator.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace bench {

inline constexpr int kFilesPerPad = 250;

// A card folder of 4 pads × kFilesPerPad short WAV files: `root`, or a new folder
// under the temporary folder.
std::filesystem::path makeCard(std::filesystem::path root = {});
bool fileHas(const std::string& path, const std::string& text);

// The editor's initialization of whatever device it finds: wall time and the number of
// messages it sent; none when it did not initialize within two minutes. Needs a
// QCoreApplication and the Qt scheduler installed.
std::optional<std::pair<double, std::size_t>> initializeEditor();

// How the plain client waits for each answer: asleep until its input wakes it (as any
// program that is not busy does), or spinning on a core of its own.
enum class Waiting { asleep, spinning };

// The acknowledgements the plain client's input thread has seen.
class Answers {
 public:
  // From the input thread, for each acknowledgement.
  void add();
  int count() const { return count_.load(); }
  // Until the count is no longer `before`, or `deadline`.
  void waitBeyond(int before, std::chrono::steady_clock::time_point deadline, Waiting waiting);

 private:
  std::atomic<int> count_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
};

// `count` keep-alive round trips: `send` sends one keep-alive request, `answers` counts
// the acknowledgements. After the first answer shows that the link carries; a request
// unanswered for 100 ms is sent again (counted in the time, as the editor's retries
// are). Seconds, or none when the simulator does not answer.
std::optional<double> plainRoundTrips(const std::function<void()>& send, Answers& answers, std::size_t count,
                                      Waiting waiting);

// The keep-alive request the plain client sends, and whether a block is its
// acknowledgement.
inline constexpr unsigned char kKeepAlive[] = {0xF0, 0x52, 0x00, 0x00, 0x31, 0x0B, 0xF7};
bool isKeepAliveAnswer(const unsigned char* bytes, std::size_t size);

}  // namespace bench
