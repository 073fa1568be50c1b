/*
 * Checks a UTF-16 string class through its visible results: lengths in code units, copying,
 * formatting, slicing, searching, replacing and UTF-8 conversion. Most checks aim at the edges,
 * such as null input, lengths past the end, oversized widths and malformed text.
 */
#include "platform/win32/cstring.h"

#include <gtest/gtest.h>

namespace {

TEST(CString, CountsUtf16CodeUnits) {
  const CString s = u"数据\U0001F600A";
  // The emoji is a surrogate pair and takes two units, so the length is 2 + 2 + 1 = 5 and the A
  // lands at index 4.
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_EQ(s.GetAt(0), u'数');
  EXPECT_EQ(s.GetAt(4), u'A');
  EXPECT_TRUE(CString().IsEmpty());
  EXPECT_EQ(CString(static_cast<const WCHAR*>(nullptr)), u"");
}

TEST(CString, HasValueSemantics) {
  CString a = u"abc";
  CString b = a;
  b += u"d";
  EXPECT_EQ(a, u"abc");
  EXPECT_EQ(b, u"abcd");
  EXPECT_EQ(u"[" + a + u']', u"[abc]");
  EXPECT_LT(CString(u"abc"), CString(u"abd"));
  EXPECT_NE(a, b);
  b.Truncate(2);
  EXPECT_EQ(b, u"ab");
  b.Truncate(5);  // longer than it is: unchanged
  EXPECT_EQ(b, u"ab");
  b.Truncate(0);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(a, u"abc");
}

TEST(CString, Format) {
  struct Row {
    CString got;
    const char16_t* expected;
  };
  auto fmt = [](const char16_t* f, auto... args) {
    CString s;
    s.Format(f, args...);
    return s;
  };
  // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int, and the
  // literal's wider type would not match %d.
  const Row rows[] = {
      {fmt(u"[%d] ----->", 3), u"[3] ----->"},
      {fmt(u"%d", -2147483647 - 1), u"-2147483648"},
      {fmt(u"%u|%x|%X|%04x", 7u, 0xabu, 0xabu, 0x5u), u"7|ab|AB|0005"},
      {fmt(u"%02x%02x", 0x0, 0xff), u"00ff"},
      {fmt(u"%s=%c", u"丢失", u'N'), u"丢失=N"},
      {fmt(u"100%%"), u"100%"},
      {fmt(u"%q"), u"%q"},  // unknown conversions pass through
      {fmt(u"%5d|", 42), u"   42|"},
      // 64-bit arguments: the receive count runs past 2^32.
      {fmt(u"[%llu]", 4294967296ULL), u"[4294967296]"},
      {fmt(u"%I64u|%lld|%llx", 18446744073709551615ULL, -5LL, 0x1122334455ULL),
       u"18446744073709551615|-5|1122334455"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.got, row.expected);
}

// A width past any int is bounded, not overflowed: the field is padded to
// the bound and the value follows.
TEST(CString, FormatBoundsAHugeWidth) {
  CString s;
  // Twenty nines exceed even 64 bits, so the width has to be capped while its digits are being
  // read.
  s.Format(u"%99999999999999999999d", 7);
  EXPECT_EQ(s.GetLength(), kMaxFormatWidth);
  EXPECT_EQ(s.Right(2), u" 7");
  s.Format(u"%0999999s|", u"x");
  // The extra unit is the bar after the field, showing that text following a capped field is kept.
  EXPECT_EQ(s.GetLength(), kMaxFormatWidth + 1);
}

TEST(CString, Substrings) {
  const CString s = u"0123456789";
  EXPECT_EQ(s.Left(3), u"012");
  EXPECT_EQ(s.Mid(8), u"89");
  EXPECT_EQ(s.Mid(8, 5), u"89");
  EXPECT_EQ(s.Mid(20), u"");
  EXPECT_EQ(s.Right(2), u"89");
  EXPECT_EQ(s.Find(u'5'), 5);
  EXPECT_EQ(s.Find(u"78"), 7);
  EXPECT_EQ(s.Find(u'x'), -1);
}

TEST(CString, Utf8RoundTripAndRepair) {
  const CString s = u"HID调试助手 \U0001F600";
  EXPECT_EQ(CString::FromUtf8(s.ToUtf8()), s);
  // The literal is split because a b directly after \xFF would be read as another hex digit of the
  // escape.
  EXPECT_EQ(CString::FromUtf8("a\xFF"
                              "b"),
            u"a\uFFFDb");                               // invalid byte
  // Both bytes of the overlong form collapse into a single replacement character.
  EXPECT_EQ(CString::FromUtf8("\xC0\x80"), u"\uFFFD");  // overlong
  // A high surrogate without its partner has no UTF-8 form, so it is written as U+FFFD, the bytes
  // EF BF BD.
  EXPECT_EQ(CString(std::u16string(1, u'\xD800')).ToUtf8(), "\xEF\xBF\xBD");
}

}  // namespace

namespace {

TEST(CString, ReplaceEveryOccurrenceLeftToRight) {
  struct Row {
    const char16_t *text, *from, *to, *expected;
    int count;
  } rows[] = {
      {u"a\r\nb\r\n", u"\r\n", u"\n", u"a\nb\n", 2},
      {u"aaa", u"aa", u"b", u"ba", 1},  // not overlapping
      {u"数据", u"据", u"", u"数", 1},
      {u"abc", u"x", u"y", u"abc", 0},
      {u"abc", u"", u"y", u"abc", 0},  // an empty pattern replaces nothing
  };
  // In the "aaa" row the match at index 0 uses up two characters and the search resumes at index
  // 2, where a single a is left, giving "ba" and a count of 1.
  for (const Row& r : rows) {
    CString s = r.text;
    EXPECT_EQ(s.Replace(r.from, r.to), r.count);
    EXPECT_EQ(s, r.expected);
  }
}

}  // namespace
