// The report layout of a HID report descriptor: for every report ID and kind
// (input, output, feature) its fields in report order, each with its place in
// the report and its meaning. The one model of a descriptor: report sizes,
// the report-ID test, the vendor-page test, HidP_GetCaps, the printout and the
// decoder all derive from ParseReportLayout. Pure; hostile input is described
// in problems, sizes saturate and nothing is read past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/hid/hidparse/hid_item.h"

namespace corvel::hidparse {

// The longest report descriptor the kernel keeps (HID_MAX_DESCRIPTOR_SIZE);
// not to be confused with the longest report, kMaxHidReportBytes.
inline constexpr std::size_t kMaxDescriptorBytes = 4096;

enum class ReportKind : std::uint8_t { kInput = 0, kOutput = 1, kFeature = 2 };
// "input", "output", "feature".
const char* ReportKindName(ReportKind kind);

// A usage with its page: page << 16 | usage id (a 4-byte Usage item as given;
// a shorter one with the Usage Page in force at that item).
inline constexpr std::uint16_t UsagePageOf(std::uint32_t usage) { return usage >> 16; }
inline constexpr std::uint16_t UsageIdOf(std::uint32_t usage) { return usage & 0xFFFF; }

// One Usage item (first == last) or one Usage Minimum/Maximum pair.
struct UsageSpan {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool shortForm = false;  // named without its own page (1- or 2-byte data)
};

// Bits of a main item's data (HID 1.11, 6.2.2.5).
namespace flag {
inline constexpr std::uint32_t kConstant = 0x01, kVariable = 0x02, kRelative = 0x04, kWrap = 0x08,
                               kNonLinear = 0x10, kNoPreferred = 0x20, kNullState = 0x40,
                               kVolatile = 0x80, kBufferedBytes = 0x100;
}

struct Collection {
  std::uint8_t kind = 0;          // 0 Physical, 1 Application, 2 Logical, ...
  std::vector<UsageSpan> usages;  // the local usages before it
  std::uint16_t pageAtItem = 0;   // the Usage Page in force at the Collection item
  int parent = -1;                // index in ReportLayout::collections; -1 at the top
  int depth = 0;                  // 0 for a top-level collection
  std::size_t itemOffset = 0;
  std::uint32_t Usage() const { return usages.empty() ? 0 : usages.front().first; }
};

// One Input, Output or Feature item: count elements of bitSize bits each.
struct Field {
  ReportKind kind = ReportKind::kInput;
  std::uint8_t reportId = 0;
  // Counted from the first bit after the report ID byte (HID's own
  // convention); saturates at UINT32_MAX like the report's length.
  std::uint32_t bitOffset = 0;
  std::uint32_t bitSize = 0;      // Report Size
  std::uint32_t count = 0;        // Report Count
  std::uint32_t flags = 0;        // the main item's data, see flag::
  std::vector<UsageSpan> usages;  // in the order given; empty for padding
  // Logical values are signed when the minimum is negative; the maximum is
  // then sign-extended too, otherwise read unsigned.
  std::int64_t logicalMin = 0, logicalMax = 0;
  std::int64_t physicalMin = 0, physicalMax = 0;  // both 0: physical = logical
  std::uint32_t unit = 0;                         // the Unit item's nibbles; 0: none
  std::int32_t unitExponent = 0;
  int collection = -1;  // the innermost enclosing one, index in collections
  std::size_t itemOffset = 0;

  bool IsConstant() const { return (flags & flag::kConstant) != 0; }
  bool IsVariable() const { return (flags & flag::kVariable) != 0; }
  bool IsRelative() const { return (flags & flag::kRelative) != 0; }
  bool HasNullState() const { return (flags & flag::kNullState) != 0; }
  bool IsSigned() const { return logicalMin < 0; }
  bool HasPhysical() const { return physicalMin != 0 || physicalMax != 0 || unitExponent != 0; }
  std::uint64_t TotalBits() const { return std::uint64_t{bitSize} * count; }
  // The index-th usage of the list (ranges counted out); past the end the
  // last one, as HID repeats it; 0 for a field without usages.
  std::uint32_t UsageAt(std::uint64_t index) const;
  // How many usages the list names (saturating).
  std::uint64_t UsageCount() const;
};

struct Report {
  std::uint8_t id = 0;  // 0: the device's reports are not numbered
  ReportKind kind = ReportKind::kInput;
  std::uint32_t bits = 0;     // data after the ID byte, saturating
  std::vector<Field> fields;  // in report order
  std::uint32_t DataBytes() const {
    return static_cast<std::uint32_t>((std::uint64_t{bits} + 7) / 8);
  }
};

// What is wrong with a descriptor. Codes; the printout words them.
enum class ProblemCode : std::uint8_t {
  kTruncatedItem,  // offset: the item running past the end
  kEndCollectionWithoutCollection,
  kPopWithoutPush,
  kCollectionsLeftOpen,   // value: how many
  kReportIdOutOfRange,    // value: the Report ID's data (0 or over 255)
  kFieldsBeforeReportId,  // a numbered device's fields before its first Report ID
  kMainItemOutsideCollection,
};
struct Problem {
  ProblemCode code;
  std::size_t offset = 0;  // of the item at fault
  std::uint32_t value = 0;
};

// Byte counts of one report ID, the ID byte not counted; 0 for a kind it
// does not have.
struct ReportByteCounts {
  unsigned reportId = 0;
  unsigned inputBytes = 0, outputBytes = 0, featureBytes = 0;
};

struct ReportLayout {
  bool numbered = false;                // a Report ID item is among the items walked
  bool truncated = false;               // the walk ended at an item running past the end
  std::vector<Report> reports;          // by report ID, then kind
  std::vector<std::uint8_t> reportIds;  // every ID a Report ID item names, ascending
  std::vector<Collection> collections;  // in descriptor order
  std::vector<Problem> problems;

  // The report of that ID and kind, nullptr when the descriptor declares none.
  const Report* Find(std::uint8_t id, ReportKind kind) const;
  // The longest report of a kind in bytes counting the report ID byte (as
  // ReadFile gives it, 0 first for an unnumbered device); 0 when none has data.
  std::uint32_t MaxReportBytes(ReportKind kind) const;
  // The first top-level collection's usage page and usage; 0 when none.
  std::uint16_t UsagePage() const;
  std::uint16_t Usage() const;
  // One row per report ID ascending (a numbered device's fields before its
  // first ID left out); a descriptor without Report ID items has the row 0.
  std::vector<ReportByteCounts> ReportTable() const;
};

ReportLayout ParseReportLayout(const std::uint8_t* descriptor, std::size_t length);

// Where the walk stands at one item, for a printout that follows the layout's
// own state instead of keeping a second one.
struct ItemContext {
  std::uint16_t usagePage = 0;  // in force before the item (Push and Pop followed)
  int depth = 0;  // collections open around it; an End Collection is at the depth it closes to
};
// As above, calling onItem for each item walked, in order, before it applies.
ReportLayout ParseReportLayout(const std::uint8_t* descriptor, std::size_t length,
                               const std::function<void(const Item&, const ItemContext&)>& onItem);

}  // namespace corvel::hidparse
