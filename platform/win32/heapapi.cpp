#include "platform/win32/heapapi.h"

#include <malloc.h>

namespace corvel::win32 {

void UseOneHeapForAllThreads() { mallopt(M_ARENA_MAX, 1); }

}  // namespace corvel::win32
