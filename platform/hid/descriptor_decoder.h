// A HID report descriptor decoded for a person: each item named, indented by
// the collection it is in, and the size of every report it declares. Pure
// functions; malformed input is described, never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvel::hid {

struct DescriptorItem {
  std::size_t offset = 0;           // of the prefix byte
  std::vector<std::uint8_t> bytes;  // the whole item, prefix first
  int depth = 0;                    // collections open around it
  std::string text;                 // "Usage Page (Generic Desktop)"
};

// Sizes of one report in bytes, the report ID byte not counted; 0 for a
// direction the report does not have.
struct ReportByteCounts {
  unsigned reportId = 0;  // 0: the device's reports are not numbered
  unsigned inputBytes = 0;
  unsigned outputBytes = 0;
  unsigned featureBytes = 0;
};

struct DecodedDescriptor {
  std::vector<DescriptorItem> items;
  // One entry per report ID, ascending; a descriptor without Report ID items
  // has the single entry 0.
  std::vector<ReportByteCounts> reports;
  // What is wrong with it, one sentence each: a truncated item, an End
  // Collection without a Collection, a Pop without a Push, ...
  std::vector<std::string> problems;
};

DecodedDescriptor DecodeReportDescriptor(const std::uint8_t* descriptor, std::size_t length);

// The descriptor as text: its bytes in hex (16 a line), the decoded items
// (their bytes, then the name indented two spaces per collection), the report
// sizes as a table and any problems; every line ends with '\n'.
std::string FormatReportDescriptor(const std::uint8_t* descriptor, std::size_t length);

// Bytes as lowercase hex digit pairs, separated by sep.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count, const char* sep = "");

}  // namespace corvel::hid
