// The send field's rules, shared by every field that takes a report as the
// send field does (hex digit pairs, or plain characters of one byte each),
// and the check of such a report against the device's descriptor.
#pragma once

#include <vector>

#include "platform/hid/hidparse/report_layout.h"
#include "platform/win32/cstring.h"
#include "platform/win32/windows_types.h"

// What is wrong with the text as a report of at most maxBytes, in the
// user's words ending "未发送。", or an empty string when it can be sent.
CString CheckSendText(const CString& text, bool bHex, DWORD maxBytes);

// What is wrong with the report (byte 0 its ID) as one of that kind of the
// device whose layout is given, ending "未发送。"; empty when it fits or
// the device declares no report of that kind.
CString CheckAgainstDescriptor(const corvel::hidparse::ReportLayout& layout,
                               corvel::hidparse::ReportKind kind, const std::vector<BYTE>& report);
