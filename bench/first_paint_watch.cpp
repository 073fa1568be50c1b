// Preloaded into the shipped program by startup_bench: the first-paint
// watch, without any code of the program's.
#include "bench/first_paint_watch.h"
