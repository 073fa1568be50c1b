// What the HID backends need to know of a HID report descriptor: whether
// its reports are numbered, and how long each report is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvel::hid {

// True when the descriptor holds a Report ID item (global item, tag 8): the
// device's reports are numbered and hidraw hands them over with their ID.
// Walks items by their prefix, so data bytes that happen to equal a Report ID
// prefix, and long items, are skipped. A truncated last item ends the walk.
bool HasReportIdItem(const std::uint8_t* descriptor, std::size_t length);

// The data of one report ID, in bits, summed over its main items (Report
// Size x Report Count each, Push and Pop honoured). ID 0: an unnumbered
// device's only report.
struct ReportSize {
  std::uint8_t reportId = 0;
  std::uint32_t inputBits = 0;
  std::uint32_t outputBits = 0;
  std::uint32_t featureBits = 0;
};

struct ReportSizes {
  bool numbered = false;
  // Each report ID in the order the descriptor first names it.
  std::vector<ReportSize> reports;
  // The first top-level collection's usage page and usage.
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;

  // The longest report of each kind in bytes, counting the report ID byte
  // (0 for an unnumbered device, as ReadFile gives it): data bits rounded
  // up to bytes, plus 1; 0 when the descriptor has no report of that kind.
  std::uint32_t MaxInputBytes() const;
  std::uint32_t MaxOutputBytes() const;
  std::uint32_t MaxFeatureBytes() const;
};

// Walks the descriptor as HasReportIdItem does. Sizes past a truncated item
// are not counted; totals saturate rather than wrap.
ReportSizes ParseReportSizes(const std::uint8_t* descriptor, std::size_t length);

// A vendor-page descriptor of one report each way: unnumbered, or numbered
// with reportId. Byte counts as the data, without the ID byte (up to 65,535).
std::vector<std::uint8_t> MakeVendorReportDescriptor(bool numbered, std::uint8_t reportId,
                                                     std::uint32_t inputDataBytes,
                                                     std::uint32_t outputDataBytes);

}  // namespace corvel::hid
