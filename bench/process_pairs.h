// Two command lines run in turns, each as a fresh process: the wall time
// from fork to exit and the CPU the child spent (user + system, from wait4).
// Shared by the start-up benchmarks; judges nothing.
#pragma once

#include <string>
#include <vector>

struct PairRuns {
  std::vector<double> wallMs[2], cpuMs[2];  // [0] the command, [1] the yardstick
};

// Runs cmd[0] and cmd[1] (each NULL-terminated) once untimed (the page cache
// holds both afterwards), then reps times each in turns, output discarded;
// preload (or nullptr) goes into both as LD_PRELOAD. False, after a line on
// stderr, when a run did not exit with 0.
bool RunPairs(std::vector<char*> cmd[2], int reps, const char* preload, PairRuns* runs);

double Median(std::vector<double> v);

// "1.02x [0.97..1.08]": the median of the per-pair ratios a[i] / b[i] and
// their range.
std::string RatioSpread(const std::vector<double>& a, const std::vector<double>& b);

// The median of the per-pair differences a[i] - b[i].
double MedianDifference(const std::vector<double>& a, const std::vector<double>& b);

// Prints the runs under title: each side's median wall time and CPU (names[1]
// marked as the yardstick), the ratio of the medians with goal, and the
// median of the pairs' ratios with their spread.
void PrintPairRuns(const std::string& title, const std::string names[2], double goal,
                   const PairRuns& runs);

// The command line as printed: the program's file name, then its arguments.
std::string Joined(const std::vector<char*>& argv);
