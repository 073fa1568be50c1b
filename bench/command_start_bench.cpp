// Two command lines run in turns (process_pairs.h): the shipped program's
// command and a yardstick doing the same. Prints the medians, the median of
// the pairs' ratios with their spread, and the goal; judges nothing.
//
//   command_start_bench NAME GOAL REPS [--preload LIB] -- COMMAND... -- YARDSTICK...
// A run that fails is told and ends the bench.
// --preload puts LIB into both (LD_PRELOAD), e.g. a probe that ends the
// process at a moment it watches for.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/process_pairs.h"

int main(int argc, char** argv) {
  int first = 4;
  const char* preload = nullptr;
  if (argc > 5 && std::strcmp(argv[4], "--preload") == 0) {
    preload = argv[5];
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
  PairRuns runs;
  if (!RunPairs(cmd, reps, preload, &runs)) return 1;
  const auto& wall = runs.wallMs;
  const auto& cpu = runs.cpuMs;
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
