// A report descriptor made to measure, for the simulated devices and the
// tests' gadgets; what a descriptor means is read by platform/hid/hidparse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvel::hid {

// A vendor-page descriptor of one report each way (and a feature report when
// featureDataBytes is not 0): unnumbered, or numbered with reportId. Byte
// counts as the data, without the ID byte (up to 65,535).
std::vector<std::uint8_t> MakeVendorReportDescriptor(bool numbered, std::uint8_t reportId,
                                                     std::uint32_t inputDataBytes,
                                                     std::uint32_t outputDataBytes,
                                                     std::uint32_t featureDataBytes = 0);

}  // namespace corvel::hid
