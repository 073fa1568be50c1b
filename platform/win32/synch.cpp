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

std::shared_ptr<EventObject> ReferenceEvent(HANDLE h) {
  std::shared_ptr<KernelObject> object = ReferenceHandle(h);
  // EventObject is final: an exact type test, cheaper than a dynamic_cast.
  // The object is named first: clang warns of a dereference inside typeid.
  const KernelObject* raw = object.get();
  if (raw == nullptr || typeid(*raw) != typeid(EventObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<EventObject>(std::move(object));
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
  auto event = ReferenceEvent(hEvent);
  if (!event) return FALSE;
  event->signal().Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
  auto event = ReferenceEvent(hEvent);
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
  constexpr DWORD kInline = 4;
  std::shared_ptr<KernelObject> inlineObjects[kInline];
  std::shared_ptr<WaitDriver> inlineDrivers[kInline];
  std::vector<std::shared_ptr<KernelObject>> heapObjects;
  std::vector<std::shared_ptr<WaitDriver>> heapDrivers;
  std::shared_ptr<KernelObject>* objects = inlineObjects;
  std::shared_ptr<WaitDriver>* drivers = inlineDrivers;
  if (nCount > kInline) {
    heapObjects.resize(nCount);
    heapDrivers.resize(nCount);
    objects = heapObjects.data();
    drivers = heapDrivers.data();
  }
  Signal* signals[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i) {
    objects[i] = ReferenceHandle(lpHandles[i]);
    signals[i] = objects[i] ? objects[i]->WaitSignal() : nullptr;
    if (signals[i] == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }

  using Clock = std::chrono::steady_clock;
  const bool forever = dwMilliseconds == INFINITE;
  const auto deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
  pollfd fds[2 * MAXIMUM_WAIT_OBJECTS];
  auto endPolls = [&](DWORD registered) {
    for (DWORD j = 0; j < registered; ++j) signals[j]->EndPoll();
  };
  for (;;) {
    // The flags, not poll's revents, decide: they are read under each
    // signal's lock (ordering the setter's writes before ours), and a signal
    // reset between poll and here must not count.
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
    // its signal, which the next pass finds.
    for (DWORD j = 0; j < nDrivers; ++j) {
      if (n > 0 && fds[nCount + j].revents != 0) drivers[j]->Ready(fds[nCount + j].revents);
      drivers[j].reset();
    }
    if (n == 0 && !forever && Clock::now() >= deadline) {
      for (DWORD i = 0; i < nCount; ++i) {
        if (signals[i]->IsSet()) return WAIT_OBJECT_0 + i;
      }
      return WAIT_TIMEOUT;
    }
  }
}
