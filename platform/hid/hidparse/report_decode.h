// One report read through its layout: the value of every field. Pure; a
// report shorter than its layout gives the fields it holds whole, one longer
// gives every declared field and says how long it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hid/hidparse/report_layout.h"

namespace corvel::hidparse {

// The elements of one field that share one usage, in report order; an array
// field is one DecodedField of all its elements.
struct DecodedField {
  const Field* field = nullptr;  // into the layout decoded with
  // Variable: the elements' usage. Array: the field's first usage.
  std::uint32_t usage = 0;
  std::uint32_t bitOffset = 0;  // of the first element, after the report ID byte
  std::uint32_t bitSize = 0;    // of one element
  // Logical values as read: little-endian at their bit offset, sign-extended
  // where the logical minimum is negative. Elements over 32 bits are not
  // read (values empty; see bytes).
  std::vector<std::int64_t> values;
  // Where the descriptor gives a physical range, an exponent or a unit: each
  // value scaled to the physical range, times 10 to the exponent; NaN for a
  // value out of the logical range of a field with a null state.
  std::vector<double> physical;
  // Array fields: the usages whose index is in values (out of the logical
  // range or usage 0: none).
  std::vector<std::uint32_t> usagesOn;
  // The bytes the elements lie in, for a field shown as hex (opaque):
  // several whole bytes under one usage, or elements over 32 bits.
  std::vector<std::uint8_t> bytes;

  bool IsConstant() const { return field->IsConstant(); }
  bool IsVariable() const { return field->IsVariable(); }
  bool IsOpaque() const { return !bytes.empty(); }
};

struct DecodedReport {
  std::uint8_t reportId = 0;
  ReportKind kind = ReportKind::kInput;
  const Report* report = nullptr;    // nullptr: the layout declares no such report
  std::size_t dataBytes = 0;         // given, after the ID byte
  std::vector<DecodedField> fields;  // in report order
  std::size_t DeclaredBytes() const { return report == nullptr ? 0 : report->DataBytes(); }
};

// Reads report (byte 0 the report ID, 0 for a device without report IDs;
// length counts it) as the layout's report of that ID and kind. The layout
// must outlive the result. A first byte other than 0 on an unnumbered
// layout, or an ID it does not declare, gives no fields.
DecodedReport DecodeReport(const ReportLayout& layout, ReportKind kind, const std::uint8_t* report,
                           std::size_t length);

// The unit of a Unit item, "cm", "deg", "g*cm^2/s^2"; "" for none or a
// vendor-defined system.
std::string UnitName(std::uint32_t unit);

}  // namespace corvel::hidparse
