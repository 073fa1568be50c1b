// Device-supplied strings as shown: nothing that moves the cursor, talks to
// the terminal, cuts a line or reorders text gets through raw, and every
// escape reads back one way.
#include "codec/device_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapeDeviceString, ControlsAndBadUtf8AreEscapedTextPasses) {
  struct Row {
    std::string in;
    std::string shown;
  } rows[] = {
      {"Bench echo board", "Bench echo board"},
      {"测试板 v2", "测试板 v2"},  // Chinese passes
      {"", ""},
      // A second uevent line, smuggled in the product string.
      {"Probe\nHID_ID=0003:0000DEAD:0000BEEF", "Probe\\x0aHID_ID=0003:0000DEAD:0000BEEF"},
      // Title change, clear screen, colour: ESC and BEL escaped.
      {"\x1b]0;owned\x07\x1b[2J\x1b[31mred", "\\x1b]0;owned\\x07\\x1b[2J\\x1b[31mred"},
      {"over\rwrite", "over\\x0dwrite"},  // CR would overwrite the line
      {"tab\there\x7f", "tab\\x09here\\x7f"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"back\\x1b", "back\\\\x1b"},  // a literal backslash cannot pose as an escape
      // Invalid UTF-8: each bad byte on its own.
      {"\xff\xfe", "\\xff\\xfe"},
      {"cut \xe6\xb5", "cut \\xe6\\xb5"},            // a sequence cut short
      {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a UTF-16 surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xe6\xb5\x8b\x80", "\xe6\xb5\x8b\\x80"},     // a stray continuation byte
      // Printable in UTF-8 yet controls: C1 CSI, bidi override, line separator.
      {"\xc2\x9b"
       "31m",
       "\\u009b31m"},
      {"evil\xe2\x80\xaetxt.exe", "evil\\u202etxt.exe"},
      {"a\xe2\x80\xa8"
       "b",
       "a\\u2028b"},
      {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.in));
    EXPECT_EQ(EscapeDeviceString(r.in), r.shown);
  }
}

TEST(EscapeDeviceString, LongStringsKeepEveryCharacter) {
  std::string in, shown;
  for (int i = 0; i < 5000; ++i) {
    in +=
        "\x1b"
        "A";
    shown +=
        "\\x1b"
        "A";
  }
  EXPECT_EQ(EscapeDeviceString(in), shown);
}

}  // namespace
