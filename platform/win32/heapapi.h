// The heap's settings the program makes, all of them here. Deliberate
// extensions with no Windows counterpart (its process heap behaves so already).
#pragma once

namespace corvel::win32 {

// From now on every thread allocates from the process's one heap, under its
// lock, instead of glibc giving each new thread that allocates or frees an
// arena of its own (a 64 MiB reservation mapped, trimmed and protected).
// For a process whose threads are few, short-lived and seldom allocate, as a
// command's writer and closing threads. Call before starting threads.
void UseOneHeapForAllThreads();

// Large blocks (1 MiB and more) always come from mappings of their own and go
// back whole, and the heap keeps up to 2 MiB free at its top. glibc's own
// rule raises the mapping threshold once the first large block is freed and
// then serves the copies of a big buffer that keeps being copied anew (the
// receive area's text) from the heap, where the freed ones stay as holes:
// memory grew by a quarter past the line limit. With the threshold fixed,
// glibc no longer raises the trim threshold along with it, and each receive
// tick's few hundred KB would go back to the system and come again as fresh
// pages; twice the mapping threshold, as glibc's own rule would have it.
void KeepLargeBlocksMapped();

}  // namespace corvel::win32
