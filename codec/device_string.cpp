/*
 * Walks a device's text front to back and settles each character by its first byte. ASCII is
 * decided from that byte alone, and anything from 0x80 up by decoding the UTF-8 sequence it
 * begins. A sequence that decodes is copied or escaped whole, while a byte that starts no valid
 * sequence is escaped alone and decoding tries again at the next byte, so one bad byte does not
 * take the text after it along.
 */
#include "codec/device_string.h"

#include <cstdint>
#include <cstdio>

namespace {

void AppendByteEscape(std::string& out, unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  out += text;
}

// Code points that reorder or break the shown text although they are printable
// UTF-8: C1 controls (0x9B is CSI on some terminals), bidi controls, separators.
bool IsHiddenControl(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// The length of the valid UTF-8 sequence at text[i] and its code point, or 0.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t* cp) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t len = 0;
  char32_t value = 0, min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, value = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, value = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, value = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Written as a subtraction so that it cannot overflow; the caller's loop keeps i below size().
  if (text.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  // min turns away overlong forms: E0 80 AF has length 3 but decodes to 0x2F, which is under
  // 0x800.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return len;
}

}  // namespace

std::string EscapeDeviceString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\\') {
      out += "\\\\";
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendByteEscape(out, byte);
      ++i;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
    } else if (char32_t cp = 0; const std::size_t len = DecodeUtf8(text, i, &cp)) {
      if (IsHiddenControl(cp)) {
        char escaped[16];
        // Four digits are enough, as IsHiddenControl accepts nothing above U+2069.
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(cp));
        out += escaped;
      } else {
        out.append(text.substr(i, len));
      }
      i += len;
    } else {
      AppendByteEscape(out, byte);
      ++i;
    }
  }
  return out;
}
