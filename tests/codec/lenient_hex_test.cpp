// The command line's hex: the forms pasted from datasheets, sniffers and C
// source are read as the bytes they show; anything else is refused at its
// first bad character, and an odd digit count only when nothing else is wrong.
#include "codec/lenient_hex.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = LenientHexProblem::Kind;

TEST(LenientHex, AcceptedFormsAndRefusalsWithTheirPositions) {
  struct Row {
    const char* text;
    std::vector<std::uint8_t> bytes;  // when accepted
    Kind kind = Kind::kNone;
    std::size_t position = 0;
    const char* character = "";
    std::size_t digits = 0;
  } rows[] = {
      {"0011223344", {0x00, 0x11, 0x22, 0x33, 0x44}},
      {"00 11 22", {0x00, 0x11, 0x22}},
      {"00,11,22", {0x00, 0x11, 0x22}},
      {"00:11:22", {0x00, 0x11, 0x22}},
      {"0x00 0x11 0XaB", {0x00, 0x11, 0xAB}},
      {"0x00, 0x11,\t0xff", {0x00, 0x11, 0xFF}},
      {" 00\r\n11\n  22 \n", {0x00, 0x11, 0x22}},  // line breaks, leading and trailing
      {"0011 2233", {0x00, 0x11, 0x22, 0x33}},     // runs of bytes between separators
      {"0x0011", {0x00, 0x11}},                    // the prefix before a run
      {"", {}},
      {" ,:", {}},
      // Refused: the first bad character by position, counted in characters.
      {"00 1g", {}, Kind::kBadCharacter, 5, "g"},
      {"00;11", {}, Kind::kBadCharacter, 3, ";"},
      {"00-11", {}, Kind::kBadCharacter, 3, "-"},
      {"中00", {}, Kind::kBadCharacter, 1, "中"},
      {"00中g", {}, Kind::kBadCharacter, 3, "中"},  // one character, three bytes
      {"é0x", {}, Kind::kBadCharacter, 1, "é"},
      // A stray continuation byte is a character of its own, not part of the one before.
      {"00 1\2321", {}, Kind::kBadCharacter, 5, "\232"},  // \232: the byte 9a
      {"\232\2320", {}, Kind::kBadCharacter, 1, "\232\232"},
      {"00x11", {}, Kind::kBadCharacter, 3, "x"},     // x only right after a byte's 0
      {"0x0x11", {}, Kind::kBadCharacter, 4, "x"},    // one prefix per byte
      {"00 .. 11", {}, Kind::kBadCharacter, 4, "."},  // no wildcard outside patterns
      {"00 11 *", {}, Kind::kBadCharacter, 7, "*"},
      // A separator inside a byte is refused, never guessed at: "1 2" is not 12.
      {"1 2", {}, Kind::kSplitByte, 2, " "},
      {"0x1, 0x2", {}, Kind::kSplitByte, 4, ","},
      {"0x 11", {}, Kind::kSplitByte, 3, " "},
      {"0x", {}, Kind::kPrefixAtEnd, 2, "x"},
      {"00 0x", {}, Kind::kPrefixAtEnd, 5, "x"},
      {"00 0X", {}, Kind::kPrefixAtEnd, 5, "X"},
      // An odd count of digits, separators and prefixes not counted.
      {"00 011", {}, Kind::kOddDigits, 0, "", 5},
      {"0x00 0x1", {}, Kind::kOddDigits, 0, "", 3},
      {"a", {}, Kind::kOddDigits, 0, "", 1},
      // A bad character is told before the odd count.
      {"001 g", {}, Kind::kSplitByte, 4, " "},
      {"001g", {}, Kind::kBadCharacter, 4, "g"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::vector<std::uint8_t> bytes;
    LenientHexProblem problem;
    const bool ok = ReadLenientHex(r.text, &bytes, &problem);
    EXPECT_EQ(ok, r.kind == Kind::kNone);
    EXPECT_EQ(problem.kind, r.kind);
    if (ok) {
      EXPECT_EQ(bytes, r.bytes);
      continue;
    }
    EXPECT_EQ(problem.position, r.position);
    EXPECT_EQ(problem.character, r.character);
    EXPECT_EQ(problem.digits, r.digits);
  }
}

TEST(LenientHex, PatternsMatchWholeReportsWithWildcards) {
  const std::vector<std::uint8_t> report = {0x00, 0x11, 0x22, 0x33};
  struct Row {
    const char* pattern;
    bool matches;
  } rows[] = {
      {"00112233", true},    {"00 .. 22 33", true},  {"........", true},
      {"0011 *", true},      {"00112233*", true},  // the rest may be empty
      {"*", true},           {"001122", false},    // shorter: the report must match whole
      {"0011223344", false}, {"00 .. 22 34", false}, {"0011223344 *", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pattern);
    HexPattern pattern;
    LenientHexProblem problem;
    ASSERT_TRUE(ReadHexPattern(r.pattern, &pattern, &problem));
    EXPECT_EQ(MatchesHexPattern(pattern, report.data(), report.size()), r.matches);
  }
  // Wildcards stand for whole bytes, and * only at the end.
  struct Bad {
    const char* pattern;
    Kind kind;
    std::size_t position;
  } bad[] = {
      {"0..", Kind::kSplitByte, 2},
      {"00 . 11", Kind::kBadCharacter, 4},
      {"00 * 11", Kind::kBadCharacter, 4},
      {"0..", Kind::kSplitByte, 2},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.pattern);
    HexPattern pattern;
    LenientHexProblem problem;
    EXPECT_FALSE(ReadHexPattern(b.pattern, &pattern, &problem));
    EXPECT_EQ(problem.kind, b.kind);
    EXPECT_EQ(problem.position, b.position);
  }
}

}  // namespace
