// A HID report descriptor told to a person: each item named, indented by the
// collection it is in, the size of every report it declares and what is
// wrong with it. Words only; the meaning comes from the one descriptor model
// (platform/hid/hidparse), so the printout never disagrees with the backends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hid/hidparse/report_layout.h"

namespace corvel::codec {

struct DescriptorItem {
  std::size_t offset = 0;           // of the prefix byte
  std::vector<std::uint8_t> bytes;  // the whole item, prefix first
  int depth = 0;                    // collections open around it
  std::string text;                 // "Usage Page (Generic Desktop)"
};

struct DecodedDescriptor {
  std::vector<DescriptorItem> items;
  // The layout's report table: one row per report ID, ascending; a
  // descriptor without Report ID items has the single row 0.
  std::vector<hidparse::ReportByteCounts> reports;
  // The layout's problems, one sentence each ("truncated item at byte 7").
  std::vector<std::string> problems;
};

DecodedDescriptor DecodeReportDescriptor(const std::uint8_t* descriptor, std::size_t length);

// One of the layout's problems as a sentence; descriptor is the one it came from.
std::string ProblemText(const hidparse::Problem& problem, const std::uint8_t* descriptor,
                        std::size_t length);

// The descriptor as text: its bytes in hex (16 a line), the decoded items
// (their bytes, then the name indented two spaces per collection), the report
// sizes as a table and any problems; every line ends with '\n'.
std::string FormatReportDescriptor(const std::uint8_t* descriptor, std::size_t length);

// Bytes as lowercase hex digit pairs, separated by sep.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count, const char* sep = "");

}  // namespace corvel::codec
