/*
 * Splits a descriptor into items and puts names to them. ItemReader::Next decodes the item at
 * m_offset and moves on only once its bytes are known to fit, so a caller loops until false and
 * then asks Truncated() why the walk ended. Data is assembled without a sign; SignedData adds one
 * from the size kept beside it. ItemName is a plain table lookup that needs no walk.
 */
#include "platform/hid/hidparse/hid_item.h"

namespace corvel::hidparse {
namespace {

constexpr std::uint8_t kLongItemPrefix = 0xFE;

struct Named {
  ItemType type;
  std::uint8_t tag;
  const char* name;
};

constexpr Named kItems[] = {
    {ItemType::kMain, tag::kInput, "Input"},
    {ItemType::kMain, tag::kOutput, "Output"},
    {ItemType::kMain, tag::kCollection, "Collection"},
    {ItemType::kMain, tag::kFeature, "Feature"},
    {ItemType::kMain, tag::kEndCollection, "End Collection"},
    {ItemType::kGlobal, tag::kUsagePage, "Usage Page"},
    {ItemType::kGlobal, tag::kLogicalMinimum, "Logical Minimum"},
    {ItemType::kGlobal, tag::kLogicalMaximum, "Logical Maximum"},
    {ItemType::kGlobal, tag::kPhysicalMinimum, "Physical Minimum"},
    {ItemType::kGlobal, tag::kPhysicalMaximum, "Physical Maximum"},
    {ItemType::kGlobal, tag::kUnitExponent, "Unit Exponent"},
    {ItemType::kGlobal, tag::kUnit, "Unit"},
    {ItemType::kGlobal, tag::kReportSize, "Report Size"},
    {ItemType::kGlobal, tag::kReportId, "Report ID"},
    {ItemType::kGlobal, tag::kReportCount, "Report Count"},
    {ItemType::kGlobal, tag::kPush, "Push"},
    {ItemType::kGlobal, tag::kPop, "Pop"},
    {ItemType::kLocal, tag::kUsage, "Usage"},
    {ItemType::kLocal, tag::kUsageMinimum, "Usage Minimum"},
    {ItemType::kLocal, tag::kUsageMaximum, "Usage Maximum"},
    {ItemType::kLocal, tag::kDesignatorIndex, "Designator Index"},
    {ItemType::kLocal, tag::kDesignatorMinimum, "Designator Minimum"},
    {ItemType::kLocal, tag::kDesignatorMaximum, "Designator Maximum"},
    {ItemType::kLocal, tag::kStringIndex, "String Index"},
    {ItemType::kLocal, tag::kStringMinimum, "String Minimum"},
    {ItemType::kLocal, tag::kStringMaximum, "String Maximum"},
    {ItemType::kLocal, tag::kDelimiter, "Delimiter"},
};

}  // namespace

// The same bits read differently by size: 0xFF is -1 from one byte but 255 from two. An item
// without data has data 0 and gives 0 through the default case.
std::int32_t Item::SignedData() const {
  switch (size) {
    case 1:
      return static_cast<std::int8_t>(data);
    case 2:
      return static_cast<std::int16_t>(data);
    default:
      return static_cast<std::int32_t>(data);
  }
}

bool ItemReader::Next(Item* item) {
  // Truncation is final: later calls also return false, and m_offset stays on the cut item's
  // prefix.
  if (m_truncated || m_offset >= m_length) return false;
  const std::size_t left = m_length - m_offset;
  const std::uint8_t* p = m_bytes + m_offset;
  Item it;
  it.offset = m_offset;
  it.prefix = p[0];
  // Tested first, because as a short prefix 0xFE would pass for a reserved item with two data
  // bytes.
  if (p[0] == kLongItemPrefix) {
    // The test for 3 comes first: it guards the read of p[1] and keeps the unsigned left - 3 from
    // wrapping.
    if (left < 3 || left - 3 < p[1]) {
      m_truncated = true;
      return false;
    }
    it.type = ItemType::kLong;
    it.size = p[1];
    it.tag = p[2];
    it.length = 3 + std::size_t{p[1]};
  } else {
    // Size code 3 stands for four bytes, not three.
    it.size = (p[0] & 0x03) == 3 ? 4 : (p[0] & 0x03);
    if (left - 1 < it.size) {
      m_truncated = true;
      return false;
    }
    it.type = static_cast<ItemType>((p[0] >> 2) & 0x03);
    it.tag = p[0] >> 4;
    // For example 26 FF 03 is size 2, type global, tag 2, and data 0x03FF, or 1023.
    for (std::size_t k = 0; k < it.size; ++k) it.data |= std::uint32_t{p[1 + k]} << (8 * k);
    it.length = 1 + std::size_t{it.size};
  }
  m_offset += it.length;
  *item = it;
  return true;
}

const char* ItemName(ItemType type, std::uint8_t t) {
  if (type == ItemType::kLong) return "Long Item";
  for (const Named& n : kItems) {
    // A tag alone is ambiguous: 0x8 is Input, Report ID or String Minimum depending on the type.
    if (n.type == type && n.tag == t) return n.name;
  }
  return nullptr;
}

}  // namespace corvel::hidparse
