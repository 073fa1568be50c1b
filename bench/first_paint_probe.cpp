// Preloaded (LD_PRELOAD) into a program that a start-up benchmark starts, the
// same way into the shipped program and into its yardstick, so that neither
// holds any measuring code. It links no Qt library itself: a preloaded
// library and what it needs join the program's global scope, which the
// dynamic loader searches first for every symbol of every library loaded
// later, so a Qt-linked probe would make the dialog module's load dearer
// than it is without the probe. Its Qt half (first_paint_watch.cpp) is
// loaded on its own, outside that scope.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void LoadFirstPaintWatch() {
  if (dlopen(CORVEL_FIRST_PAINT_WATCH, RTLD_LAZY | RTLD_LOCAL) == nullptr) {
    std::fprintf(stderr, "first_paint_probe: %s\n", dlerror());
    std::_Exit(126);
  }
}

}  // namespace
