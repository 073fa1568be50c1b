// The items of a HID report descriptor, one at a time, and their names. The
// one walker over descriptor bytes: everything that reads a descriptor (the
// report layout, the printout) reads it through ItemReader, so every reader
// agrees on where items start and where the walk ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvel::hidparse {

enum class ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2, kReserved = 3, kLong = 4 };

// Tags of the short items (HID 1.11, 6.2.2).
namespace tag {
inline constexpr std::uint8_t kInput = 0x8, kOutput = 0x9, kCollection = 0xA, kFeature = 0xB,
                              kEndCollection = 0xC;
inline constexpr std::uint8_t kUsagePage = 0x0, kLogicalMinimum = 0x1, kLogicalMaximum = 0x2,
                              kPhysicalMinimum = 0x3, kPhysicalMaximum = 0x4, kUnitExponent = 0x5,
                              kUnit = 0x6, kReportSize = 0x7, kReportId = 0x8, kReportCount = 0x9,
                              kPush = 0xA, kPop = 0xB;
inline constexpr std::uint8_t kUsage = 0x0, kUsageMinimum = 0x1, kUsageMaximum = 0x2,
                              kDesignatorIndex = 0x3, kDesignatorMinimum = 0x4,
                              kDesignatorMaximum = 0x5, kStringIndex = 0x7, kStringMinimum = 0x8,
                              kStringMaximum = 0x9, kDelimiter = 0xA;
}  // namespace tag

struct Item {
  std::size_t offset = 0;  // of the prefix byte
  std::size_t length = 0;  // the whole item, prefix included
  std::uint8_t prefix = 0;
  ItemType type = ItemType::kMain;
  std::uint8_t tag = 0;    // a long item's own tag byte
  std::uint8_t size = 0;   // data bytes: 0, 1, 2 or 4; a long item's 0-255
  std::uint32_t data = 0;  // short items: the data, little-endian, zero-extended; long items: 0

  // The data sign-extended from its size (Logical Minimum, Unit Exponent, ...).
  std::int32_t SignedData() const;
  bool Is(ItemType t, std::uint8_t g) const { return type == t && tag == g; }
};

// Walks the items of a descriptor in order. A short item is its prefix and
// 0, 1, 2 or 4 data bytes; a long item (prefix 0xFE) its prefix, a data size,
// a tag and that many bytes, skipped whole. The one truncation rule: an item
// whose bytes run past the end is not returned and ends the walk (Truncated()
// then says so). Never reads past descriptor + length.
class ItemReader {
 public:
  ItemReader(const std::uint8_t* descriptor, std::size_t length)
      : m_bytes(descriptor), m_length(length) {}

  // The next item into *item; false at the end of the bytes or at a truncated item.
  bool Next(Item* item);
  bool Truncated() const { return m_truncated; }
  std::size_t Offset() const { return m_offset; }  // where the walk stands (or stopped)

 private:
  const std::uint8_t* m_bytes;
  std::size_t m_length;
  std::size_t m_offset = 0;
  bool m_truncated = false;
};

// The item's name as the HID specification writes it ("Usage Page",
// "Report Count", "End Collection"); nullptr for a tag the specification does
// not define. Long items are "Long Item".
const char* ItemName(ItemType type, std::uint8_t tag);

}  // namespace corvel::hidparse
