// The command line's way to a device: the device search the dialog uses,
// asked by a host that answers from the command's options, and one line on
// stderr for every way it can fail, with its exit code.
#pragma once

#include <ostream>
#include <string>

#include "app/cli/cli_request.h"
#include "platform/win32/windows_types.h"

// Opens the selected device for writing and reading (g_DeviceConnection's
// hWrite and hRead, one handle when the picked node opens at once) and closes
// it again when it goes (but see LeaveDevicesToProcessExit).
class SelectedDevice {
 public:
  SelectedDevice() = default;
  ~SelectedDevice();
  SelectedDevice(const SelectedDevice&) = delete;
  SelectedDevice& operator=(const SelectedDevice&) = delete;

  // kExitDone, or the exit code after one line on err: no matching device,
  // permission denied (with the fix), busy, refused.
  int Open(const DeviceSelection& selection, std::ostream& err);
  HANDLE ReadHandle() const;
  HANDLE WriteHandle() const;
  const std::string& Path() const { return m_path; }

 private:
  bool m_open = false;
  std::string m_path;
};

// For the program's own run of one command, whose process ends with it: the
// device it opened is then left open for the process's exit to close, which
// saves a thread per handle (closing hidraw can wait for a stuck write, so a
// handle is closed on a thread of its own). Callers in a longer-lived
// process keep closing.
void LeaveDevicesToProcessExit();

// The exit code of a failed device call, after one line on err naming what
// failed ("get-feature 2") and why.
int ReportDeviceError(std::ostream& err, const std::string& what, DWORD error);
