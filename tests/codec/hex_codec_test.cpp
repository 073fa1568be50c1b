#include "codec/hex_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct WordRow {
  const char16_t* text;
  int expected;
};

TEST(HexStringToWord, ConvertsFourDigitsElseZero) {
  const WordRow rows[] = {
      {u"0483", 0x0483}, {u"5750", 0x5750}, {u"0200", 0x0200}, {u"ffFF", 0xFFFF}, {u"ABCD", 0xABCD},
      {u"abcd", 0xABCD}, {u"0000", 0},      {u"9aF0", 0x9AF0}, {u"", 0},  // empty field
      {u"483", 0},                                                        // three characters
      {u"04830", 0},                                                      // five characters
      {u"04g3", 0},       // a non-digit inside four characters
      {u"0x48", 0},       // no prefix is accepted
      {u" 483", 0},       // nor a space
      {u"\uFF10483", 0},  // a full-width digit is no digit
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(CString(row.text).ToUtf8());
    EXPECT_EQ(HexStringToWord(row.text), row.expected);
  }
}

struct BytesRow {
  const char16_t* text;
  BOOL ok;
  std::vector<BYTE> written;  // the bytes the operation defines
};

TEST(HexStringToBytes, PairsToBytesAndStopsAtTheFirstBadPair) {
  const BytesRow rows[] = {
      {u"0102A0ff", TRUE, {0x01, 0x02, 0xA0, 0xFF}},
      {u"0011223344556677", TRUE, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},
      {u"1234", TRUE, {0x12, 0x34}},
      {u"aAbBfF", TRUE, {0xAA, 0xBB, 0xFF}},
      {u"", TRUE, {}},
      {u"f", FALSE, {}},                 // odd length: nothing written
      {u"00 11", FALSE, {}},             // odd length, with a space
      {u"1G", FALSE, {}},                // bad low digit of pair 0
      {u"0g12", FALSE, {}},              // bad low digit: nothing converted
      {u"g012", FALSE, {}},              // bad high digit
      {u"12g4", FALSE, {0x12}},          // pair 0 already converted
      {u"1234 5", FALSE, {0x12, 0x34}},  // space in pair 2
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(CString(row.text).ToUtf8());
    std::array<BYTE, 16> out;
    out.fill(0xEE);
    EXPECT_EQ(HexStringToBytes(row.text, out.data()), row.ok);
    for (std::size_t i = 0; i < row.written.size(); ++i) EXPECT_EQ(out[i], row.written[i]) << i;
    if (row.ok) {  // exactly n/2 bytes written, nothing behind them
      for (std::size_t i = row.written.size(); i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << i;
    }
    if (CString(row.text).GetLength() % 2 != 0) {
      for (BYTE b : out) EXPECT_EQ(b, 0xEE);
    }
  }
}

TEST(PlainStringToBytes, KeepsTheLowByteOfEachCodeUnit) {
  std::array<BYTE, 8> out{};
  EXPECT_EQ(PlainStringToBytes(u"AB", out.data()), 2);
  EXPECT_EQ(out[0], 0x41);
  EXPECT_EQ(out[1], 0x42);
  // U+4E2D (中) keeps 0x2D; U+00FF stays 0xFF; a surrogate pair gives 2 bytes.
  EXPECT_EQ(PlainStringToBytes(u"\u4E2D\u00FF\U0001F600", out.data()), 4);
  EXPECT_EQ(out[0], 0x2D);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 0x3D);  // 0xD83D
  EXPECT_EQ(out[3], 0x00);  // 0xDE00
  EXPECT_EQ(PlainStringToBytes(u"", out.data()), 0);
}

// Plain sending keeps U+0000-U+00FF as one byte each and names the first
// character one byte cannot carry, a surrogate pair as one character.
TEST(PlainStringToBytes, FindsTheFirstCharacterAboveOneByte) {
  struct Row {
    const char16_t* text;
    int index;  // of the first wide character, -1 for none
    unsigned codePoint;
    const char16_t* character;
  } rows[] = {
      {u"AB", -1, 0, nullptr},
      {u"caf\u00E9 \u00FF\u0000x", -1, 0, nullptr},  // é, ÿ and a zero all fit
      {u"", -1, 0, nullptr},
      {u"\u4E2D", 0, 0x4E2D, u"\u4E2D"},              // 中
      {u"ab\U0001F600", 2, 0x1F600, u"\U0001F600"},   // a pair is one character
      {u"\u00E9\u4E2D\u6587", 1, 0x4E2D, u"\u4E2D"},  // mixed: the first one named
      {u"x\xD83D", 1, 0xD83D, u"\xD83D"},             // a lone high surrogate
      {u"\u0100", 0, 0x100, u"\u0100"},               // just past one byte
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(CString(r.text).ToUtf8());
    const int index = FindFirstWideCharacter(r.text);
    EXPECT_EQ(index, r.index);
    if (index < 0) continue;
    EXPECT_EQ(CodePointAt(r.text, index), r.codePoint);
    EXPECT_EQ(CharacterAt(r.text, index), r.character);
  }
  std::array<BYTE, 8> out{};
  EXPECT_EQ(PlainStringToBytes(u"\u00E9\u00FF", out.data()), 2);
  EXPECT_EQ(out[0], 0xE9);
  EXPECT_EQ(out[1], 0xFF);
}

TEST(RenderReceivedBytes, HexIsTwoLowercaseDigitsPerByte) {
  const BYTE sample[] = {0x00, 0x1F, 0xAB};
  EXPECT_EQ(RenderReceivedBytes(sample, 3, TRUE), u"001fab");
  const BYTE single[][1] = {{0x0A}, {0xF0}, {0x80}, {0x41}};
  const char16_t* expected[] = {u"0a", u"f0", u"80", u"41"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(RenderReceivedBytes(single[i], 1, TRUE), expected[i]);
  EXPECT_EQ(RenderReceivedBytes(nullptr, 0, TRUE), u"");
}

TEST(RenderReceivedBytes, AllBytesInBothModes) {
  std::array<BYTE, 256> all;
  for (int i = 0; i < 256; ++i) all[i] = static_cast<BYTE>(i);
  const CString hex = RenderReceivedBytes(all.data(), 256, TRUE);
  const CString plain = RenderReceivedBytes(all.data(), 256, FALSE);
  ASSERT_EQ(hex.GetLength(), 512);
  ASSERT_EQ(plain.GetLength(), 256);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    CString pair;
    pair.Format(u"%02x", i);
    EXPECT_EQ(hex.Mid(2 * i, 2), pair);
    const char16_t shown = (i >= 0x20 && i <= 0x7E) ? static_cast<char16_t>(i) : u'.';
    EXPECT_EQ(plain.GetAt(i), shown);
  }
}

TEST(FindFirstNonHexDigit, NamesThePositionOfTheFirstBadCharacter) {
  EXPECT_EQ(FindFirstNonHexDigit(u"0011aAfF"), -1);
  EXPECT_EQ(FindFirstNonHexDigit(u""), -1);
  EXPECT_EQ(FindFirstNonHexDigit(u"12g4"), 2);
  EXPECT_EQ(FindFirstNonHexDigit(u"00 11"), 2);
  EXPECT_EQ(FindFirstNonHexDigit(u"x"), 0);
}

}  // namespace
