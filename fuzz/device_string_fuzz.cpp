// EscapeDeviceString against its reading back: the shown text holds no
// control byte and is valid UTF-8, and undoing the escapes gives the device's
// bytes exactly (so nothing is lost and no two inputs look alike).
#include <string>

#include "codec/device_string.h"
#include "fuzz/fuzz_target.h"

namespace {

// Takes lowercase only, so an escape spelled with uppercase digits fails the checks below instead
// of being read back.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Three bytes are enough: the caller passes four hex digits, at most 0xFFFF. 0x202E becomes E2 80
// AE.
void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Valid UTF-8 with no C0 control or DEL.
bool CleanUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b == 0x7F) return false;
    std::size_t len = b < 0x80                 ? 1
                      : b >= 0xC2 && b <= 0xDF ? 2
                      : b >= 0xE0 && b <= 0xEF ? 3
                      : b >= 0xF0 && b <= 0xF4 ? 4
                                               : 0;
    // Length 0 covers stray continuation bytes, the overlong leads C0 and C1, and leads above F4.
    // The size test keeps the loop below inside the string.
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built with an explicit length, so NUL bytes in the input stay part of it.
  const std::string in(reinterpret_cast<const char*>(data), size);
  const std::string shown = EscapeDeviceString(in);
  FUZZ_CHECK(CleanUtf8(shown));

  std::string back;
  for (std::size_t i = 0; i < shown.size();) {
    // Copying single bytes is enough: no byte of a multi-byte UTF-8 character equals a backslash,
    // so each one found here starts an escape.
    if (shown[i] != '\\') {
      back += shown[i++];
      continue;
    }
    FUZZ_CHECK(i + 1 < shown.size());
    if (shown[i + 1] == '\\') {
      back += '\\';
      i += 2;
    } else if (shown[i + 1] == 'x') {
      // The bound comes first, so the digits are read only when both exist.
      FUZZ_CHECK(i + 3 < shown.size() && Hex(shown[i + 2]) >= 0 && Hex(shown[i + 3]) >= 0);
      back += static_cast<char>(Hex(shown[i + 2]) * 16 + Hex(shown[i + 3]));
      i += 4;
    } else {
      FUZZ_CHECK(shown[i + 1] == 'u' && i + 5 < shown.size());
      unsigned cp = 0;
      for (std::size_t k = 2; k < 6; ++k) {
        FUZZ_CHECK(Hex(shown[i + k]) >= 0);
        cp = cp * 16 + Hex(shown[i + k]);
      }
      AppendUtf8(back, cp);
      i += 6;
    }
  }
  FUZZ_CHECK(back == in);
  return 0;
}
