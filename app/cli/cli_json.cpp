/*
 * Builds JSON by appending to strings, with no tree in between and no state kept from call to
 * call. Names and other free text pass through JsonString, while numbers, hex strings and fixed
 * words are written directly. Loops put the separator before an element, so no comma is left at
 * the end. FormatFieldsJson gives a bare array, which a caller can wrap as a member and pass to
 * FormatReportJson.
 */
#include "app/cli/cli_json.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/device_list.h"
#include "codec/descriptor_text.h"
#include "codec/hex_word.h"
#include "codec/report_fields.h"
#include "platform/hid/hidparse/usage_names.h"

namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0 for a bad byte.
std::size_t Utf8Length(const std::string& s, std::size_t i) {
  // Bytes are compared as unsigned: where char is signed, 0xC3 would be negative and pass for
  // ASCII in the test below 0x80.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t n = 0;
  unsigned min = 0;
  if (c < 0x80) return 1;
  // C0 and C1 could only start overlong two-byte forms, and F5 and up only values past U+10FFFF,
  // so neither counts as a lead byte. Continuation bytes, 80 to BF, are refused here too.
  if (c >= 0xC2 && c <= 0xDF)
    n = 2, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4, min = 0x10000;
  else
    return 0;
  // A sequence cut off by the end of the text is bad. This has to come before the loop, which
  // reads up to s[i + n - 1].
  if (i + n > s.size()) return 0;
  // The shift leaves the lead byte's payload bits: a mask of 0x1F for n = 2, 0x0F for 3, 0x07 for
  // 4. For C3 A9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
  unsigned cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return n;
}

// JSON has no hex numbers, so the value is a quoted string. An unknown one is null rather than
// zero, as 0000 could be taken for a real ID.
std::string Hex4OrNull(bool known, std::uint16_t value) {
  return known ? "\"" + FormatHexWord(value) + "\"" : "null";
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = Utf8Length(text, i);
    // Only one byte is skipped, so whatever follows is judged afresh: E2 82 41 gives two U+FFFD
    // and then A. The step is needed here because i += n would not move on when n is 0.
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // A sequence of several bytes has been checked as a whole and goes out unchanged; the escapes
    // below concern single bytes only.
    if (n > 1) {
      out.append(text, i, n);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
    i += n;
  }
  return out + "\"";
}

std::string FormatDeviceListJson(const std::vector<corvel::hid::HidInterfaceInfo>& interfaces) {
  std::string out = "[";
  for (std::size_t k = 0; k < interfaces.size(); ++k) {
    const auto& i = interfaces[k];
    out += k == 0 ? "\n" : ",\n";
    // Vendor, product and version share one known flag, usage page and usage another. The keys are
    // written even when the flag is off, with null as value, so a script finds the same keys in
    // each object.
    out += "  {\"path\": " + JsonString(i.path) +
           ", \"vendor_id\": " + Hex4OrNull(i.identityKnown, i.vendorId) +
           ", \"product_id\": " + Hex4OrNull(i.identityKnown, i.productId) +
           ", \"version\": " + Hex4OrNull(i.identityKnown, i.versionNumber) +
           ", \"bus\": " + JsonString(i.bus) + ", \"open\": " + JsonString(DescribeOpenCheck(i)) +
           ", \"product\": " + JsonString(i.productName) +
           ", \"serial\": " + JsonString(i.serialNumber) +
           ", \"usage_page\": " + Hex4OrNull(i.usageKnown, i.usagePage) +
           ", \"usage\": " + Hex4OrNull(i.usageKnown, i.usage) + "}";
  }
  // With no interfaces the result is "[]" on one line; otherwise the closing bracket gets a line
  // of its own.
  return out + (interfaces.empty() ? "]\n" : "\n]\n");
}

