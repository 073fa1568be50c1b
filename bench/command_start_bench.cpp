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
#include <string>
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
  const std::string names[2] = {Joined(cmd[0]), Joined(cmd[1])};
  PrintPairRuns(std::string(name) + ": median of " + std::to_string(reps) +
                    " interleaved pairs, each a fresh process",
                names, goal, runs);
  return 0;
}
