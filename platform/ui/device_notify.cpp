/*
 * Turns HID arrival and removal callbacks into WM_DEVICECHANGE messages for a registered window.
 * Registering checks the arguments, stores a Registration in a UI-thread set and, if the interface
 * class is wanted, starts a watch. The watch's callback only queues a closure; that closure runs
 * in the UI thread, tests the shared live flag, builds the broadcast record and dispatches it.
 * Unregistering clears the flag before it ends the watch, so closures still in the queue send
 * nothing.
 */
#include <cstddef>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "platform/hid/hid_hotplug.h"
#include "platform/hid/hidsdi.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/dbt.h"
#include "platform/ui/internal/ui_queue.h"
#include "platform/ui/internal/window_proc.h"
#include "platform/ui/internal/window_record.h"
#include "platform/win32/win32_error.h"

namespace {

// The HDEVNOTIFY given to callers is the address of one of these. It stays allocated from
// registration until UnregisterDeviceNotification deletes it.
struct Registration {
  HWND hWnd = nullptr;
  // Cleared by UnregisterDeviceNotification; messages already queued check
  // it in the UI thread and are dropped.
  std::shared_ptr<bool> live = std::make_shared<bool>(true);
  // Stays null when the filter names a class other than HID without the all-classes flag: the
  // handle is then valid but never produces a message.
  std::unique_ptr<corvel::hid::HidHotplugWatch> watch;
};

std::set<Registration*> g_registrations;  // UI thread only

// Sends the change to the window with a record that lives for the call.
void SendChange(HWND hWnd, const corvel::hid::HidInterfaceChange& change) {
  const std::size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
  // The trailing sizeof is slack that keeps the buffer at least as large as the struct, even for
  // an empty path; dbcc_size below leaves it out.
  std::vector<std::byte> storage(nameOffset + (change.path.size() + 1) * sizeof(WCHAR) +
                                 sizeof(DEV_BROADCAST_DEVICEINTERFACE_W));
  auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(storage.data());
  record->dbcc_size = static_cast<DWORD>(nameOffset + (change.path.size() + 1) * sizeof(WCHAR));
  record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  record->dbcc_reserved = 0;
  HidD_GetHidGuid(&record->dbcc_classguid);
  std::memcpy(record->dbcc_name, change.path.c_str(), (change.path.size() + 1) * sizeof(WCHAR));
  corvel::ui::Dispatch(hWnd, WM_DEVICECHANGE,
                       change.arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                       reinterpret_cast<LPARAM>(record));
}

}  // namespace

HDEVNOTIFY RegisterDeviceNotificationW(HANDLE hRecipient, LPVOID NotificationFilter, DWORD Flags) {
  const auto* filter = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(NotificationFilter);
  // With the all-classes bit masked off nothing may remain, so Flags 0 and 4 pass while 5 leaves 1
  // and is refused.
  if (filter == nullptr || filter->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
      (Flags & ~DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != DEVICE_NOTIFY_WINDOW_HANDLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const HWND hWnd = static_cast<HWND>(hRecipient);
  if (!corvel::ui::FindWindowRecord(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  GUID hidGuid;
  HidD_GetHidGuid(&hidGuid);
  const bool bWanted =
      (Flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0 || filter->dbcc_classguid == hidGuid;

  auto registration = std::make_unique<Registration>();
  registration->hWnd = hWnd;
  if (bWanted) {
    // The callback copies the handle and the shared flag, not the Registration, because a queued
    // closure can run after the Registration has been deleted.
    registration->watch = corvel::hid::WatchHidInterfaces(
        [hWnd, live = registration->live](const corvel::hid::HidInterfaceChange& change) {
          // Queued under the window table's lock, as PostMessage queues.
          corvel::ui::WithWindowLocked(hWnd, [&](corvel::ui::WindowRecord&) {
            corvel::ui::QueueToUiThread([hWnd, live, change] {
              if (*live) SendChange(hWnd, change);
            });
          });
        });
  }
  Registration* handle = registration.release();
  g_registrations.insert(handle);
  return handle;
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY Handle) {
  auto* registration = static_cast<Registration*>(Handle);
  // The lookup compares addresses and comes before the first dereference, so a null or
  // unregistered handle ends here.
  if (g_registrations.erase(registration) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *registration->live = false;
  delete registration;  // ends the watch: no callback runs after this
  return TRUE;
}
