#include "platform/win32/heapapi.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The heaps (glibc's arenas) malloc_info lists.
int HeapCount() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (out == nullptr) return -1;
  malloc_info(0, out);
  std::fclose(out);
  int heaps = 0;
  for (const char* p = text; (p = std::strstr(p, "<heap nr=")) != nullptr; ++p) ++heaps;
  std::free(text);
  return heaps;
}

struct HeapRow {
  const char* name;
  bool oneHeap;
  int heaps;  // after a second thread has allocated and freed
};

TEST(HeapDeathTest, ThreadsShareTheOneHeapOnlyWhenAsked) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocator has no arenas";
#endif
  // A fresh process each: arenas made by earlier tests would be counted.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const HeapRow rows[] = {
      {"asked", true, 1},
      // The control: glibc's own default, so the count sees a thread's arena.
      {"not asked", false, 2},
  };
  for (const HeapRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          if (row.oneHeap) corvel::win32::UseOneHeapForAllThreads();
          std::thread([] { std::free(std::malloc(64)); }).join();
          std::exit(HeapCount());
        },
        ::testing::ExitedWithCode(row.heaps), "");
  }
}

}  // namespace
