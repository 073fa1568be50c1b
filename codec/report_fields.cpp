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
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string FormatReportFields(const hidparse::ReportLayout& layout,
                               const hidparse::DecodedReport& report) {
  std::string line;
  for (const hidparse::DecodedField& d : report.fields) {
    if (d.IsConstant()) continue;
    if (!line.empty()) line += ' ';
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
      line += (someValue ? hidparse::UnitName(d.field->unit) : "") + ')';
    }
  }
  return line;
}

}  // namespace corvel::codec
