/*
 * Walks a HID report descriptor once, front to back, and turns each item into named text, noting
 * malformed spots as problems instead of failing. The walk carries the collection depth, the
 * current usage page and a Push/Pop stack. A short item is named from the state before it, and its
 * own effect on that state comes after. Report sizes come from a second, separate walk over the
 * same bytes. The formatter prints the decoded result beside a raw hex dump.
 */
#include "platform/hid/descriptor_decoder.h"

#include <algorithm>
#include <cstdio>

#include "platform/hid/hidparse/usage_names.h"
#include "platform/hid/report_descriptor.h"

namespace corvel::hid {
using hidparse::UsageName;
using hidparse::UsagePageName;
namespace {

// These match the two type bits of a short item's prefix. The fourth value, 3, has no name here
// and ends as an "Unknown Reserved" item.
enum ItemType { kMain = 0, kGlobal = 1, kLocal = 2 };

// The global the items' names depend on, as Push and Pop keep it.
struct Globals {
  // The one global that changes how later items read, so the others are printed but not kept.
  unsigned usagePage = 0;
};

// digits is a minimum width: Hex(5, 2) gives "0x05", and a larger value prints in full. A 32-bit
// value needs at most eight digits, which fits the buffer.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Sign-extends from the item's own data size, so the size matters as much as the value: one byte
// FF is -1, while two bytes FF 00 are 255. An item without data counts as 0.
long long Signed(unsigned value, std::size_t size) {
  switch (size) {
    case 1:
      return static_cast<std::int8_t>(value);
    case 2:
      return static_cast<std::int16_t>(value);
    case 4:
      return static_cast<std::int32_t>(value);
    default:
      return 0;
  }
}

// The low bits choose one word of each pair, the higher ones add a word when set: 0x02 gives
// "Data,Var,Abs".
std::string MainFlags(unsigned tag, unsigned v) {
  std::string s = (v & 0x01) ? "Const" : "Data";
  s += (v & 0x02) ? ",Var" : ",Array";
  s += (v & 0x04) ? ",Rel" : ",Abs";
  if (v & 0x08) s += ",Wrap";
  if (v & 0x10) s += ",Nonlinear";
  if (v & 0x20) s += ",No Preferred";
  if (v & 0x40) s += ",Null State";
  // Bit 7 has this meaning for Output and Feature; on Input (tag 8) it is left unnamed.
  if ((v & 0x80) && tag != 0x8) s += ",Volatile";
  if (v & 0x100) s += ",Buffered Bytes";
  return s;
}

std::string CollectionKind(unsigned v) {
  static const char* const kKinds[] = {"Physical",    "Application",  "Logical",       "Report",
                                       "Named Array", "Usage Switch", "Usage Modifier"};
  // The names cover 0 to 6; 7 to 0x7F fall through to "Reserved" and 0x80 upward are
  // vendor-defined.
  if (v < std::size(kKinds)) return kKinds[v];
  if (v >= 0x80) return "Vendor-defined " + Hex(v, 2);
  return "Reserved " + Hex(v, 2);
}

// A Usage's name: 4-byte data carries its own page in the high half.
std::string UsageText(unsigned page, unsigned v, std::size_t size) {
  // For example 0x00010030 is usage 0x30 on page 1, whatever page is current.
  if (size == 4) return UsageName(v >> 16, v & 0xFFFF) + " (" + UsagePageName(v >> 16) + ")";
  return UsageName(page, v);
}

// A tag without a case leaves its switch and reaches the "Unknown" text at the end. g must be the
// state before this item.
std::string ShortItemText(int type, unsigned tag, unsigned v, std::size_t size, const Globals& g) {
  const auto with = [](const char* name, const std::string& value) {
    return std::string(name) + " (" + value + ")";
  };
  const std::string dec = std::to_string(v);
  const std::string sdec = std::to_string(Signed(v, size));
  if (type == kMain) {
    switch (tag) {
      case 0x8:
        return with("Input", MainFlags(tag, v));
      case 0x9:
        return with("Output", MainFlags(tag, v));
      case 0xB:
        return with("Feature", MainFlags(tag, v));
      case 0xA:
        return with("Collection", CollectionKind(v));
      case 0xC:
        return "End Collection";
    }
  } else if (type == kGlobal) {
    switch (tag) {
      case 0x0:
        return with("Usage Page", UsagePageName(v));
      case 0x1:
        return with("Logical Minimum", sdec);
      case 0x2:
        return with("Logical Maximum", sdec);
      case 0x3:
        return with("Physical Minimum", sdec);
      case 0x4:
        return with("Physical Maximum", sdec);
      case 0x5:
        return with("Unit Exponent", sdec);
      case 0x6:
        // Shown as hex at the width of the data: eight digits for four bytes, otherwise four.
        return with("Unit", Hex(v, size > 2 ? 8 : 4));
      case 0x7:
        return with("Report Size", dec);
      case 0x8:
        return with("Report ID", dec);
      case 0x9:
        return with("Report Count", dec);
      case 0xA:
        return "Push";
      case 0xB:
        return "Pop";
    }
  } else if (type == kLocal) {
    switch (tag) {
      case 0x0:
        return with("Usage", UsageText(g.usagePage, v, size));
      case 0x1:
        return with("Usage Minimum", UsageText(g.usagePage, v, size));
      case 0x2:
        return with("Usage Maximum", UsageText(g.usagePage, v, size));
      case 0x3:
        return with("Designator Index", dec);
      case 0x4:
        return with("Designator Minimum", dec);
      case 0x5:
        return with("Designator Maximum", dec);
      case 0x7:
        return with("String Index", dec);
      case 0x8:
        return with("String Minimum", dec);
      case 0x9:
        return with("String Maximum", dec);
      case 0xA:
        return with("Delimiter", v == 1 ? "Open" : v == 0 ? "Close" : dec);
    }
  }
  // type comes from two bits, so it cannot index past these four names.
  static const char* const kTypes[] = {"Main", "Global", "Local", "Reserved"};
  return std::string("Unknown ") + kTypes[type] + " item (tag " + Hex(tag, 1) + ", " + dec + ")";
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

DecodedDescriptor DecodeReportDescriptor(const std::uint8_t* d, std::size_t length) {
  DecodedDescriptor out;
  Globals g;
  std::vector<Globals> stack;
  int depth = 0;
  std::size_t i = 0;
  while (i < length) {
    DescriptorItem item;
    item.offset = i;
    item.depth = depth;
    const std::uint8_t prefix = d[i];
    if (prefix == 0xFE) {  // long item: prefix, data size, tag, data
      // A prefix with no size byte after it counts as size 0; the next check still refuses it,
      // since three header bytes are needed. Past that check d[i + 2] can be read.
      const std::size_t size = i + 1 < length ? d[i + 1] : 0;
      if (i + 3 + size > length) {
        out.problems.push_back("truncated long item" + At(i));
        // Without the whole item the start of the next one is unknown, so decoding stops and keeps
        // the items so far.
        break;
      }
      item.bytes.assign(d + i, d + i + 3 + size);
      item.text =
          "Long item (tag " + Hex(d[i + 2], 2) + ", " + std::to_string(size) + " data bytes)";
      out.items.push_back(std::move(item));
      i += 3 + size;
      continue;
    }
    // Size code 3 stands for four data bytes; codes 0 to 2 are the byte count itself.
    const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
    if (i + 1 + size > length) {
      out.problems.push_back("truncated item" + At(i));
      break;
    }
    // Prefix 0xA1, for example, splits into tag 0xA, type 0 and size code 1: a Collection with one
    // data byte.
    const int type = (prefix >> 2) & 0x03;
    const unsigned tag = prefix >> 4;
    unsigned v = 0;
    // Data is little-endian, so FF 00 gives 255. With no data v stays 0.
    for (std::size_t k = 0; k < size; ++k) v |= static_cast<unsigned>(d[i + 1 + k]) << (8 * k);
    item.bytes.assign(d + i, d + i + 1 + size);

    if (type == kMain && tag == 0xC) {
      if (depth == 0) {
        out.problems.push_back("End Collection without a Collection" + At(i));
      } else {
        // The depth drops before the item is stored, so End Collection lines up with its
        // Collection. An unmatched one leaves depth at 0, because a negative depth would break the
        // indent computed when formatting.
        item.depth = --depth;
      }
    }
    item.text = ShortItemText(type, tag, v, size, g);
    out.items.push_back(std::move(item));

    if (type == kMain && tag == 0xA) {
      // Raised after the item is stored: the Collection line keeps the outer depth and its
      // contents go one deeper.
      ++depth;
    } else if (type == kGlobal) {
      switch (tag) {
        case 0x0:
          g.usagePage = v;
          break;
        case 0x8:
          // An ID out of range is reported, but the item stays listed and decoding goes on.
          if (v == 0 || v > 0xFF)
            out.problems.push_back("Report ID " + std::to_string(v) + " is outside 1-255" + At(i));
          break;
        case 0xA:
          stack.push_back(g);
          break;
        case 0xB:
          // With nothing saved, the current usage page stays in force.
          if (stack.empty()) {
            out.problems.push_back("Pop without a Push" + At(i));
          } else {
            g = stack.back();
            stack.pop_back();
          }
          break;
      }
    }
    i += 1 + size;
  }
  if (depth > 0) out.problems.push_back(std::to_string(depth) + " collection(s) left open");
  // The sizes are the backends' own walk, the one HidP_GetCaps answers from.
  ReportSizes sizes = ParseReportSizes(d, length);
  std::sort(sizes.reports.begin(), sizes.reports.end(),
            [](const ReportSize& a, const ReportSize& b) { return a.reportId < b.reportId; });
  // Rounds up to whole bytes, 12 bits to 2. The sum is done in 64 bits so that adding 7 cannot
  // wrap.
  const auto bytes = [](std::uint32_t bits) {
    return static_cast<unsigned>((std::uint64_t{bits} + 7) / 8);
  };
  for (const ReportSize& r : sizes.reports) {
    // Fields before the first Report ID of a numbered device belong to no report.
    if (sizes.numbered && r.reportId == 0) {
      if (r.inputBits + r.outputBits + r.featureBits != 0) {
        out.problems.push_back("fields before the first Report ID belong to no report");
      }
      continue;
    }
    out.reports.push_back(
        {r.reportId, bytes(r.inputBits), bytes(r.outputBits), bytes(r.featureBits)});
  }
  // Keeps the list from being empty: with no report to show, one row with ID 0 and zero sizes
  // stands in.
  if (out.reports.empty()) out.reports.push_back({});
  return out;
}

std::string FormatReportDescriptor(const std::uint8_t* d, std::size_t length) {
  const DecodedDescriptor decoded = DecodeReportDescriptor(d, length);
  std::string out = "Report descriptor, " + std::to_string(length) + " bytes:\n";
  for (std::size_t i = 0; i < length; i += 16) {
    // The last row may be short: 20 bytes give a row of 16 and one of 4. The dump uses the raw
    // input, so bytes after a truncated item still show.
    out += HexBytes(d + i, std::min<std::size_t>(16, length - i), " ") + "\n";
  }
  out += "\n";
  for (const DescriptorItem& item : decoded.items) {
    // A long item's data can be long; its first bytes are enough here.
    std::string hex = HexBytes(item.bytes.data(), std::min<std::size_t>(item.bytes.size(), 5), " ");
    if (item.bytes.size() > 5) hex += " ..";
    // Five bytes take 14 characters and are padded to 16. With " .." they take 17, and the max
    // keeps resize from cutting that.
    hex.resize(std::max<std::size_t>(hex.size(), 16), ' ');
    out += hex + std::string(2 * item.depth, ' ') + item.text + "\n";
  }
  out += "\nReports (bytes, without the report ID byte):\n";
  out += "  ID      input  output  feature\n";
  for (const ReportByteCounts& r : decoded.reports) {
    char line[80];
    // The temporary string behind c_str() lives until the end of this statement, long enough for
    // snprintf.
    std::snprintf(line, sizeof line, "  %-6s %6u  %6u  %7u\n",
                  r.reportId == 0 ? "none" : std::to_string(r.reportId).c_str(), r.inputBytes,
                  r.outputBytes, r.featureBytes);
    out += line;
  }
  for (const std::string& p : decoded.problems) out += "problem: " + p + "\n";
  return out;
}

}  // namespace corvel::hid
