/*
 * Slices, searches, formats and converts the UTF-16 text held in m_str. The slicing methods clamp
 * their arguments instead of failing. Format and AppendFormat share one parser, AppendFormatted,
 * which passes integers to AppendNumber for digits and padding. The two UTF-8 conversions go
 * through whole code points, putting U+FFFD where the input is malformed.
 */
#include "platform/win32/cstring.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdint>

WCHAR CString::GetAt(int nIndex) const {
  assert(nIndex >= 0 && nIndex < GetLength());
  return m_str[static_cast<std::size_t>(nIndex)];
}

CString CString::Left(int nCount) const {
  if (nCount <= 0) return {};
  return CString(m_str.substr(0, static_cast<std::size_t>(nCount)));
}

CString CString::Mid(int nFirst, int nCount) const {
  if (nFirst < 0) nFirst = 0;
  // A start at or past the end returns here, since substr throws for one past it. A negative start
  // counts as 0 without shortening nCount: Mid(-2, 3) gives the first three units.
  if (nCount <= 0 || nFirst >= GetLength()) return {};
  return CString(m_str.substr(static_cast<std::size_t>(nFirst), static_cast<std::size_t>(nCount)));
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Right(int nCount) const {
  if (nCount <= 0) return {};
  // Also keeps the unsigned subtraction below from wrapping.
  if (nCount >= GetLength()) return *this;
  return CString(m_str.substr(m_str.size() - static_cast<std::size_t>(nCount)));
}

int CString::Find(WCHAR ch, int nStart) const {
  if (nStart < 0) nStart = 0;
  auto pos = m_str.find(ch, static_cast<std::size_t>(nStart));
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const WCHAR* pszSub, int nStart) const {
  if (nStart < 0) nStart = 0;
  // A null pszSub is searched for as an empty string, which is found at nStart itself unless that
  // lies past the end.
  auto pos = m_str.find(pszSub ? pszSub : u"", static_cast<std::size_t>(nStart));
  return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Replace(const WCHAR* pszOld, const WCHAR* pszNew) {
  const std::u16string_view from = pszOld ? pszOld : u"";
  const std::u16string_view to = pszNew ? pszNew : u"";
  if (from.empty()) return 0;
  int count = 0;
  std::u16string out;
  std::size_t pos = 0;
  // The search resumes after each match in the old text, so inserted text is never matched: "aaa"
  // with "aa" replaced by "b" becomes "ba", count 1. m_str stays unchanged until the end, so both
  // arguments may point into it.
  for (std::size_t hit; (hit = m_str.find(from, pos)) != std::u16string::npos;
       pos = hit + from.size()) {
    out.append(m_str, pos, hit - pos);
    out += to;
    ++count;
  }
  if (count == 0) return 0;
  out.append(m_str, pos);
  m_str = std::move(out);
  return count;
}

namespace {

// Collects the digits lowest first, then writes them out backwards. The sign counts towards the
// width and goes after spaces but before zeros: -42 in width 6 is "   -42", or "-00042" with
// zeroPad. A 64-bit value has at most 20 decimal digits, so 24 places are enough.
void AppendNumber(std::u16string& out, unsigned long long value, bool negative, unsigned base,
                  bool upper, bool zeroPad, int width) {
  char16_t digits[24];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[n++] = static_cast<char16_t>(set[value % base]);
    value /= base;
  } while (value != 0);
  const int len = n + (negative ? 1 : 0);
  if (!zeroPad)
    for (int i = len; i < width; ++i) out += u' ';
  if (negative) out += u'-';
  if (zeroPad)
    for (int i = len; i < width; ++i) out += u'0';
  while (n > 0) out += digits[--n];
}

void AppendFormatted(std::u16string& out, const WCHAR* fmt, va_list args) {
  if (fmt == nullptr) return;
  for (const WCHAR* p = fmt; *p != 0; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    const WCHAR* start = p++;
    bool zeroPad = false;
    if (*p == u'0') {
      zeroPad = true;
      ++p;
    }
    // For "%99999d" the width goes 9, 99, 999, then stays at 4096.
    int width = 0;
    // Digits past the bound are read but no longer widen: no int overflow.
    while (*p >= u'0' && *p <= u'9') width = std::min(width * 10 + (*p++ - u'0'), kMaxFormatWidth);
    bool bLong = false;  // "ll" or "I64": the argument is 64 bits wide
    if (p[0] == u'l' && p[1] == u'l') {
      bLong = true;
      p += 2;
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      bLong = true;
      p += 3;
    }
    switch (*p) {
      case u'd':
      case u'i': {
        // The size read must match what the caller passed, or this and later arguments are read
        // wrongly.
        const long long v = bLong ? va_arg(args, long long) : va_arg(args, int);
        // Negated as unsigned, because the lowest long long has no positive counterpart; it gives
        // 2^63.
        AppendNumber(out, v < 0 ? 0ULL - static_cast<unsigned long long>(v) : v, v < 0, 10, false,
                     zeroPad, width);
        break;
      }
      case u'u':
        AppendNumber(out, bLong ? va_arg(args, unsigned long long) : va_arg(args, unsigned), false,
                     10, false, zeroPad, width);
        break;
      case u'x':
      case u'X':
        AppendNumber(out, bLong ? va_arg(args, unsigned long long) : va_arg(args, unsigned), false,
                     16, *p == u'X', zeroPad, width);
        break;
      case u'c':
        out += static_cast<char16_t>(va_arg(args, int));
        break;
      case u's': {
        const WCHAR* s = va_arg(args, const WCHAR*);
        std::u16string_view sv = s ? s : u"(null)";
        // %s pads with spaces on the left even when the '0' flag is given; a longer string is not
        // cut.
        for (int i = static_cast<int>(sv.size()); i < width; ++i) out += u' ';
        out += sv;
        break;
      }
      case u'%':
        out += u'%';
        break;
      // Has to return: p is on the terminator, and the loop's ++p would step past it. Any flag and
      // width already read are copied too.
      case 0:  // a lone '%' at the end
        out.append(start, p);
        return;
      default:
        // Takes no argument, so the conversions after it still get theirs.
        out.append(start, p + 1);
        break;
    }
  }
}

}  // namespace

void CString::Format(const WCHAR* pszFormat, ...) {
  // Built apart from m_str, so an argument may point into this string's own text.
  std::u16string out;
  va_list args;
  va_start(args, pszFormat);
  AppendFormatted(out, pszFormat, args);
  va_end(args);
  m_str = std::move(out);
}

void CString::AppendFormat(const WCHAR* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  AppendFormatted(m_str, pszFormat, args);
  va_end(args);
}

CString CString::FromUtf8(std::string_view in) {
  std::u16string out;
  // Enough for any input: no sequence gives more UTF-16 units than it has bytes.
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    // Stands unless a branch below matches; a bad lead byte or a cut-off sequence then uses up one
    // byte, and decoding resumes at the next.
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    auto cont = [&](std::size_t k) {
      return i + k < in.size() && (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
    };
    auto bits = [&](std::size_t k) { return static_cast<char32_t>(in[i + k] & 0x3F); };
    if (b0 < 0x80) {
      cp = b0;
    } else if ((b0 & 0xE0) == 0xC0 && cont(1)) {
      cp = (static_cast<char32_t>(b0 & 0x1F) << 6) | bits(1);
      len = 2;
      // Overlong forms are refused: C0 80 would decode to 0, which has a one-byte form. Both bytes
      // are consumed for a single U+FFFD.
      if (cp < 0x80) cp = 0xFFFD;
    } else if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
      cp = (static_cast<char32_t>(b0 & 0x0F) << 12) | (bits(1) << 6) | bits(2);
      len = 3;
      // Refuses overlong forms and encoded surrogates, which would otherwise put lone surrogates
      // into the string.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
      cp = (static_cast<char32_t>(b0 & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    i += len;
    if (cp >= 0x10000) {
      // Splits the 20 bits left into two halves: U+1F600 leaves 0xF600, giving D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return CString(std::move(out));
}

std::string CString::ToUtf8() const {
  std::string out;
  out.reserve(m_str.size());
  for (std::size_t i = 0; i < m_str.size(); ++i) {
    char32_t cp = m_str[i];
    // The bound on i + 1 makes a high surrogate at the very end count as a lone one.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < m_str.size() && m_str[i + 1] >= 0xDC00 &&
        m_str[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (m_str[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // U+20AC, for example, becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}
