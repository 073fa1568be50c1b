// CString: the program's wide string. UTF-16, value semantics; lengths and
// indexes count UTF-16 code units. Built on std::u16string so that code
// outside the dialog framework needs no Qt.
#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "platform/win32/windows_types.h"

// The widest field Format pads to.
inline constexpr int kMaxFormatWidth = 4096;

class CString {
 public:
  CString() = default;
  CString(const WCHAR* psz) : m_str(psz ? psz : u"") {}  // NOLINT: as MFC
  CString(std::u16string_view sv) : m_str(sv) {}         // NOLINT
  CString(std::u16string s) : m_str(std::move(s)) {}     // NOLINT
  CString(WCHAR ch, int nRepeat = 1) : m_str(nRepeat > 0 ? nRepeat : 0, ch) {}

  int GetLength() const { return static_cast<int>(m_str.size()); }
  // Keeps the first nNewLength code units (all when there are fewer); the
  // memory stays for what is appended next.
  void Truncate(int nNewLength) {
    if (nNewLength >= 0 && static_cast<std::size_t>(nNewLength) < m_str.size())
      m_str.resize(static_cast<std::size_t>(nNewLength));
  }
  bool IsEmpty() const { return m_str.empty(); }
  // The code unit at nIndex; 0 <= nIndex < GetLength() (checked in debug).
  WCHAR GetAt(int nIndex) const;
  WCHAR operator[](int nIndex) const { return GetAt(nIndex); }
  const WCHAR* GetString() const { return m_str.c_str(); }
  operator const WCHAR*() const { return m_str.c_str(); }  // NOLINT: as MFC

  CString Left(int nCount) const;
  CString Mid(int nFirst, int nCount) const;
  CString Mid(int nFirst) const;
  CString Right(int nCount) const;
  // Index of the first occurrence at or after nStart, or -1.
  int Find(WCHAR ch, int nStart = 0) const;
  int Find(const WCHAR* pszSub, int nStart = 0) const;
  // Replaces every occurrence of pszOld, left to right, not overlapping;
  // returns how many. An empty pszOld replaces nothing.
  int Replace(const WCHAR* pszOld, const WCHAR* pszNew);

  // printf-style: %d %i %u %x %X %c %s %% with optional '0' flag and width
  // (at most kMaxFormatWidth; a larger one counts as that), and "ll" or "I64"
  // before d, i, u, x, X for a 64-bit argument. %s takes const WCHAR*, %c an
  // int holding one code unit. An unknown conversion is copied through as it
  // stands.
  void Format(const WCHAR* pszFormat, ...);
  void AppendFormat(const WCHAR* pszFormat, ...);

  CString& operator+=(const CString& s) {
    m_str += s.m_str;
    return *this;
  }
  CString& operator+=(const WCHAR* psz) {
    if (psz) m_str += psz;
    return *this;
  }
  CString& operator+=(WCHAR ch) {
    m_str += ch;
    return *this;
  }

  friend CString operator+(CString a, const CString& b) { return a += b; }
  friend CString operator+(CString a, const WCHAR* b) { return a += b; }
  friend CString operator+(const WCHAR* a, const CString& b) { return CString(a) += b; }
  friend CString operator+(CString a, WCHAR b) { return a += b; }

  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, const WCHAR* b) { return a.m_str == (b ? b : u""); }
  friend std::strong_ordering operator<=>(const CString& a, const CString& b) {
    return a.m_str <=> b.m_str;
  }

  const std::u16string& str() const { return m_str; }

  // Conversions for the platform's edges (paths, Qt, terminal output).
  // Invalid UTF-8 bytes and lone surrogates become U+FFFD.
  static CString FromUtf8(std::string_view utf8);
  std::string ToUtf8() const;

 private:
  std::u16string m_str;
};
