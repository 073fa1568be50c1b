// The one entry point every fuzz target defines. libFuzzer calls it under
// clang (make fuzz); the replay driver calls it with each corpus file in the
// normal builds, so an input that once failed keeps being run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A disagreement with the reference model: say which, then stop as a crash
// does, so libFuzzer saves the input and the replay fails.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)
