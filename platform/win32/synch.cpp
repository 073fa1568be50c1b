#include "platform/win32/synch.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <system_error>

#include "platform/win32/fd_file.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"

namespace corvel::win32 {
namespace {

class EventObject final : public KernelObject {
 public:
  // Its eventfd is written only while a wait polls it: a reader's read event
  // is set and reset once per report, mostly with nobody in poll().
  EventObject() : m_signal(Signal::Polling::kWhileWaited) { SetWaitSignal(&m_signal, true); }
  Signal& signal() { return m_signal; }

 private:
  Signal m_signal;
};

// The event behind h for one call that does not block, or nullptr with
// ERROR_INVALID_HANDLE.
EventObject* EventOf(const HandleUse& use) {
  KernelObject* raw = use.object();
  if (raw == nullptr || !raw->IsEvent()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<EventObject*>(raw);
}

}  // namespace
}  // namespace corvel::win32

using namespace corvel::win32;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  if (!bManualReset || lpName != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  std::shared_ptr<EventObject> event;
  try {
    event = std::make_shared<EventObject>();
  } catch (const std::system_error& e) {
    SetLastErrorFromErrno(e.code().value());
    return nullptr;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (bInitialState) event->signal().Set();
  return InsertHandle(std::move(event));
}

BOOL SetEvent(HANDLE hEvent) {
  const HandleUse use(hEvent);
  EventObject* event = EventOf(use);
  if (!event) return FALSE;
  event->signal().Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
  // A reader resets its read event once per report: no more than a use.
  handle_detail::Slot* slot = handle_detail::TryBeginUse(hEvent);
  if (slot == nullptr || !slot->raw->IsEvent()) [[unlikely]] {
    if (slot != nullptr) handle_detail::EndUse(slot);
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  static_cast<EventObject*>(slot->raw)->signal().Reset();
  handle_detail::EndUse(slot);
  return TRUE;
}

BOOL CloseHandle(HANDLE hObject) { return RemoveHandle(hObject) ? TRUE : FALSE; }

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

namespace {

// The wait for up to kMax objects, its arrays on the stack: a reader waits
// once per report on two handles, and the work per report is what this
// costs on top of poll(). Each object is held by a use of its handle
// (kernel_object.h), so a close meanwhile leaves it alive until the wait
// ends; so is each file whose read the wait carries out.
// The file whose read runs on a signal the wait polls, found by its handle
// and held by a use of it while the wait polls its fd (a file closed
// meanwhile is skipped: its close ends the transfer).
[[gnu::always_inline]] inline void AddDriver(void* driven, handle_detail::Slot** slot,
                                             FdFile** driver, pollfd* fd, DWORD* uses,
                                             DWORD* drivers) {
  *slot = handle_detail::TryBeginUse(driven);
  if (*slot == nullptr) return;
  ++*uses;
  if (FdFile* d = (*slot)->raw->AsDriver()) {
    *driver = d;
    *fd = pollfd{d->Fd(), d->Events(), 0};
    ++*drivers;
  }
}

// A transfer whose fd is ready is carried out here; its completion sets
// its signal.
[[gnu::always_inline]] inline void RunDrivers(FdFile* const* drivers, const pollfd* fds,
                                              DWORD count) {
  for (DWORD j = 0; j < count; ++j) {
    if (fds[j].revents != 0) drivers[j]->Ready(fds[j].revents);
  }
}

// The uses of a wait's handles, ended together.
template <DWORD kMax>
struct UseSet {
  handle_detail::Slot* slots[kMax];
  DWORD count = 0;
  ~UseSet() { EndAll(); }
  void EndAll() {
    for (DWORD i = 0; i < count; ++i) handle_detail::EndUse(slots[i]);
    count = 0;
  }
};

// kCount: the number of handles when fixed at build time (the loops then
// unroll and the arrays stay in registers), or 0 for up to the maximum.
template <DWORD kCount>
DWORD WaitForAny(DWORD count, const HANDLE* lpHandles, DWORD dwMilliseconds) {
  constexpr DWORD kMax = kCount != 0 ? kCount : MAXIMUM_WAIT_OBJECTS;
  const DWORD nCount = kCount != 0 ? kCount : count;
  UseSet<kMax> uses;
  Signal* signals[kMax];
  for (DWORD i = 0; i < nCount; ++i) {
    handle_detail::Slot* slot = handle_detail::TryBeginUse(lpHandles[i]);
    if (slot == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    uses.slots[uses.count++] = slot;
    signals[i] = slot->raw->WaitSignal();
    if (signals[i] == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }

  using Clock = std::chrono::steady_clock;
  const bool forever = dwMilliseconds == INFINITE;
  Clock::time_point deadline;  // a clock read only for a wait with a limit
  if (!forever) deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
  pollfd fds[2 * kMax];
  UseSet<kMax> driverUses;
  FdFile* drivers[kMax];
  for (;;) {
    DWORD nDrivers = 0;
    for (DWORD i = 0; i < nCount; ++i) {
      void* driven = nullptr;
      if (signals[i]->BeginPoll(&driven)) {
        for (DWORD j = 0; j < i; ++j) signals[j]->EndPoll();
        return WAIT_OBJECT_0 + i;
      }
      fds[i] = pollfd{signals[i]->PollFd(), POLLIN, 0};
      if (driven != nullptr) {
        AddDriver(driven, &driverUses.slots[driverUses.count], &drivers[nDrivers],
                  &fds[nCount + nDrivers], &driverUses.count, &nDrivers);
      }
    }
    int timeout = -1;
    if (!forever) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      timeout = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    const int n = ::poll(fds, nCount + nDrivers, timeout);
    for (DWORD j = 0; j < nCount; ++j) signals[j]->EndPoll();
    if (n < 0) {
      const int err = errno;
      driverUses.EndAll();
      if (err != EINTR) {
        SetLastErrorFromErrno(err);
        return WAIT_FAILED;
      }
      continue;
    }
    RunDrivers(drivers, fds + nCount, nDrivers);
    driverUses.EndAll();
    // The lowest index whose signal is set. The flags, not poll's revents,
    // decide: a signal reset between poll and here must not count.
    if (n > 0 || !forever) {
      for (DWORD i = 0; i < nCount; ++i) {
        if (signals[i]->IsSet()) return WAIT_OBJECT_0 + i;
      }
    }
    if (n == 0 && !forever && Clock::now() >= deadline) return WAIT_TIMEOUT;
  }
}

// A reader's wait, once per report: two handles, no limit. Straight-line,
// as the loops of the general wait cost as much as the rest of its path.
DWORD WaitForTwo(const HANDLE* lpHandles) {
  handle_detail::Slot* const a = handle_detail::TryBeginUse(lpHandles[0]);
  handle_detail::Slot* const b = a ? handle_detail::TryBeginUse(lpHandles[1]) : nullptr;
  Signal* const sa = a ? a->raw->WaitSignal() : nullptr;
  Signal* const sb = b ? b->raw->WaitSignal() : nullptr;
  DWORD result = WAIT_FAILED;
  if (sa == nullptr || sb == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
  } else {
    for (;;) {
      void* drivenA = nullptr;
      void* drivenB = nullptr;
      if (sa->BeginPoll(&drivenA)) {
        result = WAIT_OBJECT_0;
        break;
      }
      if (sb->BeginPoll(&drivenB)) {
        sa->EndPoll();
        result = WAIT_OBJECT_0 + 1;
        break;
      }
      pollfd fds[4];  // poll() reads only those filled
      fds[0] = {sa->PollFd(), POLLIN, 0};
      fds[1] = {sb->PollFd(), POLLIN, 0};
      handle_detail::Slot* driverSlots[2];
      FdFile* drivers[2];
      DWORD uses = 0, nDrivers = 0;
      if (drivenA != nullptr) {
        AddDriver(drivenA, &driverSlots[0], &drivers[0], &fds[2], &uses, &nDrivers);
      }
      if (drivenB != nullptr) {
        AddDriver(drivenB, &driverSlots[uses], &drivers[nDrivers], &fds[2 + nDrivers], &uses,
                  &nDrivers);
      }
      // A count known here for the usual one driver: the call is checked
      // when built rather than at each report.
      const int n = nDrivers == 1 ? ::poll(fds, 3, -1) : ::poll(fds, 2 + nDrivers, -1);
      sa->EndPoll();
      sb->EndPoll();
      if (n < 0) [[unlikely]] {
        const int err = errno;
        for (DWORD j = 0; j < uses; ++j) handle_detail::EndUse(driverSlots[j]);
        if (err != EINTR) {
          SetLastErrorFromErrno(err);
          break;
        }
        continue;
      }
      // Two at most: unrolled, the first without a loop's count.
      if (n > 0 && nDrivers != 0) {
        if (fds[2].revents != 0) drivers[0]->Ready(fds[2].revents);
        if (nDrivers == 2 && fds[3].revents != 0) drivers[1]->Ready(fds[3].revents);
      }
      if (uses != 0) {
        handle_detail::EndUse(driverSlots[0]);
        if (uses == 2) handle_detail::EndUse(driverSlots[1]);
      }
      // The flags, not poll's revents, decide: a signal reset between poll
      // and here must not count.
      if (sa->IsSet()) {
        result = WAIT_OBJECT_0;
        break;
      }
      if (sb->IsSet()) {
        result = WAIT_OBJECT_0 + 1;
        break;
      }
    }
  }
  if (b != nullptr) handle_detail::EndUse(b);
  if (a != nullptr) handle_detail::EndUse(a);
  return result;
}

}  // namespace

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds) {
  if (bWaitAll) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  if (nCount == 2 && dwMilliseconds == INFINITE) return WaitForTwo(lpHandles);
  if (nCount == 2) return WaitForAny<2>(nCount, lpHandles, dwMilliseconds);
  if (nCount == 1) return WaitForAny<1>(nCount, lpHandles, dwMilliseconds);
  return WaitForAny<0>(nCount, lpHandles, dwMilliseconds);
}
