// Start-up: the CPU a process spends from its start to the end of the first
// paint of its dialog, for the shipped program (corvel, as installed: the
// dialog module loaded on demand) and for the yardstick, a separate minimal
// Qt 6 Widgets program with the same controls, style and font
// (startup_yardstick.cpp). Both are started afresh from here, interleaved,
// with the same preloaded probe (first_paint_probe.cpp) reporting their
// first paint. Prints the medians and the median of the per-pair ratios with
// its spread.
//
//   startup_bench [pairs, default 21]
// Runs on QT_QPA_PLATFORM as set, offscreen when unset.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  double cpuMs = 0;
  double wallMs = 0;
};

// Starts program with the probe preloaded and reads its report.
bool RunChild(const char* program, Sample* out) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    setenv("LD_PRELOAD", CORVEL_FIRST_PAINT_PROBE, 1);
    execl(program, program, nullptr);
    _exit(127);
  }
  close(pipeFds[1]);
  char line[128] = {};
  std::size_t got = 0;
  for (ssize_t n;
       got < sizeof line - 1 && (n = read(pipeFds[0], line + got, sizeof line - 1 - got)) > 0;)
    got += static_cast<std::size_t>(n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  double cpu = 0;
  long long stamp = 0;
  if (std::sscanf(line, "%lf %lld", &cpu, &stamp) != 2) return false;
  out->cpuMs = cpu;
  out->wallMs =
      std::chrono::duration<double, std::milli>(Clock::time_point(Clock::duration(stamp)) - start)
          .count();
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    static char dir[] = "/tmp/corvel-startup-XXXXXX";
    if (mkdtemp(dir)) setenv("XDG_RUNTIME_DIR", dir, 1);
  }
  const char* programs[2] = {CORVEL_PROGRAM, CORVEL_STARTUP_YARDSTICK};
  std::vector<double> cpu[2], wall[2], cpuRatio, wallRatio;
  for (int i = 0; i < pairs; ++i) {
    Sample s[2];
    // Each pair in turn starts with the other program.
    for (int j = 0; j < 2; ++j) {
      const int k = (i + j) % 2;
      if (!RunChild(programs[k], &s[k])) {
        std::fprintf(stderr, "startup_bench: %s did not report its first paint\n", programs[k]);
        return 1;
      }
      cpu[k].push_back(s[k].cpuMs);
      wall[k].push_back(s[k].wallMs);
    }
    cpuRatio.push_back(s[0].cpuMs / s[1].cpuMs);
    wallRatio.push_back(s[0].wallMs / s[1].wallMs);
  }
  std::sort(cpuRatio.begin(), cpuRatio.end());
  std::sort(wallRatio.begin(), wallRatio.end());
  std::printf(
      "start-up, process start to the end of the first paint, %s, %d interleaved pairs\n"
      "(both programs started from outside with the same preloaded probe)\n",
      std::getenv("QT_QPA_PLATFORM"), pairs);
  std::printf("  %-44s CPU %6.1f ms   wall %6.1f ms\n", "corvel (the shipped program)",
              Median(cpu[0]), Median(wall[0]));
  std::printf("  %-44s CPU %6.1f ms   wall %6.1f ms\n",
              "yardstick: minimal Qt dialog, same controls", Median(cpu[1]), Median(wall[1]));
  std::printf(
      "  corvel / yardstick, median of the pairs' ratios: CPU %.2fx [%.2f..%.2f] (goal <= "
      "1.10x), wall %.2fx [%.2f..%.2f]\n",
      Median(cpuRatio), cpuRatio.front(), cpuRatio.back(), Median(wallRatio), wallRatio.front(),
      wallRatio.back());
  return 0;
}
