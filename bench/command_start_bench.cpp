// Two command lines run in turns, each as a fresh process, for the wall time
// from fork to exit and the CPU the child spent (user + system, from wait4):
// the shipped program's command and a yardstick doing the same. Prints the
// medians, the median of the pairs' ratios with their spread, and the goal;
// judges nothing.
//
//   command_start_bench NAME GOAL REPS [--preload LIB] -- COMMAND... -- YARDSTICK...
// Each run's output is discarded; a run that fails is told and ends the bench.
// --preload puts LIB into both (LD_PRELOAD), e.g. a probe that ends the
// process at a moment it watches for.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
  double wallMs = 0, cpuMs = 0;
};

const char* g_preload = nullptr;

bool RunOnce(std::vector<char*>& argv, Sample* s) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), STDOUT_FILENO);
    if (g_preload != nullptr) setenv("LD_PRELOAD", g_preload, 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
  s->wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  s->cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "command_start_bench: %s exited with %d\n", argv[0],
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return false;
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// "1.02x [0.97..1.08]": the median of the per-pair ratios and their range.
std::string RatioSpread(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  std::sort(r.begin(), r.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.3fx [%.3f..%.3f]", Median(r), r.empty() ? 0 : r.front(),
                r.empty() ? 0 : r.back());
  return text;
}

std::string Joined(const std::vector<char*>& argv) {
  std::string text;
  for (char* a : argv) {
    if (a == nullptr) break;
    if (!text.empty()) text += ' ';
    text += std::strrchr(a, '/') && a == argv[0] ? std::strrchr(a, '/') + 1 : a;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 4;
  if (argc > 5 && std::strcmp(argv[4], "--preload") == 0) {
    g_preload = argv[5];
    first = 6;
  }
  if (argc < first + 3 || std::strcmp(argv[first], "--") != 0) {
    std::fprintf(stderr,
                 "usage: command_start_bench NAME GOAL REPS [--preload LIB] -- COMMAND... -- "
                 "YARDSTICK...\n");
    return 2;
  }
  const char* name = argv[1];
  const double goal = std::atof(argv[2]);
  const int reps = std::max(1, std::atoi(argv[3]));
  std::vector<char*> cmd[2];
  int which = 0;
  for (int i = first + 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0 && which == 0) {
      which = 1;
      continue;
    }
    cmd[which].push_back(argv[i]);
  }
  if (cmd[0].empty() || cmd[1].empty()) return 2;
  cmd[0].push_back(nullptr);
  cmd[1].push_back(nullptr);
  std::vector<double> wall[2], cpu[2];
  // One run of each first, untimed: the page cache holds both afterwards.
  for (int k = 0; k < 2; ++k) {
    Sample s;
    if (!RunOnce(cmd[k], &s)) return 1;
  }
  for (int i = 0; i < reps; ++i) {
    for (int k = 0; k < 2; ++k) {
      Sample s;
      if (!RunOnce(cmd[k], &s)) return 1;
      wall[k].push_back(s.wallMs);
      cpu[k].push_back(s.cpuMs);
    }
  }
  std::printf("%s: median of %d interleaved pairs, each a fresh process\n", name, reps);
  std::printf("  %-48s wall %7.2f ms   CPU %7.2f ms\n", Joined(cmd[0]).c_str(), Median(wall[0]),
              Median(cpu[0]));
  std::printf("  %-48s wall %7.2f ms   CPU %7.2f ms   (yardstick)\n", Joined(cmd[1]).c_str(),
              Median(wall[1]), Median(cpu[1]));
  std::printf("  ratio: wall %.2fx, CPU %.2fx (goal <= %.2fx)\n", Median(wall[0]) / Median(wall[1]),
              Median(cpu[0]) / Median(cpu[1]), goal);
  std::printf("  per pair: wall %s, CPU %s\n", RatioSpread(wall[0], wall[1]).c_str(),
              RatioSpread(cpu[0], cpu[1]).c_str());
  return 0;
}
