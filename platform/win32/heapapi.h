// The heap, as far as the commands need it. A deliberate extension with no
// Windows counterpart (its process heap is one heap already).
#pragma once

namespace corvel::win32 {

// From now on every thread allocates from the process's one heap, under its
// lock, instead of glibc giving each new thread that allocates or frees an
// arena of its own (a 64 MiB reservation mapped, trimmed and protected).
// For a process whose threads are few, short-lived and seldom allocate, as a
// command's writer and closing threads. Call before starting threads.
void UseOneHeapForAllThreads();

}  // namespace corvel::win32
