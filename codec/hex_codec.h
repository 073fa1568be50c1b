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
// which is the text's length; the caller sizes `out` for it. Exact only for
// text without a character above U+00FF (FindFirstWideCharacter is -1).
int PlainStringToBytes(const CString& str, BYTE* out);

// The index of the first code unit above U+00FF, which one byte cannot
// carry, or -1.
int FindFirstWideCharacter(const CString& str);

// The character starting at index: a surrogate pair as one code point, a
// lone surrogate as itself. 0 <= index < GetLength().
unsigned CodePointAt(const CString& str, int index);
// That character as text (two code units for a pair).
CString CharacterAt(const CString& str, int index);

// Received bytes as display text: two lowercase hex digits per byte, or in
// plain mode one character per byte, where bytes 0x20-0x7E show as
// themselves and every other byte as '.', so no byte can cut a line.
CString RenderReceivedBytes(const BYTE* bytes, DWORD count, BOOL bHex);

// The index of the first character that is no hexadecimal digit, or -1.
int FindFirstNonHexDigit(const CString& str);
