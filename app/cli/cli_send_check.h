// The command line's side of the send check (device/send_check.h): a report
// the device's descriptor declares shorter, or not at all, is refused with one
// line and exit 2 before anything is sent.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/hid/hidparse/report_layout.h"
#include "platform/win32/windows_types.h"

// kExitDone when report may go to the device behind h as kind; else
// kExitUsage, the reason on err after "corvel: " and what ("send", "line 3: send").
int RefuseUndeclaredReport(HANDLE h, corvel::hidparse::ReportKind kind,
                           const std::vector<BYTE>& report, const std::string& what,
                           std::ostream& err);
