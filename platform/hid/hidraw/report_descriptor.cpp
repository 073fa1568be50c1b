/*
 * Walks the raw bytes of a HID report descriptor item by item, without building a model of it.
 * Both functions step alike: the low two bits of a prefix give the item's data size, while a long
 * item gives its size in the byte after the prefix. They keep no state between calls, and each
 * returns at the first item that settles its answer.
 */
#include "platform/hid/hidraw/report_descriptor.h"

namespace corvel::hid::hidraw {
namespace {

constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::uint8_t kReportIdTagType = 0x84;  // tag 8, type global, size bits cleared

}  // namespace

bool HasReportIdItem(const std::uint8_t* descriptor, std::size_t length) {
  std::size_t i = 0;
  while (i < length) {
    const std::uint8_t prefix = descriptor[i];
    if (prefix == kLongItemPrefix) {
      if (i + 1 >= length) return false;
      // FE 02 10 AA BB is stepped over as 3 + 2 = 5 bytes.
      i += 3 + descriptor[i + 1];  // prefix, data size, long tag, data
      continue;
    }
    // Size code 3 stands for 4 data bytes: 0x27 & 0x03 is 3, so four bytes follow.
    const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
    if ((prefix & 0xFC) == kReportIdTagType) return true;
    i += 1 + size;
  }
  return false;
}

bool TopCollectionUsage(const std::uint8_t* descriptor, std::size_t length,
                        std::uint16_t* usagePage, std::uint16_t* usage) {
  constexpr std::uint8_t kUsagePageTagType = 0x04;   // tag 0, global
  constexpr std::uint8_t kUsageTagType = 0x08;       // tag 0, local
  constexpr std::uint8_t kCollectionTagType = 0xA0;  // tag A, main
  bool havePage = false, haveUsage = false;
  std::uint32_t page = 0, use = 0;
  std::size_t i = 0;
  while (i < length) {
    const std::uint8_t prefix = descriptor[i];
    if (prefix == kLongItemPrefix) {
      if (i + 1 >= length) return false;
      i += 3 + descriptor[i + 1];
      continue;
    }
    const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
    // Must come before the loop below, which reads all size bytes.
    if (i + 1 + size > length) return false;
    std::uint32_t value = 0;
    // Data is little-endian: 00 FF becomes 0x00 | 0xFF << 8 = 0xFF00.
    for (std::size_t b = 0; b < size; ++b) value |= std::uint32_t{descriptor[i + 1 + b]} << (8 * b);
    switch (prefix & 0xFC) {
      case kUsagePageTagType:
        page = value;
        havePage = true;
        break;
      case kUsageTagType:
        if (!haveUsage) {  // the first usage names the collection
          use = value;
          haveUsage = true;
          if (size == 4) {
            // 0xFF000001 gives page 0xFF00; the cast at the Collection item then leaves usage
            // 0x0001.
            page = value >> 16;
            havePage = true;
          }
        }
        break;
      case kCollectionTagType:
        if (!havePage || !haveUsage) return false;
        *usagePage = static_cast<std::uint16_t>(page);
        *usage = static_cast<std::uint16_t>(use);
        return true;
      default:
        break;
    }
    i += 1 + size;
  }
  return false;
}

}  // namespace corvel::hid::hidraw
