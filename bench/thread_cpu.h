// What a benchmark needs to tell this process's threads apart (the reader,
// the UI thread, a simulated device's emitter) and to read its memory, from
// /proc and the kernel's per-thread CPU clocks.
#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench {

// This process's thread IDs.
inline std::vector<long> ThreadIds() {
  std::vector<long> ids;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') ids.push_back(std::atol(e->d_name));
    }
    closedir(d);
  }
  return ids;
}

// The threads that are not in before.
inline std::vector<long> NewThreads(const std::vector<long>& before) {
  std::vector<long> found;
  for (long id : ThreadIds()) {
    bool known = false;
    for (long b : before) known = known || b == id;
    if (!known) found.push_back(id);
  }
  return found;
}

inline long CurrentThreadId() { return static_cast<long>(syscall(SYS_gettid)); }

// CPU seconds a thread of this process has used so far: the kernel's
// per-thread clock, made from the thread ID as pthread_getcpuclockid makes
// it (per-thread, scheduler time). 0 once the thread has ended, or for an
// ID below 1.
inline double ThreadCpuSeconds(long tid) {
  if (tid <= 0) return 0;
  const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned long>(tid) << 3) | 6);
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return 0;
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Resident memory now and at its peak, in KiB (VmRSS and VmHWM).
inline long StatusKb(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  long kb = 0;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atol(line + n + 1);
  }
  std::fclose(f);
  return kb;
}
inline long CurrentRssKb() { return StatusKb("VmRSS"); }
inline long PeakRssKb() { return StatusKb("VmHWM"); }

}  // namespace bench
