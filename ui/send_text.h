// The send field's rules, shared by every field that takes a report as the
// send field does (hex digit pairs, or plain characters of one byte each).
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/windows_types.h"

// What is wrong with the text as a report of at most maxBytes, in the
// user's words ending "未发送。", or an empty string when it can be sent.
CString CheckSendText(const CString& text, bool bHex, DWORD maxBytes);
