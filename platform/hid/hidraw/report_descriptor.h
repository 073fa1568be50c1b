// What the hidraw backend needs to know of a HID report descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvel::hid::hidraw {

// True when the descriptor holds a Report ID item (global item, tag 8): the
// device's reports are numbered and hidraw hands them over with their ID.
// Walks items by their prefix, so data bytes that happen to equal a Report ID
// prefix, and long items, are skipped. A truncated last item ends the walk.
bool HasReportIdItem(const std::uint8_t* descriptor, std::size_t length);

}  // namespace corvel::hid::hidraw
