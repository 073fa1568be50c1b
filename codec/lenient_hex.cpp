#include "codec/lenient_hex.h"

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == ':' || c == '\r' || c == '\n';
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A continuation byte belongs to the character before it only after a
// non-ASCII byte; a stray one (after ASCII, or first) is a character itself,
// so that the position told is the character shown.
bool StartsCharacter(std::string_view text, std::size_t i) {
  return !IsContinuation(text[i]) || i == 0 || static_cast<unsigned char>(text[i - 1]) < 0x80;
}

// One reader for both: plain bytes, and patterns with ".." and a trailing "*".
bool Read(std::string_view text, bool wildcards, HexPattern* out, LenientHexProblem* problem) {
  *out = HexPattern{};
  *problem = LenientHexProblem{};
  std::size_t position = 0;  // characters up to and including text[i]
  std::size_t digits = 0;
  int high = -1;             // the first digit of a byte begun
  bool afterPrefix = false;  // "0x" read, its byte not begun
  std::size_t prefixAt = 0;  // the last prefix's x (or X), and where it is
  char prefixX = 'x';
  std::size_t i = 0;
  const auto fail = [&](LenientHexProblem::Kind kind) {
    std::size_t end = i + 1;
    while (end < text.size() && !StartsCharacter(text, end)) ++end;
    problem->kind = kind;
    problem->position = position;
    problem->character.assign(text.data() + i, end - i);
    return false;
  };
  const auto onlySeparatorsAfter = [&](std::size_t from) {
    for (std::size_t k = from; k < text.size(); ++k) {
      if (!IsSeparator(text[k])) return false;
    }
    return true;
  };

  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (StartsCharacter(text, i)) ++position;
    const bool byteBegun = high >= 0 || afterPrefix;
    if (const int v = DigitValue(c); v >= 0) {
      ++digits;
      if (high >= 0) {
        out->bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
        out->anyByte.push_back(false);
        high = -1;
        continue;
      }
      if (!afterPrefix && c == '0' && i + 1 < text.size() &&
          (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        --digits;  // the prefix's 0 is no digit of the report
        afterPrefix = true;
        ++i;
        ++position;
        prefixAt = position;
        prefixX = text[i];
        continue;
      }
      afterPrefix = false;
      high = v;
      continue;
    }
    if (IsSeparator(c)) {
      if (byteBegun) return fail(LenientHexProblem::Kind::kSplitByte);
      continue;
    }
    if (wildcards && c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
      if (byteBegun) return fail(LenientHexProblem::Kind::kSplitByte);
      out->bytes.push_back(0);
      out->anyByte.push_back(true);
      ++i;
      ++position;
      continue;
    }
    if (wildcards && c == '*' && onlySeparatorsAfter(i + 1)) {
      if (byteBegun) return fail(LenientHexProblem::Kind::kSplitByte);
      out->anyRest = true;
      break;
    }
    return fail(LenientHexProblem::Kind::kBadCharacter);
  }
  if (afterPrefix) {
    problem->kind = LenientHexProblem::Kind::kPrefixAtEnd;
    problem->position = prefixAt;
    problem->character = std::string(1, prefixX);
    return false;
  }
  if (high >= 0) {
    problem->kind = LenientHexProblem::Kind::kOddDigits;
    problem->digits = digits;
    return false;
  }
  return true;
}

}  // namespace

bool ReadLenientHex(std::string_view text, std::vector<std::uint8_t>* bytes,
                    LenientHexProblem* problem) {
  HexPattern pattern;
  const bool ok = Read(text, false, &pattern, problem);
  *bytes = std::move(pattern.bytes);
  return ok;
}

bool ReadHexPattern(std::string_view text, HexPattern* pattern, LenientHexProblem* problem) {
  return Read(text, true, pattern, problem);
}

bool MatchesHexPattern(const HexPattern& pattern, const std::uint8_t* report, std::size_t count) {
  const std::size_t n = pattern.bytes.size();
  if (pattern.anyRest ? count < n : count != n) return false;
  for (std::size_t k = 0; k < n; ++k) {
    if (!pattern.anyByte[k] && pattern.bytes[k] != report[k]) return false;
  }
  return true;
}
