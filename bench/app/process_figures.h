#pragma once

// What a running process costs, read from /proc (Linux): its CPU time and its memory,
// JACK's shared memory apart.

#include <sys/types.h>

#include <optional>

namespace bench {

struct CpuTime {
  double utimeStime = 0;  // seconds of /proc/<pid>/stat's utime + stime (clock ticks)
  double threadsRun = 0;  // seconds its live threads have run (/proc/<pid>/task/*/schedstat; 0 when absent)
};

struct Memory {
  double pssKb = 0;     // /proc/<pid>/smaps_rollup
  double shmPssKb = 0;  // of that, mappings of /dev/shm (JACK's shared memory)
  double shmRssKb = 0;
};

// None when the process is gone.
std::optional<CpuTime> readCpuTime(pid_t pid);
std::optional<Memory> readMemory(pid_t pid);

}  // namespace bench
