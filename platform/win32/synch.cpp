#include "platform/win32/synch.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"

namespace corvel::win32 {
namespace {

class EventObject final : public KernelObject {
 public:
  // Its eventfd is written only while a wait polls it: a reader's read event
  // is set and reset once per report, mostly with nobody in poll().
  EventObject() : m_signal(Signal::Polling::kWhileWaited) {}
  Signal* WaitSignal() override { return &m_signal; }
  Signal& signal() { return m_signal; }

 private:
  Signal m_signal;
};

// The event behind h for one call that does not block, or nullptr with
// ERROR_INVALID_HANDLE.
EventObject* EventOf(const HandleUse& use) {
  // EventObject is final: an exact type test, cheaper than a dynamic_cast.
  // The object is named first: clang warns of a dereference inside typeid.
  KernelObject* raw = use.object();
  if (raw == nullptr || typeid(*raw) != typeid(EventObject)) {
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
  const HandleUse use(hEvent);
  EventObject* event = EventOf(use);
  if (!event) return FALSE;
  event->signal().Reset();
  return TRUE;
}

BOOL CloseHandle(HANDLE hObject) { return RemoveHandle(hObject) ? TRUE : FALSE; }

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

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
  // A reader waits once per report on two handles: those few need no heap.
  // Each object is held by a use of its handle (kernel_object.h), so a
  // close meanwhile leaves it alive until the wait ends.
  constexpr DWORD kInline = 4;
  HandleUse inlineUses[kInline];
  std::shared_ptr<WaitDriver> inlineDrivers[kInline];
  std::unique_ptr<HandleUse[]> heapUses;
  std::vector<std::shared_ptr<WaitDriver>> heapDrivers;
  HandleUse* uses = inlineUses;
  std::shared_ptr<WaitDriver>* drivers = inlineDrivers;
  if (nCount > kInline) {
    heapUses = std::make_unique<HandleUse[]>(nCount);
    heapDrivers.resize(nCount);
    uses = heapUses.get();
    drivers = heapDrivers.data();
  }
  Signal* signals[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i) {
    signals[i] = uses[i].Use(lpHandles[i]) ? uses[i].object()->WaitSignal() : nullptr;
    if (signals[i] == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }

  using Clock = std::chrono::steady_clock;
  const bool forever = dwMilliseconds == INFINITE;
  Clock::time_point deadline;  // a clock read only for a wait with a limit
  if (!forever) deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
  pollfd fds[2 * MAXIMUM_WAIT_OBJECTS];
  auto endPolls = [&](DWORD registered) {
    for (DWORD j = 0; j < registered; ++j) signals[j]->EndPoll();
  };
  // The lowest index whose signal is set, or nCount. The flags, not poll's
  // revents, decide: a signal reset between poll and here must not count.
  auto firstSet = [&] {
    DWORD i = 0;
    while (i < nCount && !signals[i]->IsSet()) ++i;
    return i;
  };
  for (;;) {
    DWORD nDrivers = 0;
    for (DWORD i = 0; i < nCount; ++i) {
      std::shared_ptr<WaitDriver> driver;
      if (signals[i]->BeginPoll(&driver)) {
        endPolls(i);
        return WAIT_OBJECT_0 + i;
      }
      fds[i] = pollfd{signals[i]->PollFd(), POLLIN, 0};
      if (driver) drivers[nDrivers++] = std::move(driver);
    }
    for (DWORD j = 0; j < nDrivers; ++j) {
      fds[nCount + j] = pollfd{drivers[j]->Fd(), drivers[j]->Events(), 0};
    }
    int timeout = -1;
    if (!forever) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      timeout = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    const int n = ::poll(fds, nCount + nDrivers, timeout);
    const int err = errno;
    endPolls(nCount);
    if (n < 0 && err != EINTR) {
      SetLastErrorFromErrno(err);
      return WAIT_FAILED;
    }
    // A transfer whose fd is ready is carried out here; its completion sets
    // its signal.
    for (DWORD j = 0; j < nDrivers; ++j) {
      if (n > 0 && fds[nCount + j].revents != 0) drivers[j]->Ready(fds[nCount + j].revents);
      drivers[j].reset();
    }
    if (n > 0) {
      if (const DWORD i = firstSet(); i < nCount) return WAIT_OBJECT_0 + i;
    }
    if (n == 0 && !forever && Clock::now() >= deadline) {
      const DWORD i = firstSet();
      return i < nCount ? WAIT_OBJECT_0 + i : WAIT_TIMEOUT;
    }
  }
}
