// The program's first code, before the C runtime's start (program_entry.cpp,
// made the entry point of a statically linked program on x86-64): a program
// may hand itself over to another here, at the price of its exec alone.
//
// Code that runs this early sees no thread data (no errno, no stack
// protector's guard), and no pointer stored in the program's data is valid
// yet (a position-independent program relocates itself in the runtime's
// start): it calls only what this header gives, and reads only constants
// and arrays of characters. Its files are built as corvel_before_runtime()
// says.
#pragma once

#include <sys/syscall.h>

#include <cstddef>

// Defined by the program: called with the process's initial arguments and
// environment; when it returns, the C runtime starts as usual and main runs
// with the same arguments.
extern "C" void CorvelBeforeRuntime(int argc, char** argv, char** envp);

namespace corvel::win32 {

// The early entry exists on x86-64 alone; elsewhere these calls only fail.
inline long BeforeRuntimeSyscall(long number, long a, long b, long c) {
#if defined(__x86_64__)
  long result;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(a), "S"(b), "d"(c)
               : "rcx", "r11", "memory");
  return result;
#else
  (void)number, (void)a, (void)b, (void)c;
  return -38;  // ENOSYS
#endif
}

// readlink(): the link's length (not terminated; size means it may be cut),
// or -errno.
inline long BeforeRuntimeReadLink(const char* path, char* buffer, size_t size) {
  return BeforeRuntimeSyscall(SYS_readlink, reinterpret_cast<long>(path),
                              reinterpret_cast<long>(buffer), static_cast<long>(size));
}

// execve(): returns only on failure, with -errno (-ENOENT: no file there).
inline long BeforeRuntimeExec(const char* path, char* const* argv, char* const* envp) {
  return BeforeRuntimeSyscall(SYS_execve, reinterpret_cast<long>(path),
                              reinterpret_cast<long>(argv), reinterpret_cast<long>(envp));
}

}  // namespace corvel::win32