namespace {

// Splits the combined 32-bit usage into page and ID. Both are decimal numbers here, while the
// device list writes them as hex strings.
std::string UsageJson(std::uint32_t u) {
  return "{\"usage_page\": " + std::to_string(corvel::hidparse::UsagePageOf(u)) +
         ", \"usage\": " + std::to_string(corvel::hidparse::UsageIdOf(u)) +
         ", \"name\": " + JsonString(corvel::hidparse::UsageToken(u)) + "}";
}

// Per report ID and kind, its fields in report order, as the model lays them out.
std::string LayoutJson(const std::vector<std::uint8_t>& descriptor) {
  // Parses the raw bytes by itself, apart from the item decoding in FormatDescriptorJson. The
  // caller adds the enclosing brackets, so a layout without reports gives an empty string and
  // "layout": [].
  const auto layout = corvel::hidparse::ParseReportLayout(descriptor.data(), descriptor.size());
  std::string out;
  for (std::size_t k = 0; k < layout.reports.size(); ++k) {
    const corvel::hidparse::Report& r = layout.reports[k];
    out += (k == 0 ? "\n  " : ",\n  ");
    out += "{\"report_id\": " + std::to_string(r.id) + ", \"kind\": \"" +
           corvel::hidparse::ReportKindName(r.kind) + "\", \"bits\": " + std::to_string(r.bits) +
           ", \"fields\": [";
    for (std::size_t i = 0; i < r.fields.size(); ++i) {
      const corvel::hidparse::Field& f = r.fields[i];
      out += (i == 0 ? "{" : ", {");
      out += "\"bit_offset\": " + std::to_string(f.bitOffset) +
             ", \"bit_size\": " + std::to_string(f.bitSize) +
             ", \"count\": " + std::to_string(f.count) +
             ", \"constant\": " + (f.IsConstant() ? "true" : "false") +
             ", \"variable\": " + (f.IsVariable() ? "true" : "false") +
             ", \"relative\": " + (f.IsRelative() ? "true" : "false") +
             ", \"null_state\": " + (f.HasNullState() ? "true" : "false") + ", \"logical\": [" +
             std::to_string(f.logicalMin) + ", " + std::to_string(f.logicalMax) +
             "], \"physical\": [" + std::to_string(f.physicalMin) + ", " +
             std::to_string(f.physicalMax) +
             "], \"unit\": " + JsonString(corvel::hidparse::UnitName(f.unit)) +
             ", \"unit_exponent\": " + std::to_string(f.unitExponent) + ", \"usages\": [";
      for (std::size_t u = 0; u < f.usages.size(); ++u) {
        const corvel::hidparse::UsageSpan& span = f.usages[u];
        out += (u == 0 ? "" : ", ");
        // A span of one usage becomes a plain usage object, a longer one an object with its two
        // ends. A wide range thus stays short, and a script tells the two forms apart by the key
        // "from".
        out += span.first == span.last ? UsageJson(span.first)
                                       : "{\"from\": " + UsageJson(span.first) +
                                             ", \"to\": " + UsageJson(span.last) + "}";
      }
      out += "], \"collection\": " + std::to_string(f.collection) + "}";
    }
    out += "]}";
  }
  return out;
}

}  // namespace

// Two passes over the same bytes feed this object: DecodeReportDescriptor gives items, report
// sizes and problems, LayoutJson the fields, written between reports and problems. Problems are
// listed beside what was decoded, and do not replace it.
std::string FormatDescriptorJson(const std::vector<std::uint8_t>& descriptor) {
  const corvel::codec::DecodedDescriptor d =
      corvel::codec::DecodeReportDescriptor(descriptor.data(), descriptor.size());
  std::string out = "{\"raw\": \"" + corvel::codec::HexBytes(descriptor.data(), descriptor.size()) +
                    "\",\n \"items\": [";
  for (std::size_t k = 0; k < d.items.size(); ++k) {
    const auto& item = d.items[k];
    out += (k == 0 ? "\n" : ",\n");
    out += "  {\"offset\": " + std::to_string(item.offset) + ", \"bytes\": \"" +
           corvel::codec::HexBytes(item.bytes.data(), item.bytes.size()) +
           "\", \"depth\": " + std::to_string(item.depth) + ", \"text\": " + JsonString(item.text) +
           "}";
  }
  out += "],\n \"reports\": [";
  for (std::size_t k = 0; k < d.reports.size(); ++k) {
    const auto& r = d.reports[k];
    out += (k == 0 ? "" : ", ");
    out += "{\"id\": " + std::to_string(r.reportId) +
           ", \"input\": " + std::to_string(r.inputBytes) +
           ", \"output\": " + std::to_string(r.outputBytes) +
           ", \"feature\": " + std::to_string(r.featureBytes) + "}";
  }
  out += "],\n \"layout\": [" + LayoutJson(descriptor);
  out += "],\n \"problems\": [";
  for (std::size_t k = 0; k < d.problems.size(); ++k) {
    out += (k == 0 ? "" : ", ") + JsonString(d.problems[k]);
  }
  return out + "]}\n";
}

