// The rules of events and waits, pinned down as client code.
#include "platform/win32/synch.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win32/kernel_object.h"
#include "platform/win32/signal.h"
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

bool FdReadable(const corvel::win32::Signal& s) {
  pollfd p{s.PollFd(), POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

// A read event is set and reset once per report, mostly with nobody in
// poll(): its eventfd is written only for a registered poller.
TEST(Signals, TheEventfdIsWrittenOnlyWhileSomeonePollsIt) {
  using corvel::win32::Signal;
  struct Case {
    const char* what;
    Signal::Polling polling;
    bool poller;    // a waiter between BeginPoll and EndPoll during the set
    bool clearing;  // set by the end of a carried-out transfer
    bool fdSet;
  };
  const Case cases[] = {
      {"set, nobody polls", Signal::Polling::kWhileWaited, false, false, false},
      {"transfer ends, nobody polls", Signal::Polling::kWhileWaited, false, true, false},
      {"set while a waiter polls", Signal::Polling::kWhileWaited, true, false, true},
      {"transfer ends while a waiter polls", Signal::Polling::kWhileWaited, true, true, true},
      {"polled by anyone", Signal::Polling::kAlways, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Signal s(c.polling);
    void* driver = nullptr;
    if (c.poller) {
      ASSERT_FALSE(s.BeginPoll(&driver));
    }
    c.clearing ? s.SetClearingDriver() : s.Set();
    s.Set();  // idempotent
    EXPECT_TRUE(s.IsSet());
    EXPECT_EQ(FdReadable(s), c.fdSet);
    if (c.poller) s.EndPoll();
    EXPECT_TRUE(s.BeginPoll(&driver));  // set: nothing to wait for
    s.Reset();
    EXPECT_FALSE(s.IsSet());
    EXPECT_FALSE(FdReadable(s));
    // The look that found it set left no poller behind.
    s.Set();
    EXPECT_EQ(FdReadable(s), c.polling == Signal::Polling::kAlways);
  }
}

// Two threads hand a turn back and forth, each resetting what woke it: a
// set that lands before, during or after the other's poll() wakes it.
TEST(Waits, SetsRacingAWaiterLoseNoWakeUp) {
  Event ping, pong;
  constexpr int kRounds = 2000;
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (WaitForSingleObject(ping.h, 5000) != WAIT_OBJECT_0) return;
      ResetEvent(ping.h);
      SetEvent(pong.h);
    }
  });
  int rounds = 0;
  for (; rounds < kRounds; ++rounds) {
    SetEvent(ping.h);
    if (WaitForSingleObject(pong.h, 5000) != WAIT_OBJECT_0) break;
    ResetEvent(pong.h);
  }
  other.join();
  EXPECT_EQ(rounds, kRounds);
}

// For each count the wait has a path of its own for (one, two, more).
TEST(Waits, LowestSignalledIndexWins) {
  for (DWORD count = 1; count <= 5; ++count) {
    SCOPED_TRACE(count);
    std::vector<Event> events(count);
    std::vector<HANDLE> set;
    for (const Event& e : events) set.push_back(e.h);
    EXPECT_EQ(WaitForMultipleObjects(count, set.data(), FALSE, 0), WAIT_TIMEOUT);
    for (DWORD i = count; i-- > 0;) {
      SetEvent(set[i]);
      EXPECT_EQ(WaitForMultipleObjects(count, set.data(), FALSE, INFINITE), WAIT_OBJECT_0 + i);
    }
  }
}

TEST(Waits, BadArgumentsFail) {
  Event a, b;
  for (const DWORD limit : {DWORD{0}, INFINITE}) {
    for (DWORD count = 1; count <= 3; ++count) {
      for (DWORD bad = 0; bad < count; ++bad) {
        SCOPED_TRACE(testing::Message() << limit << " " << count << " " << bad);
        HANDLE set[] = {a.h, b.h, a.h};
        set[bad] = bad == 1 ? INVALID_HANDLE_VALUE : nullptr;
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(WaitForMultipleObjects(count, set, FALSE, limit), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
      }
    }
  }
  HANDLE set[] = {a.h, nullptr};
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

// A wait holds its objects by a use of their handles: a close meanwhile
// neither waits for the wait nor ends it, and the object goes when it ends.
TEST(Waits, ACloseDuringAWaitReturnsAtOnceAndTheWaitGoesOn) {
  const auto before = corvel::win32::OpenHandleCount();
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Event stop;
  std::atomic<DWORD> result{WAIT_FAILED};
  std::thread waiter([&] {
    const HANDLE set[] = {h, stop.h};
    result = WaitForMultipleObjects(2, set, FALSE, 5000);  // a hang guard, not a timing
  });
  std::this_thread::sleep_for(20ms);  // let it reach its poll()
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_EQ(corvel::win32::OpenHandleCount(), before + 1);
  SetEvent(stop.h);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0 + 1);
  EXPECT_FALSE(SetEvent(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Lookups take no lock: one that races a close finds the object or nothing,
// and a closed value never reaches the object that takes its slot later.
TEST(Handles, AClosedValueNeverReachesAnotherObject) {
  HANDLE old = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(old));
  std::atomic<HANDLE> current{nullptr};
  std::atomic<bool> done{false};
  std::thread setter([&] {
    while (!done) {
      if (!SetEvent(current.load())) {
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
      }
    }
  });
  int strays = 0;
  for (int i = 0; i < 3000; ++i) {  // enough for the old slot to come round again
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(h, old);
    current = h;
    if (SetEvent(old)) ++strays;
    current = nullptr;
    CloseHandle(h);
  }
  done = true;
  setter.join();
  EXPECT_EQ(strays, 0);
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
