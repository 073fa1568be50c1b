/*
 * Turns a raw HID report descriptor into text: a name and value for each item, the byte counts of
 * its reports and a sentence for each problem the parser found. hidparse::ParseReportLayout does
 * the parsing; DecodeReportDescriptor hands it a callback that words each item with the usage page
 * and depth in force there, then takes the reports and problems from the finished layout.
 * FormatReportDescriptor lays that result out as one printable listing. Nothing is kept between
 * calls, and malformed input shows up as problem lines, not as an error return.
 */
#include "codec/descriptor_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/hid/hidparse/usage_names.h"

namespace corvel::codec {
namespace {

using hidparse::Item;
using hidparse::ItemType;
namespace tag = hidparse::tag;

// digits is a minimum width: Hex(0x1234, 2) still gives 0x1234. A 32-bit value needs at most 11
// characters with its terminator, so text holds it.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// The low three bits each pick one of two words, the higher ones add a word only when set: 0x02
// gives "Data,Var,Abs", 0x43 "Const,Var,Abs,Null State".
std::string MainFlags(unsigned t, unsigned v) {
  std::string s = (v & 0x01) ? "Const" : "Data";
  s += (v & 0x02) ? ",Var" : ",Array";
  s += (v & 0x04) ? ",Rel" : ",Abs";
  if (v & 0x08) s += ",Wrap";
  if (v & 0x10) s += ",Nonlinear";
  if (v & 0x20) s += ",No Preferred";
  if (v & 0x40) s += ",Null State";
  // The HID format reserves bit 7 in Input items; it means Volatile in Output and Feature only.
  if ((v & 0x80) && t != tag::kInput) s += ",Volatile";
  if (v & 0x100) s += ",Buffered Bytes";
  return s;
}

std::string CollectionKind(unsigned v) {
  static const char* const kKinds[] = {"Physical",    "Application",  "Logical",       "Report",
                                       "Named Array", "Usage Switch", "Usage Modifier"};
  if (v < std::size(kKinds)) return kKinds[v];
  if (v >= 0x80) return "Vendor-defined " + Hex(v, 2);
  return "Reserved " + Hex(v, 2);
}

// A Usage's name: 4-byte data carries its own page in the high half.
std::string UsageText(unsigned page, const Item& item) {
  // For example, 0x00010006 is usage 0x06 on page 0x01, whatever Usage Page is in force.
  if (item.size == 4) {
    return hidparse::UsageName(item.data >> 16, item.data & 0xFFFF) + " (" +
           hidparse::UsagePageName(item.data >> 16) + ")";
  }
  return hidparse::UsageName(page, item.data);
}

std::string ValueText(const Item& item, const hidparse::ItemContext& at) {
  const std::string dec = std::to_string(item.data);
  switch (item.type) {
    case ItemType::kMain:
      if (item.tag == tag::kCollection) return CollectionKind(item.data);
      if (item.tag == tag::kEndCollection) return "";
      return MainFlags(item.tag, item.data);
    case ItemType::kGlobal:
      switch (item.tag) {
        case tag::kUsagePage:
          return hidparse::UsagePageName(item.data);
        // The limits are two's complement in the HID format: 0x81 in a single data byte is -127,
        // where dec would say 129.
        case tag::kLogicalMinimum:
        case tag::kLogicalMaximum:
        case tag::kPhysicalMinimum:
        case tag::kPhysicalMaximum:
        case tag::kUnitExponent:
          return std::to_string(item.SignedData());
        case tag::kUnit:
          return Hex(item.data, item.size > 2 ? 8 : 4);
        case tag::kPush:
        case tag::kPop:
          return "";
        default:
          return dec;
      }
    case ItemType::kLocal:
      // Covers Usage, Usage Minimum and Usage Maximum, the three lowest local tags.
      if (item.tag <= tag::kUsageMaximum) return UsageText(at.usagePage, item);
      if (item.tag == tag::kDelimiter)
        return item.data == 1 ? "Open" : item.data == 0 ? "Close" : dec;
      return dec;
    default:
      return dec;
  }
}

std::string ItemText(const Item& item, const hidparse::ItemContext& at) {
  // Must come first: kTypes below has no entry for a long item's type.
  if (item.type == ItemType::kLong) {
    return "Long item (tag " + Hex(item.tag, 2) + ", " + std::to_string(item.size) + " data bytes)";
  }
  const char* name = hidparse::ItemName(item.type, item.tag);
  if (name == nullptr) {
    // Indexed by ItemType's numeric value, so the order must match that enum.
    static const char* const kTypes[] = {"Main", "Global", "Local", "Reserved"};
    return std::string("Unknown ") + kTypes[static_cast<int>(item.type)] + " item (tag " +
           Hex(item.tag, 1) + ", " + std::to_string(item.data) + ")";
  }
  const std::string value = ValueText(item, at);
  // Items without a value to show, such as End Collection or Push, stay a bare name without empty
  // parentheses.
  return value.empty() ? name : std::string(name) + " (" + value + ")";
}

std::string At(std::size_t offset) { return " at byte " + std::to_string(offset); }

}  // namespace

std::string HexBytes(const std::uint8_t* bytes, std::size_t count, const char* sep) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) s += sep;
    s += kDigits[bytes[i] >> 4];
    s += kDigits[bytes[i] & 0x0F];
  }
  return s;
}