// The decoded fields come from report alone; bytes and length serve only the user's fields, so
// their defaults go with an empty user list. The pointers in user are followed unchecked and must
// not be null.
std::string FormatFieldsJson(const corvel::hidparse::DecodedReport& report,
                             const std::vector<const corvel::fields::UserField*>& user,
                             const std::uint8_t* bytes, std::size_t length) {
  std::string out = "[";
  // Generic because it serves three element types: 64-bit values, doubles and usages. The caller's
  // format turns one element into JSON text.
  const auto numbers = [](const auto& values, auto format) {
    std::string s = "[";
    for (std::size_t i = 0; i < values.size(); ++i) s += (i > 0 ? ", " : "") + format(values[i]);
    return s + "]";
  };
  for (std::size_t k = 0; k < report.fields.size(); ++k) {
    const corvel::hidparse::DecodedField& d = report.fields[k];
    out += k == 0 ? "{" : ", {";
    // A constant field keeps its usage numbers but gets an empty name, so the key is there for
    // each decoded field.
    out += "\"usage_page\": " + std::to_string(corvel::hidparse::UsagePageOf(d.usage)) +
           ", \"usage\": " + std::to_string(corvel::hidparse::UsageIdOf(d.usage)) + ", \"name\": " +
           JsonString(d.IsConstant() ? "" : corvel::hidparse::UsageToken(d.usage)) +
           ", \"bit_offset\": " + std::to_string(d.bitOffset) +
           ", \"bit_size\": " + std::to_string(d.bitSize) +
           ", \"constant\": " + (d.IsConstant() ? "true" : "false") +
           ", \"variable\": " + (d.IsVariable() ? "true" : "false") +
           ", \"values\": " + numbers(d.values, [](std::int64_t v) { return std::to_string(v); });
    if (!d.physical.empty()) {
      out += ", \"physical\": " +
             numbers(d.physical, [](double v) { return corvel::codec::FormatPhysical(v); });
    }
    // The unit is read through d.field, so what that points to must still exist when this runs.
    if (const std::string unit = corvel::hidparse::UnitName(d.field->unit); !unit.empty()) {
      out += ", \"unit\": " + JsonString(unit);
    }
    // A field that is not variable is an array, whose values select usages; the ones that are on
    // are listed with their names. A variable field's usage is already given above.
    if (!d.IsVariable()) {
      out += ", \"usages\": " + numbers(d.usagesOn, [](std::uint32_t u) {
               return "{\"usage_page\": " + std::to_string(corvel::hidparse::UsagePageOf(u)) +
                      ", \"usage\": " + std::to_string(corvel::hidparse::UsageIdOf(u)) +
                      ", \"name\": " + JsonString(corvel::hidparse::UsageToken(u)) + "}";
             });
    }
    out += "}";
  }
  for (const corvel::fields::UserField* f : user) {
    double value = 0;
    if (!corvel::fields::ReadUserField(*f, bytes, length, &value)) continue;
    // A lone "[" means nothing has been written yet. The loop index would not do: decoded fields
    // may come before, and user fields that could not be read are skipped.
    out += out.size() == 1 ? "{" : ", {";
    out += "\"source\": \"user\", \"name\": " + JsonString(f->name) +
           ", \"byte_offset\": " + std::to_string(f->byte) + ", \"type\": \"" +
           corvel::fields::FieldTypeName(f->type) + "\"";
    // Bit position and width are given for the bit type, and for other types only when a width is
    // set, as 0 means none was.
    if (f->type == corvel::fields::FieldType::kBit || f->width != 0) {
      out += ", \"bit\": " + std::to_string(f->bit) + ", \"width\": " + std::to_string(f->width);
    }
    // JSON has no infinity: an f32 that holds one is null, as NaN is.
    out += ", \"value\": " +
           (std::isfinite(value) ? corvel::codec::FormatPhysical(value) : std::string("null"));
    if (!f->unit.empty()) out += ", \"unit\": " + JsonString(f->unit);
    out += "}";
  }
  return out + "]";
}

std::string FormatReportJson(int number, std::chrono::system_clock::time_point time,
                             const std::uint8_t* bytes, std::size_t count,
                             const std::string& members) {
  using namespace std::chrono;
  // Takes the time as whole microseconds since 1970: 1500000 splits into second 1 and fraction
  // 500000, written as 1970-01-01T00:00:01.500000Z.
  const auto us = duration_cast<microseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(us / 1000000);
  std::tm utc{};
  // gmtime_r fills the local utc instead of a buffer shared by the process, and gives UTC, as the
  // Z in the stamp says.
  gmtime_r(&seconds, &utc);
  char stamp[80];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(us % 1000000 + 1000000) % 1000000);
  // bytes[0] is read only when there is a byte; an empty report is shown with ID 0. The members
  // text goes in unchecked, so it must start with its own comma. No line break is added.
  return "{\"number\": " + std::to_string(number) + ", \"time\": \"" + stamp +
         "\", \"report_id\": " + std::to_string(count > 0 ? bytes[0] : 0) +
         ", \"length\": " + std::to_string(count) + ", \"bytes\": \"" +
         corvel::codec::HexBytes(bytes, count) + "\"" + members + "}";
}
