// Conversions between dialog text and device bytes. Pure functions.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/windows_types.h"

// Four hexadecimal digits to a 16-bit value. 0 when the text is not exactly 4
// characters long or holds a character that is no hexadecimal digit.
int HexStringToWord(const CString& str);

// Hexadecimal digit pairs to bytes, pair k into out[k]. FALSE for odd length
// (nothing written) or at the first pair holding a non-digit (the pairs before
// it already written). The caller sizes `out` for GetLength() / 2 bytes.
BOOL HexStringToBytes(CString str, BYTE* out);

// One byte per UTF-16 code unit, its low 8 bits. Returns the count written,
// which is the text's length; the caller sizes `out` for it.
int PlainStringToBytes(const CString& str, BYTE* out);

// Received bytes as display text: two lowercase hex digits per byte, or in
// plain mode one character per byte, where bytes 0x20-0x7E show as
// themselves and every other byte as '.', so no byte can cut a line.
CString RenderReceivedBytes(const BYTE* bytes, DWORD count, BOOL bHex);

// The index of the first character that is no hexadecimal digit, or -1.
int FindFirstNonHexDigit(const CString& str);
