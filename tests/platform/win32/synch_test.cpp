// The rules of events and waits, pinned down as client code.
#include "platform/win32/synch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An unsignalled manual-reset event, closed at the end of the scope.
struct Event {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Event() { CloseHandle(h); }
};

TEST(Events, ManualResetStaysSignalledUntilReset) {
  Event e;
  ASSERT_NE(e.h, nullptr);
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(e.h));
  EXPECT_TRUE(SetEvent(e.h));  // idempotent
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e.h, INFINITE), WAIT_OBJECT_0);  // not consumed
  EXPECT_TRUE(ResetEvent(e.h));
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_TIMEOUT);
}

TEST(Events, InitialStateAndRefusedKinds) {
  HANDLE on = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(on, 0), WAIT_OBJECT_0);
  CloseHandle(on);
  EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, nullptr), nullptr);  // auto-reset
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"named"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(Events, ClosedOrForeignHandlesFailWithInvalidHandle) {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
  EXPECT_FALSE(SetEvent(nullptr));
}

TEST(Waits, LowestSignalledIndexWins) {
  Event a, b, c;
  HANDLE set[] = {a.h, b.h, c.h};
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(c.h);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, INFINITE), WAIT_OBJECT_0 + 2);
  SetEvent(b.h);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  SetEvent(a.h);
  EXPECT_EQ(WaitForMultipleObjects(3, set, FALSE, INFINITE), WAIT_OBJECT_0);
}

TEST(Waits, BadArgumentsFail) {
  Event a;
  HANDLE set[] = {a.h, nullptr};
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForMultipleObjects(0, set, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForMultipleObjects(1, set, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(Waits, TimeoutIsHonoured) {
  Event e;
  const auto start = Clock::now();
  EXPECT_EQ(WaitForSingleObject(e.h, 50), WAIT_TIMEOUT);
  EXPECT_GE(Clock::now() - start, 50ms);
}

TEST(Waits, WakesWhenAnotherThreadSetsTheEvent) {
  Event readEvent, stopEvent;
  HANDLE set[] = {readEvent.h, stopEvent.h};
  int seenBySetter = 0;
  int value = 0;
  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    value = 42;  // must be visible to the waiter once it wakes
    SetEvent(stopEvent.h);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, set, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  seenBySetter = value;
  setter.join();
  EXPECT_EQ(seenBySetter, 42);
}

TEST(Waits, ClosingAHandleDuringAWaitIsSafe) {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread closer([&] {
    std::this_thread::sleep_for(10ms);
    CloseHandle(h);
  });
  EXPECT_EQ(WaitForSingleObject(h, 60), WAIT_TIMEOUT);
  closer.join();
}

TEST(Handles, CloseReleasesEverything) {
  const auto before = corvel::win32::OpenHandleCount();
  {
    Event a, b;
    EXPECT_EQ(corvel::win32::OpenHandleCount(), before + 2);
  }
  EXPECT_EQ(corvel::win32::OpenHandleCount(), before);
}

}  // namespace
