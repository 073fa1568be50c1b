// Whether a HID report descriptor describes a vendor-defined device only:
// the question the default udev rule's helper asks of every hidraw node.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvel::hid::hidraw {

// True when the descriptor declares at least one top-level collection and the
// usage of every one is on a vendor-defined page (0xFF00-0xFFFF): a device
// that is neither keyboard, mouse, game controller, digitizer, security key
// (0xF1D0), power device nor anything else with a standard meaning. The usage
// page counts both as it stood at the Usage item and at the Collection item
// (parsers differ there), a 4-byte usage carries its own page, Push and Pop
// are followed. False for a collection without a usage, for a Main item
// outside any collection, for a truncated item and for unbalanced collections.
bool IsVendorDefinedOnly(const std::uint8_t* descriptor, std::size_t length);

}  // namespace corvel::hid::hidraw
