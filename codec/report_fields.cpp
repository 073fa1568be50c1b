/*
 * Turns a report into one line of Name=value words, the descriptor's fields first and the user's
 * own after them. FormatFieldLine is the path for raw bytes: it decodes them against the layout,
 * has FormatReportFields write the first part, then looks up the user's fields under the report's
 * first byte. The table for that lookup comes from UserFieldsOf and depends only on the device and
 * the field set, so one table can serve many reports.
 */
#include "codec/report_fields.h"

#include <cmath>
#include <cstdio>

#include "platform/hid/hidparse/usage_names.h"

namespace corvel::codec {
namespace {

void AppendHex(std::string* out, const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::uint8_t b : bytes) {
    *out += kDigits[b >> 4];
    *out += kDigits[b & 0x0F];
  }
}

std::string ArrayName(const hidparse::ReportLayout& layout, const hidparse::Field& f) {
  if (f.collection >= 0) {
    const std::uint32_t usage = layout.collections[f.collection].Usage();
    if (usage != 0) return hidparse::UsageToken(usage);
  }
  return "Array";
}

}  // namespace

std::string FormatPhysical(double value) {
  if (std::isnan(value)) return "null";
  char text[32];
  // A count or a raw 32-bit value keeps every digit; 2^53 is where doubles
  // stop holding whole numbers exactly.
  if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
    // Negative zero compares equal to 0 and is replaced, since "%.0f" would print it as "-0".
    std::snprintf(text, sizeof text, "%.0f", value == 0 ? 0.0 : value);
  } else {
    std::snprintf(text, sizeof text, "%.6g", value);
  }
  return text;
}

UserFieldsById UserFieldsOf(const fields::FieldSet& set, std::uint16_t vid, std::uint16_t pid,
                            std::uint16_t pvn) {
  UserFieldsById out;
  // One slot for each of the 256 values of a report's first byte, so FormatFieldLine can index
  // without a check. The slots hold pointers into set, which must outlive the table and stay
  // unchanged.
  for (std::size_t id = 0; id < out.size(); ++id) {
    out[id] = fields::FieldsFor(set, vid, pid, pvn, static_cast<std::uint8_t>(id));
  }
  return out;
}

std::string FormatFieldLine(const hidparse::ReportLayout& layout, hidparse::ReportKind kind,
                            const UserFieldsById& user, const std::uint8_t* report,
                            std::size_t length) {
  // report[0] is read below, so an empty report has to leave first.
  if (length == 0) return "";
  std::string line =
      FormatReportFields(layout, hidparse::DecodeReport(layout, kind, report, length));
  const std::string words = fields::FormatUserFieldWords(user[report[0]], report, length);
  if (!line.empty() && !words.empty()) line += ' ';
  return line + words;
}

std::string FormatReportFields(const hidparse::ReportLayout& layout,
                               const hidparse::DecodedReport& report) {
  std::string line;
  for (const hidparse::DecodedField& d : report.fields) {
    if (d.IsConstant()) continue;
    if (!line.empty()) line += ' ';
    // What is neither variable nor opaque is an array; with no usage on it still shows, as
    // "Name=[]".
    if (!d.IsVariable() && !d.IsOpaque()) {
      line += ArrayName(layout, *d.field) + "=[";
      for (std::size_t i = 0; i < d.usagesOn.size(); ++i) {
        if (i > 0) line += ',';
        line += hidparse::UsageToken(d.usagesOn[i]);
      }
      line += ']';
      continue;
    }
    line += hidparse::UsageToken(d.usage) + "=";
    if (d.IsOpaque()) {
      AppendHex(&line, d.bytes);
      continue;
    }
    for (std::size_t i = 0; i < d.values.size(); ++i) {
      if (i > 0) line += ',';
      line += std::to_string(d.values[i]);
    }
    if (!d.physical.empty()) {
      line += '(';
      bool someValue = false;
      for (std::size_t i = 0; i < d.physical.size(); ++i) {
        if (i > 0) line += ',';
        line += FormatPhysical(d.physical[i]);
        someValue = someValue || !std::isnan(d.physical[i]);
      }
      // The unit is left out when every physical value is NaN, so the line reads "(null)" with no
      // unit attached.
      line += (someValue ? hidparse::UnitName(d.field->unit) : "") + ')';
    }
  }
  return line;
}

}  // namespace corvel::codec
