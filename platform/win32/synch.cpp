#include "platform/win32/synch.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"

namespace corvel::win32 {
namespace {

class EventObject final : public KernelObject {
 public:
  Signal* WaitSignal() override { return &m_signal; }
  Signal& signal() { return m_signal; }

 private:
  Signal m_signal;
};

std::shared_ptr<EventObject> ReferenceEvent(HANDLE h) {
  auto event = ReferenceHandleAs<EventObject>(h);
  if (!event) SetLastError(ERROR_INVALID_HANDLE);
  return event;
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
  std::vector<std::shared_ptr<KernelObject>> objects;
  std::vector<pollfd> fds;
  objects.reserve(nCount);
  fds.reserve(nCount);
  for (DWORD i = 0; i < nCount; ++i) {
    auto object = ReferenceHandle(lpHandles[i]);
    Signal* signal = object ? object->WaitSignal() : nullptr;
    if (signal == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    fds.push_back(pollfd{signal->PollFd(), POLLIN, 0});
    objects.push_back(std::move(object));
  }

  using Clock = std::chrono::steady_clock;
  const bool forever = dwMilliseconds == INFINITE;
  const auto deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
  for (;;) {
    // The flags, not poll's revents, decide: they are read under each
    // signal's lock (ordering the setter's writes before ours), and a signal
    // reset between poll and here must not count.
    for (DWORD i = 0; i < nCount; ++i) {
      if (objects[i]->WaitSignal()->IsSet()) return WAIT_OBJECT_0 + i;
    }
    int timeout = -1;
    if (!forever) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return WAIT_TIMEOUT;
      timeout = static_cast<int>(left.count());
    }
    const int n = ::poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) {
      SetLastErrorFromErrno(errno);
      return WAIT_FAILED;
    }
  }
}
