#include <QEventLoop>
#include <QSocketNotifier>
#include <memory>

#include "platform/ui/cwinapp.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"

DWORD AfxPumpMessagesUntilSignalled(HANDLE hObject) {
  // Held for the wait, so that closing the handle meanwhile is safe.
  const auto object = corvel::win32::ReferenceHandle(hObject);
  corvel::win32::Signal* signal = object ? object->WaitSignal() : nullptr;
  if (signal == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // Registered as a poller: an event's eventfd is written only for those.
  void* driver = nullptr;  // a read's; not carried out here
  if (signal->BeginPoll(&driver)) return WAIT_OBJECT_0;
  QEventLoop loop;
  QSocketNotifier notifier(signal->PollFd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
  // Armed before this check: a signal set in between still ends the loop.
  if (!signal->IsSet()) loop.exec();
  signal->EndPoll();
  return WAIT_OBJECT_0;
}
