// Fields the user names in a report, from a UTF-8 text of one definition a
// line. Pure; nothing here knows a device, only its identifiers.
//
//   # comment                     (also after a definition)
//   device 0483 5750              the definitions below are for UID 0483, PID 5750
//   device 0483 5750 0200         ... and only for PVN 0200
//   device *                      ... for any device (the start of a text)
//   report 01                     ... in the report with ID 01 (hex; 00: no IDs)
//   温度 = i16le @2 * 0.01 °C
//
// A definition: NAME = TYPE @BYTE[.BIT][:WIDTH] [* SCALE] [+ OFFSET] [UNIT].
// BYTE counts from the first byte after the report ID. An integer type with
// .BIT:WIDTH keeps WIDTH bits of its value from bit BIT up (signed types
// sign-extend them); `bit` reads WIDTH bits (1 to 32, default 1) from bit BIT
// of BYTE upwards, little-endian, unsigned. The value is raw * SCALE + OFFSET
// (`- OFFSET` subtracts); UNIT is the rest of the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvel::fields {

enum class FieldType : std::uint8_t {
  kU8,
  kI8,
  kU16le,
  kU16be,
  kI16le,
  kI16be,
  kU32le,
  kU32be,
  kI32le,
  kI32be,
  kF32le,
  kF32be,
  kBit,
};
// "u8", "i16le", ...; the name the text uses.
const char* FieldTypeName(FieldType type);

struct UserField {
  std::string name;
  FieldType type = FieldType::kU8;
  std::uint32_t byte = 0;  // after the report ID
  std::uint8_t bit = 0;
  std::uint8_t width = 0;  // bits kept; 0: the whole value
  double scale = 1;
  double offset = 0;
  std::string unit;
  int line = 0;  // in the text it came from, from 1

  // The bytes after the report ID a report needs to hold this field.
  std::uint32_t EndByte() const;
  bool operator==(const UserField& o) const;  // line not compared
};

struct FieldGroup {
  bool anyDevice = true;
  std::uint16_t vid = 0, pid = 0;
  bool hasPvn = false;
  std::uint16_t pvn = 0;
  std::uint8_t reportId = 0;
  std::vector<UserField> fields;

  bool Matches(std::uint16_t v, std::uint16_t p, std::uint16_t n) const {
    return anyDevice || (vid == v && pid == p && (!hasPvn || pvn == n));
  }
  bool operator==(const FieldGroup& o) const;
};

enum class FieldError : std::uint8_t {
  kBadSyntax,      // no "NAME = TYPE @BYTE", or words left that are no scale, offset or unit
  kUnknownType,    // detail: the type as written
  kBadPosition,    // .BIT or :WIDTH outside the type, or on f32
  kBadNumber,      // a byte, scale, offset or identifier that is no number
  kDuplicateName,  // detail: the name, twice in one report
  kBeyondReport,   // detail: the report's length in bytes after its ID
  kNotUtf8,
};
struct FieldProblem {
  int line = 0;
  FieldError code = FieldError::kBadSyntax;
  std::string detail;
};
// The reason in the user's words, with the line: "第 3 行: 未知的类型 u17".
std::string FieldProblemText(const FieldProblem& problem);

struct FieldSet {
  std::vector<FieldGroup> groups;
  bool empty() const { return groups.empty(); }
  bool operator==(const FieldSet& o) const { return groups == o.groups; }
};

struct ParsedFields {
  FieldSet set;
  std::vector<FieldProblem> problems;  // any: refuse the whole text
};
ParsedFields ParseFieldText(std::string_view utf8);
// A text that parses back to the same set.
std::string FormatFieldText(const FieldSet& set);

// The fields of one device's report, in the order written.
std::vector<const UserField*> FieldsFor(const FieldSet& set, std::uint16_t vid, std::uint16_t pid,
                                        std::uint16_t pvn, std::uint8_t reportId);

// Each field of the device that lies beyond its report: dataBytes(id) gives a
// report's length after its ID, or -1 when the device declares no such
// report (no check then).
template <typename DataBytes>
std::vector<FieldProblem> CheckFieldLengths(const FieldSet& set, std::uint16_t vid,
                                            std::uint16_t pid, std::uint16_t pvn,
                                            DataBytes dataBytes) {
  std::vector<FieldProblem> out;
  for (const FieldGroup& g : set.groups) {
    if (!g.Matches(vid, pid, pvn)) continue;
    const long long bytes = dataBytes(g.reportId);
    if (bytes < 0) continue;
    for (const UserField& f : g.fields) {
      if (f.EndByte() > static_cast<unsigned long long>(bytes)) {
        out.push_back({f.line, FieldError::kBeyondReport, std::to_string(bytes)});
      }
    }
  }
  return out;
}

// The field's value in report (byte 0 the report ID, 0 for a device without
// IDs; length counts it). false when the report is too short to hold it.
bool ReadUserField(const UserField& field, const std::uint8_t* report, std::size_t length,
                   double* value);

// The fields' values in report as words of the field view, in the order
// given: "温度=23.45°C 计数=3"; a field the report is too short for is left
// out. "" when none has a value.
std::string FormatUserFieldWords(const std::vector<const UserField*>& fields,
                                 const std::uint8_t* report, std::size_t length);

}  // namespace corvel::fields
