#include <QEventLoop>
#include <QSocketNotifier>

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
  QEventLoop loop;
  // Armed before the check: a signal set in between still ends the loop.
  QSocketNotifier notifier(signal->PollFd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
  if (!signal->IsSet()) loop.exec();
  return WAIT_OBJECT_0;
}
