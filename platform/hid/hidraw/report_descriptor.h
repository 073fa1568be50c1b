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

// The usage page and usage in force at the first Collection item: what a
// device list calls the top collection. A Usage item with 4 data bytes
// carries its own page in the high half. False when the descriptor has no
// Collection item or no usage before it.
bool TopCollectionUsage(const std::uint8_t* descriptor, std::size_t length,
                        std::uint16_t* usagePage, std::uint16_t* usage);

}  // namespace corvel::hid::hidraw
