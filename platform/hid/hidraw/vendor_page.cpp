#include "platform/hid/hidraw/vendor_page.h"

#include <vector>

namespace corvel::hid::hidraw {
namespace {

constexpr std::uint8_t kLongItemPrefix = 0xFE;

bool IsVendorPage(std::uint32_t page) { return page >= 0xFF00 && page <= 0xFFFF; }

}  // namespace

bool IsVendorDefinedOnly(const std::uint8_t* descriptor, std::size_t length) {
  constexpr std::size_t kMaxPushDepth = 64;
  std::uint32_t usagePage = 0;
  std::vector<std::uint32_t> pushed;
  // The pending local usages of the next Main item: vendor-only so far, and any at all.
  bool usagesVendor = true, haveUsage = false, haveShortUsage = false;
  int depth = 0;
  int topLevel = 0;
  std::size_t i = 0;
  while (i < length) {
    const std::uint8_t prefix = descriptor[i];
    if (prefix == kLongItemPrefix) {
      if (i + 1 >= length || i + 3 + descriptor[i + 1] > length) return false;
      i += 3 + descriptor[i + 1];
      continue;
    }
    const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
    if (i + 1 + size > length) return false;
    std::uint32_t data = 0;
    for (std::size_t k = 0; k < size; ++k) data |= std::uint32_t{descriptor[i + 1 + k]} << (8 * k);
    const std::uint8_t tagType = prefix & 0xFC;
    switch (tagType) {
      case 0x04:  // Usage Page
        usagePage = data;
        break;
      case 0xA4:  // Push
        if (pushed.size() >= kMaxPushDepth) return false;
        pushed.push_back(usagePage);
        break;
      case 0xB4:  // Pop
        if (pushed.empty()) return false;
        usagePage = pushed.back();
        pushed.pop_back();
        break;
      case 0x08:  // Usage
      case 0x18:  // Usage Minimum
      case 0x28:  // Usage Maximum
        haveUsage = true;
        haveShortUsage = haveShortUsage || size < 4;
        usagesVendor = usagesVendor && IsVendorPage(size == 4 ? data >> 16 : usagePage);
        break;
      case 0xA0:  // Collection
        if (depth == 0) {
          // The page in force now counts too, for a short usage given before the page changed.
          if (!haveUsage || !usagesVendor || (haveShortUsage && !IsVendorPage(usagePage))) {
            return false;
          }
          ++topLevel;
        }
        ++depth;
        break;
      case 0xC0:  // End Collection
        if (depth == 0) return false;
        --depth;
        break;
      case 0x80:  // Input
      case 0x90:  // Output
      case 0xB0:  // Feature
        if (depth == 0) return false;
        break;
      default:
        break;
    }
    if ((prefix & 0x0C) == 0x00) {  // a Main item ends the local state
      usagesVendor = true;
      haveUsage = haveShortUsage = false;
    }
    i += 1 + size;
  }
  return topLevel > 0 && depth == 0;
}

}  // namespace corvel::hid::hidraw