std::string ProblemText(const hidparse::Problem& p, const std::uint8_t* d, std::size_t length) {
  using hidparse::ProblemCode;
  switch (p.code) {
    case ProblemCode::kTruncatedItem:
      // The offset is checked before d is read; 0xFE is the prefix byte that marks a long item.
      return std::string(p.offset < length && d[p.offset] == 0xFE ? "truncated long item"
                                                                  : "truncated item") +
             At(p.offset);
    case ProblemCode::kEndCollectionWithoutCollection:
      return "End Collection without a Collection" + At(p.offset);
    case ProblemCode::kPopWithoutPush:
      return "Pop without a Push" + At(p.offset);
    case ProblemCode::kCollectionsLeftOpen:
      return std::to_string(p.value) + " collection(s) left open";
    case ProblemCode::kReportIdOutOfRange:
      return "Report ID " + std::to_string(p.value) + " is outside 1-255" + At(p.offset);
    case ProblemCode::kFieldsBeforeReportId:
      return "fields before the first Report ID belong to no report";
    case ProblemCode::kMainItemOutsideCollection:
      return "Input, Output or Feature outside any collection" + At(p.offset);
  }
  // Reached only by a code without a case above; with no default label, compilers can warn about
  // an enumerator left out.
  return "problem" + At(p.offset);
}

DecodedDescriptor DecodeReportDescriptor(const std::uint8_t* d, std::size_t length) {
  DecodedDescriptor out;
  // The callback refers to the local out and reads the item's bytes from d, so d must stay valid
  // throughout the parse.
  const hidparse::ReportLayout layout = hidparse::ParseReportLayout(
      d, length, [&out, d](const Item& item, const hidparse::ItemContext& at) {
        out.items.push_back(DescriptorItem{item.offset,
                                           {d + item.offset, d + item.offset + item.length},
                                           at.depth,
                                           ItemText(item, at)});
      });
  out.reports = layout.ReportTable();
  for (const hidparse::Problem& p : layout.problems)
    out.problems.push_back(ProblemText(p, d, length));
  return out;
}

std::string FormatReportDescriptor(const std::uint8_t* d, std::size_t length) {
  const DecodedDescriptor decoded = DecodeReportDescriptor(d, length);
  std::string out = "Report descriptor, " + std::to_string(length) + " bytes:\n";
  // The last row is shortened to what is left: 20 bytes give rows of 16 and 4.
  for (std::size_t i = 0; i < length; i += 16) {
    out += HexBytes(d + i, std::min<std::size_t>(16, length - i), " ") + "\n";
  }
  out += "\n";
  for (const DescriptorItem& item : decoded.items) {
    // A long item's data can be long; its first bytes are enough here.
    std::string hex = HexBytes(item.bytes.data(), std::min<std::size_t>(item.bytes.size(), 5), " ");
    if (item.bytes.size() > 5) hex += " ..";
    // A full short item, prefix and four data bytes, takes 14 characters, so padding to 16 leaves
    // two spaces before its text. Each collection level then indents by two more.
    hex.resize(std::max<std::size_t>(hex.size(), 16), ' ');
    out += hex + std::string(2 * item.depth, ' ') + item.text + "\n";
  }
  out += "\nReports (bytes, without the report ID byte):\n";
  out += "  ID      input  output  feature\n";
  for (const hidparse::ReportByteCounts& r : decoded.reports) {
    char line[80];
    // ID 0 is not valid in a descriptor, so here it stands for reports without an ID. The
    // temporary string behind c_str() lives until the call ends.
    std::snprintf(line, sizeof line, "  %-6s %6u  %6u  %7u\n",
                  r.reportId == 0 ? "none" : std::to_string(r.reportId).c_str(), r.inputBytes,
                  r.outputBytes, r.featureBytes);
    out += line;
  }
  for (const std::string& p : decoded.problems) out += "problem: " + p + "\n";
  return out;
}

}  // namespace corvel::codec
