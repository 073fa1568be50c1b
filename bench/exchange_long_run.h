// The exchange benchmark's long-run mode: one steady stream through the
// shipped dialog for a long time, with a row of figures every interval.
#pragma once

// exchange_bench --duration SECONDS [--rate N] [--every SECONDS]; argv as
// main got it. Returns the process's exit code (2 for bad arguments).
int RunExchangeLongRun(int argc, char** argv);
