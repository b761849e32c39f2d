#include "process_figures.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

namespace {

std::string procPath(pid_t pid, const std::string& file) { return "/proc/" + std::to_string(pid) + "/" + file; }

// The kB figure of a "Pss:   1234 kB" line.
double kbOf(const std::string& line) {
  std::istringstream in(line.substr(line.find(':') + 1));
  double kb = 0;
  in >> kb;
  return kb;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::optional<CpuTime> readCpuTime(pid_t pid) {
  std::ifstream stat(procPath(pid, "stat"));
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The command name (field 2) is in parentheses and may hold spaces: count from the
  // last ')'. Field 3 (state) comes first, utime and stime are fields 14 and 15.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::vector<std::string> after;
  for (std::string field; fields >> field;) after.push_back(field);
  if (after.size() < 13) return std::nullopt;
  const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
  CpuTime cpu;
  cpu.utimeStime = (std::stod(after[11]) + std::stod(after[12])) / ticks;

  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(procPath(pid, "task"), error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double ns = 0;
    if (schedstat >> ns) cpu.threadsRun += ns / 1e9;
  }
  return cpu;
}

std::optional<Memory> readMemory(pid_t pid) {
  Memory memory;
  std::ifstream rollup(procPath(pid, "smaps_rollup"));
  bool found = false;
  for (std::string line; std::getline(rollup, line);)
    if (startsWith(line, "Pss:")) {
      memory.pssKb = kbOf(line);
      found = true;
    }
  if (!found) return std::nullopt;

  // A mapping starts with its header ("start-end perms offset dev inode path"), then
  // one "Name:   value" line per figure.
  std::ifstream smaps(procPath(pid, "smaps"));
  bool shm = false;
  for (std::string line; std::getline(smaps, line);) {
    const std::string first = line.substr(0, line.find(' '));
    if (!first.empty() && first.back() != ':') {
      shm = line.find(" /dev/shm/") != std::string::npos;
    } else if (shm && first == "Pss:") {
      memory.shmPssKb += kbOf(line);
    } else if (shm && first == "Rss:") {
      memory.shmRssKb += kbOf(line);
    }
  }
  return memory;
}

}  // namespace bench
