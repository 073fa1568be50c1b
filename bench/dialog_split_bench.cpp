// The split's cost to the dialog's start: corvel, which hands the dialog's
// start over to the dialog's own program, against that program started
// directly.
//
//   dialog_split_bench REPS PROBE CORVEL DIALOG HANDOVER_DIR
//
// First the two to the end of the dialog's first paint (PROBE, preloaded,
// ends it there), REPS pairs: the figure itself, as noisy as a 15-40 ms
// start on a shared machine is. Then the hand-over's price alone, which is
// fixed and small and so measured over many more pairs: HANDOVER_DIR holds
// a copy of corvel beside a corvel-dialog that exits at once (a program of
// its own), run against that program started directly. That price, added to
// the dialog's measured start, gives the second, steadier figure.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/process_pairs.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: dialog_split_bench REPS PROBE CORVEL DIALOG HANDOVER_DIR\n");
    return 2;
  }
  const int reps = std::max(1, std::atoi(argv[1]));
  constexpr double kGoal = 1.02;
  std::vector<char*> dialog[2] = {{argv[3], nullptr}, {argv[4], nullptr}};
  PairRuns start;
  if (!RunPairs(dialog, reps, argv[2], &start)) return 1;
  const double dialogWall = Median(start.wallMs[1]), dialogCpu = Median(start.cpuMs[1]);
  const std::string names[2] = {"corvel", "corvel-dialog"};
  PrintPairRuns(
      "the dialog to its first paint: corvel starting it vs started directly, median of " +
          std::to_string(reps) + " interleaved pairs",
      names, kGoal, start);

  const std::string dir = argv[5];
  std::string corvel = dir + "/corvel", exitAtOnce = dir + "/corvel-dialog";
  std::vector<char*> handover[2] = {{corvel.data(), nullptr}, {exitAtOnce.data(), nullptr}};
  const int priceReps = reps * 100;
  PairRuns price;
  if (!RunPairs(handover, priceReps, nullptr, &price)) return 1;
  const double wall = MedianDifference(price.wallMs[0], price.wallMs[1]);
  const double cpu = MedianDifference(price.cpuMs[0], price.cpuMs[1]);
  std::printf(
      "the hand-over alone: corvel starting a program that exits at once vs that "
      "program, median of %d pairs' differences\n",
      priceReps);
  std::printf("  %-48s wall %7.3f ms   CPU %7.3f ms\n", "corvel, then the program",
              Median(price.wallMs[0]), Median(price.cpuMs[0]));
  std::printf("  %-48s wall %7.3f ms   CPU %7.3f ms   (yardstick)\n", "the program",
              Median(price.wallMs[1]), Median(price.cpuMs[1]));
  std::printf(
      "  price: wall %+.3f ms, CPU %+.3f ms; with it the dialog's start above: "
      "wall %.3fx, CPU %.3fx (goal <= %.2fx)\n",
      wall, cpu, (dialogWall + wall) / dialogWall, (dialogCpu + cpu) / dialogCpu, kGoal);
  return 0;
}
