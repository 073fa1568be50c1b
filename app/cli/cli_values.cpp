/*
 * Turns typed text into checked values; a result counts only after a return of true. Numbers must
 * match from the first character to the last, and ParseReport adds size limits to the lenient hex
 * reader, wording its complaints through DescribeHexProblem.
 */
#include "app/cli/cli_values.h"

#include <charconv>

#include "platform/hid/hidsdi.h"

bool ParseIdentifier(std::string_view text, std::uint16_t* value) {
  if (text.size() != 4) return false;
  unsigned v = 0;
  // from_chars takes no 0x and, for an unsigned, no sign: '0x12' stops at the x and '+123' at
  // once, so both are refused. Four digits give at most FFFF, so the cast below loses nothing.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + 4, v, 16);
  if (ec != std::errc() || end != text.data() + 4) return false;
  *value = static_cast<std::uint16_t>(v);
  return true;
}

bool ParseNumber(std::string_view text, unsigned long max, unsigned long* value) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  // *value is written before the comparison with max: '300' with max 255 returns false yet leaves
  // 300 there.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
  return ec == std::errc() && end == text.data() + text.size() && *value <= max;
}

std::string DescribeHexProblem(const LenientHexProblem& p) {
  const std::string at = "character " + std::to_string(p.position) + " '" + p.character + "'";
  switch (p.kind) {
    case LenientHexProblem::Kind::kBadCharacter:
      return at + " is not a hex digit (bytes as 0011, 00 11, 00,11 or 0x00 0x11)";
    case LenientHexProblem::Kind::kSplitByte:
      return at + " splits a byte: two hex digits per byte, '0A' not 'A'";
    case LenientHexProblem::Kind::kPrefixAtEnd:
      return at + ": no byte after 0x";
    case LenientHexProblem::Kind::kOddDigits:
      return "odd number of hex digits (" + std::to_string(p.digits) +
             "): two digits per byte, '0A' not 'A'";
    case LenientHexProblem::Kind::kNone:
      break;
  }
  return "bad hex";
}

bool ParseReport(std::string_view text, std::vector<std::uint8_t>* report, std::string* error) {
  LenientHexProblem problem;
  if (!ReadLenientHex(text, report, &problem)) {
    *error = DescribeHexProblem(problem);
    return false;
  }
  if (report->empty()) {
    *error = "nothing to send: give the report as hex digit pairs, report ID first";
    return false;
  }
  if (report->size() > kMaxHidReportBytes) {
    *error = "report too long: at most " + std::to_string(kMaxHidReportBytes) + " bytes, " +
             std::to_string(report->size()) + " given";
    return false;
  }
  return true;
}

bool IsBlankLine(std::string_view line) {
  for (char c : line) {
    if (c == '#') return true;
    // A '\r' counts as blank, for lines ended by CR LF. '  # note' is blank; '00 # note' is not,
    // as the 0 comes first.
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}
