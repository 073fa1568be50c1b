#include "platform/win32/process.h"

#include <unistd.h>

intptr_t _execv(const char* cmdname, const char* const* argv) {
  // execv's argv is char* const* for C's sake; it writes nothing through it.
  ::execv(cmdname, const_cast<char* const*>(argv));
  return -1;
}
