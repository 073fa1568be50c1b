// Hex as the command line takes it, pasted from a datasheet, a sniffer or
// C source: bytes of two hex digits each, a "0x" before a byte allowed, and
// spaces, tabs, commas, colons and line breaks between bytes ("00 11 22",
// "00,11,22", "0x00 0x11", "00:11:22", "001122"). A separator inside a byte
// is refused rather than guessed at: "1 2 3" is not read as 12 3 or 01 02 03.
// The dialog's send field keeps its strict rules (hex_codec.h). Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Why text was refused. The first fault by position is told; an odd count of
// digits only when there is no other fault, as nothing but the end is missing.
struct LenientHexProblem {
  enum class Kind {
    kNone,
    kBadCharacter,  // no hex digit, separator or 0x (or .. and * in a pattern)
    kSplitByte,     // a separator or prefix between a byte's two digits
    kPrefixAtEnd,   // "0x" with no byte after it
    kOddDigits,     // the last byte has one digit
  };
  Kind kind = Kind::kNone;
  std::size_t position = 0;  // the bad character, counted in characters from 1
  std::string character;     // that character as given (UTF-8, not escaped)
  std::size_t digits = 0;    // kOddDigits: the hex digits in the text
};

// The bytes the text gives (none for text of separators alone). false with
// *problem filled and *bytes unspecified.
bool ReadLenientHex(std::string_view text, std::vector<std::uint8_t>* bytes,
                    LenientHexProblem* problem);

// A report as an expectation gives it: as above, and ".." in place of a byte
// matches any byte, a "*" at the end any rest of the report (also none).
struct HexPattern {
  std::vector<std::uint8_t> bytes;
  std::vector<bool> anyByte;  // per byte: ".." was given
  bool anyRest = false;       // a trailing "*"
};
bool ReadHexPattern(std::string_view text, HexPattern* pattern, LenientHexProblem* problem);

// Whether the report matches the pattern whole.
bool MatchesHexPattern(const HexPattern& pattern, const std::uint8_t* report, std::size_t count);
