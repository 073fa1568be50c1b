// The command line's hex reader against a small model: the text is words
// between separators, each word a run of bytes, a byte being two hex digits
// with an optional "0x" before them (and, in a pattern, ".." for any byte and
// a "*" that ends the text). What it accepts reads back the same when written
// out again; what it refuses is named at a character of the text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/lenient_hex.h"
#include "fuzz/fuzz_target.h"

namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == ':' || c == '\r' || c == '\n';
}

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The model's reading, or nullopt where the text is refused.
std::optional<HexPattern> Model(std::string_view text, bool wildcards) {
  HexPattern p;
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    if (wildcards && text[i] == '*') {
      for (std::size_t k = i + 1; k < text.size(); ++k) {
        if (!IsSeparator(text[k])) return std::nullopt;
      }
      p.anyRest = true;
      return p;
    }
    if (wildcards && text.substr(i, 2) == "..") {
      p.bytes.push_back(0);
      p.anyByte.push_back(true);
      i += 2;
      continue;
    }
    if (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X") i += 2;
    if (i + 1 >= text.size() || Digit(text[i]) < 0 || Digit(text[i + 1]) < 0) return std::nullopt;
    p.bytes.push_back(static_cast<std::uint8_t>(Digit(text[i]) * 16 + Digit(text[i + 1])));
    p.anyByte.push_back(false);
    i += 2;
  }
  return p;
}

// Characters as UTF-8 has them: a lead byte and the continuation bytes after
// it; a continuation byte after an ASCII one (or first) stands alone.
bool Starts(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  return (byte(i) & 0xC0) != 0x80 || i == 0 || byte(i - 1) < 0x80;
}

// The character at position (counted from 1), as given.
std::string CharacterAt(std::string_view text, std::size_t position) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!Starts(text, i) || ++n != position) continue;
    std::size_t end = i + 1;
    while (end < text.size() && !Starts(text, end)) ++end;
    return std::string(text.substr(i, end - i));
  }
  return {};
}

void CheckRefusal(std::string_view text, const LenientHexProblem& problem) {
  using Kind = LenientHexProblem::Kind;
  FUZZ_CHECK(problem.kind != Kind::kNone);
  if (problem.kind == Kind::kOddDigits) {
    FUZZ_CHECK(problem.digits % 2 == 1);
    std::size_t digits = 0;
    for (char c : text) digits += Digit(c) >= 0;
    FUZZ_CHECK(problem.digits <= digits);
    return;
  }
  FUZZ_CHECK(problem.position >= 1);
  FUZZ_CHECK(!problem.character.empty());
  FUZZ_CHECK(CharacterAt(text, problem.position) == problem.character);
}

std::string Spelled(const std::vector<std::uint8_t>& bytes, const char* before,
                    const char* between) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (k > 0) text += between;
    text += before;
    text += kDigits[bytes[k] >> 4];
    text += kDigits[bytes[k] & 15];
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LenientHexProblem problem;

  std::vector<std::uint8_t> bytes;
  const std::optional<HexPattern> plain = Model(text, false);
  const bool ok = ReadLenientHex(text, &bytes, &problem);
  FUZZ_CHECK(ok == plain.has_value());
  if (ok) {
    FUZZ_CHECK(bytes == plain->bytes);
    FUZZ_CHECK(problem.kind == LenientHexProblem::Kind::kNone);
    for (const auto& [before, between] : {std::pair{"", ""}, {"0x", ", "}, {"", ":"}}) {
      std::vector<std::uint8_t> again;
      FUZZ_CHECK(ReadLenientHex(Spelled(bytes, before, between), &again, &problem));
      FUZZ_CHECK(again == bytes);
    }
  } else {
    CheckRefusal(text, problem);
  }

  HexPattern pattern;
  const std::optional<HexPattern> wanted = Model(text, true);
  const bool patternOk = ReadHexPattern(text, &pattern, &problem);
  FUZZ_CHECK(patternOk == wanted.has_value());
  if (!patternOk) {
    CheckRefusal(text, problem);
    return 0;
  }
  FUZZ_CHECK(pattern.bytes == wanted->bytes && pattern.anyByte == wanted->anyByte &&
             pattern.anyRest == wanted->anyRest);
  // A pattern matches the report it spells, and a longer one only with "*".
  std::vector<std::uint8_t> report = pattern.bytes;
  FUZZ_CHECK(MatchesHexPattern(pattern, report.data(), report.size()));
  report.push_back(0x5a);
  FUZZ_CHECK(MatchesHexPattern(pattern, report.data(), report.size()) == pattern.anyRest);
  return 0;
}
