/*
 * Converts between dialog text and bytes, and finds the characters that a conversion would refuse
 * or cut. The hex readers and FindFirstNonHexDigit share HexDigitValue, so they agree on what a
 * digit is. CodePointAt and CharacterAt share StartsPair in the same way and see the same
 * character at an index.
 */
#include "codec/hex_codec.h"

namespace {

// The digit's value 0-15, or -1 for a character that is no hexadecimal digit.
int HexDigitValue(WCHAR ch) {
  if (ch >= u'0' && ch <= u'9') return ch - u'0';
  if (ch >= u'a' && ch <= u'f') return ch - u'a' + 10;
  if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
  return -1;
}

}  // namespace

// The first character is the highest digit: "04d8" gives 0x0400 | 0x00D0 | 0x0008 = 0x04D8. Since
// "0000" also gives 0, the result alone does not tell bad text from zero.
int HexStringToWord(const CString& str) {
  if (str.GetLength() != 4) return 0;
  int result = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = HexDigitValue(str.GetAt(i));
    if (digit < 0) return 0;
    result |= digit << (12 - 4 * i);
  }
  return result;
}

BOOL HexStringToBytes(CString str, BYTE* out) {
  const int n = str.GetLength();
  if (n % 2 != 0) return FALSE;
  for (int k = 0; k < n / 2; ++k) {
    const int high = HexDigitValue(str.GetAt(2 * k));
    if (high < 0) return FALSE;
    const int low = HexDigitValue(str.GetAt(2 * k + 1));
    if (low < 0) return FALSE;
    // Reached only with both digits known, so a bad pair leaves out[k] as it was.
    out[k] = static_cast<BYTE>(high * 16 + low);
  }
  return TRUE;
}

int PlainStringToBytes(const CString& str, BYTE* out) {
  const int n = str.GetLength();
  for (int i = 0; i < n; ++i) out[i] = static_cast<BYTE>(str.GetAt(i) & 0xFF);
  return n;
}

CString RenderReceivedBytes(const BYTE* bytes, DWORD count, BOOL bHex) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  // Written in place: a long report is thousands of characters a line.
  std::u16string text(bHex ? std::size_t{count} * 2 : count, u'\0');
  // out moves two units per byte in hex and one in plain mode; this must match the length given to
  // text, as the writes are not checked.
  char16_t* out = text.data();
  for (DWORD i = 0; i < count; ++i) {
    const BYTE b = bytes[i];
    if (bHex) {
      *out++ = kDigits[b >> 4];
      *out++ = kDigits[b & 0x0F];
    } else {
      *out++ = (b >= 0x20 && b <= 0x7E) ? static_cast<char16_t>(b) : u'.';
    }
  }
  return CString(std::move(text));
}

int FindFirstNonHexDigit(const CString& str) {
  for (int i = 0; i < str.GetLength(); ++i)
    if (HexDigitValue(str.GetAt(i)) < 0) return i;
  return -1;
}

int FindFirstWideCharacter(const CString& str) {
  for (int i = 0; i < str.GetLength(); ++i)
    if (str.GetAt(i) > 0xFF) return i;
  return -1;
}

namespace {

bool StartsPair(const CString& str, int index) {
  const WCHAR hi = str.GetAt(index);
  if (hi < 0xD800 || hi > 0xDBFF || index + 1 >= str.GetLength()) return false;
  const WCHAR lo = str.GetAt(index + 1);
  return lo >= 0xDC00 && lo <= 0xDFFF;
}

}  // namespace

unsigned CodePointAt(const CString& str, int index) {
  if (!StartsPair(str, index)) return str.GetAt(index);
  // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  return 0x10000 + ((unsigned{str.GetAt(index)} - 0xD800) << 10) +
         (unsigned{str.GetAt(index + 1)} - 0xDC00);
}

CString CharacterAt(const CString& str, int index) {
  return str.Mid(index, StartsPair(str, index) ? 2 : 1);
}
