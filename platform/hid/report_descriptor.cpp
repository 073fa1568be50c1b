/*
 * Assembles a vendor-page report descriptor byte by byte, with one main item for each direction
 * that has data.
 */
#include "platform/hid/report_descriptor.h"

#include <algorithm>
#include <limits>

namespace corvel::hid {

std::vector<std::uint8_t> MakeVendorReportDescriptor(bool numbered, std::uint8_t reportId,
                                                     std::uint32_t inputDataBytes,
                                                     std::uint32_t outputDataBytes,
                                                     std::uint32_t featureDataBytes) {
  std::vector<std::uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
  if (numbered) d.insert(d.end(), {0x85, reportId});
  d.insert(d.end(), {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08});
  // Appends one main item and its count; a count of 0 leaves the direction out altogether.
  auto main = [&d](std::uint32_t count, std::uint8_t mainPrefix) {
    if (count == 0) return;
    // The count is written in two bytes, so 70000 is capped to 65535 rather than cut to its low 16
    // bits, 4464.
    count = std::min<std::uint32_t>(count, 0xFFFF);
    // Low byte first: a count of 300 is written as 0x2C, 0x01.
    d.insert(d.end(), {0x96, static_cast<std::uint8_t>(count & 0xFF),
                       static_cast<std::uint8_t>(count >> 8), 0x09, 0x01, mainPrefix, 0x02});
  };
  main(inputDataBytes, 0x81);
  main(outputDataBytes, 0x91);
  main(featureDataBytes, 0xB1);
  d.push_back(0xC0);
  return d;
}

}  // namespace corvel::hid
