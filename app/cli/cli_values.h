// The values the command line takes, each checked one way wherever it is
// typed: identifiers, numbers, reports in hex.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/lenient_hex.h"

// Four hexadecimal digits, as typed into the dialog's fields.
bool ParseIdentifier(std::string_view text, std::uint16_t* value);

// A decimal number, or hex after "0x", at most max.
bool ParseNumber(std::string_view text, unsigned long max, unsigned long* value);

// Why hex was refused, in one line (what was typed in it not yet escaped).
std::string DescribeHexProblem(const LenientHexProblem& problem);

// A report in lenient hex, report ID first, 1 to the kernel's largest
// report. false with *error in one line.
bool ParseReport(std::string_view text, std::vector<std::uint8_t>* report, std::string* error);

// A line of standard input that holds no report: empty, blanks, a # comment.
bool IsBlankLine(std::string_view line);
