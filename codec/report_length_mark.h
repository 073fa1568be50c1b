// What a receive line ends with when its report is longer than it should be:
// the one wording of the receive area and the command line.
#pragma once

#include <cstdint>

#include "platform/hid/hidparse/report_layout.h"
#include "platform/win32/cstring.h"
#include "platform/win32/windows_types.h"

// The input report length the descriptor declares for the report's ID, the
// ID byte not counted, when the report (as ReadFile gave it: byte 0 the
// report ID, 0 for a device without IDs) has more data bytes than that; 0
// when it has not, or nothing is declared for that ID.
std::uint32_t DeclaredLengthExceeded(const corvel::hidparse::ReportLayout& layout,
                                     const BYTE* report, DWORD count);

// " [报告长于 N 字节，其后的字节未读出]" for a report cut at the read buffer
// (N: the data bytes kept after the ID byte); otherwise
// " [报告长于设备声明的 N 字节]" for one longer than declared (N as above);
// otherwise "". A cut report says only that it was cut.
CString ReportLengthMark(const corvel::hidparse::ReportLayout& layout, const BYTE* report,
                         DWORD count, bool bCut);
