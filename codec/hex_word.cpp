/*
 * Fills four digits from the right, taking the value's low four bits each time.
 */
#include "codec/hex_word.h"

std::string FormatHexWord(std::uint16_t value, bool known) {
  if (!known) return "????";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, value >>= 4) text[i] = kDigits[value & 0xF];
  return text;
}
