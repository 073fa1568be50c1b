/*
 * Tunes glibc's malloc for the whole process; each function only sets mallopt parameters.
 */
#include "platform/win32/heapapi.h"

#include <malloc.h>

namespace corvel::win32 {

void UseOneHeapForAllThreads() { mallopt(M_ARENA_MAX, 1); }

void KeepLargeBlocksMapped() {
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 2 * 1024 * 1024);
}

}  // namespace corvel::win32
