/*
 * Times two commands against each other by forking a fresh child per run and reaping it with
 * wait4, which yields both its exit status and its CPU time. RunPairs appends the samples of the
 * two sides in step, so equal indices form a pair. The ratio and difference helpers rely on that
 * pairing, while the printed summary also compares the medians of each side on its own.
 */
#include "bench/process_pairs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Sample {
  double wallMs = 0, cpuMs = 0;
};

// argv must end in a null pointer and argv[0] must be a path, as execv does not search PATH. The
// sample is meaningful only when this returns true.
bool RunOnce(std::vector<char*>& argv, const char* preload, Sample* s) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only stdout is discarded; the child's error messages still reach the terminal.
    if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), STDOUT_FILENO);
    if (preload != nullptr) setenv("LD_PRELOAD", preload, 1);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit skips the flush of stdio buffers copied from the parent,
    // which would print their text twice.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
  s->wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  s->cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  // A child ended by a signal has no exit code and is reported as -1.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s: %s exited with %d\n", program_invocation_short_name, argv[0],
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return false;
  }
  return true;
}

}  // namespace

bool RunPairs(std::vector<char*> cmd[2], int reps, const char* preload, PairRuns* runs) {
  for (int k = 0; k < 2; ++k) {
    Sample s;
    if (!RunOnce(cmd[k], preload, &s)) return false;
  }
  for (int i = 0; i < reps; ++i) {
    // Alternating the sides lets a slow drift of the machine's speed fall on both alike.
    for (int k = 0; k < 2; ++k) {
      Sample s;
      if (!RunOnce(cmd[k], preload, &s)) return false;
      runs->wallMs[k].push_back(s.wallMs);
      runs->cpuMs[k].push_back(s.cpuMs);
    }
  }
  return true;
}

// Sorts its own copy. An even count gives the upper middle value: 1, 2, 3, 4 yields 3.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string RatioSpread(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  // Values beyond the shorter vector have no partner and are left out.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  std::sort(r.begin(), r.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.3fx [%.3f..%.3f]", Median(r), r.empty() ? 0 : r.front(),
                r.empty() ? 0 : r.back());
  return text;
}

double MedianDifference(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> d;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) d.push_back(a[i] - b[i]);
  return Median(d);
}

void PrintPairRuns(const std::string& title, const std::string names[2], double goal,
                   const PairRuns& runs) {
  const auto& wall = runs.wallMs;
  const auto& cpu = runs.cpuMs;
  std::printf("%s\n", title.c_str());
  std::printf("  %-48s wall %7.2f ms   CPU %7.2f ms\n", names[0].c_str(), Median(wall[0]),
              Median(cpu[0]));
  std::printf("  %-48s wall %7.2f ms   CPU %7.2f ms   (yardstick)\n", names[1].c_str(),
              Median(wall[1]), Median(cpu[1]));
  std::printf("  ratio: wall %.2fx, CPU %.2fx (goal <= %.2fx)\n", Median(wall[0]) / Median(wall[1]),
              Median(cpu[0]) / Median(cpu[1]), goal);
  std::printf("  per pair: wall %s, CPU %s\n", RatioSpread(wall[0], wall[1]).c_str(),
              RatioSpread(cpu[0], cpu[1]).c_str());
}

std::string Joined(const std::vector<char*>& argv) {
  std::string text;
  for (char* a : argv) {
    if (a == nullptr) break;
    if (!text.empty()) text += ' ';
    // Only the program loses its directory: /usr/bin/ls /tmp becomes "ls /tmp".
    text += std::strrchr(a, '/') && a == argv[0] ? std::strrchr(a, '/') + 1 : a;
  }
  return text;
}
