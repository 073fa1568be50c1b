/*
 * Takes definition texts through ParseFieldText, which yields a set of grouped fields or a list of
 * problems with line and code, and checks what the set is then used for. ReadUserField turns one
 * field and a raw report into a double, CheckFieldLengths holds the set against declared report
 * lengths, FieldsFor picks the fields for a device and report, and FormatFieldText prints the set
 * back as text. The values read come from the shared constant kReport, so changing a byte there
 * changes the expected numbers.
 */
#include "codec/user_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using corvel::fields::FieldError;
using corvel::fields::FieldsFor;
using corvel::fields::FormatFieldText;
using corvel::fields::ParseFieldText;
using corvel::fields::ReadUserField;

// Report ID 00 first, then the data bytes the definitions count from.
const std::vector<std::uint8_t> kReport = {0x00, 0x81, 0xFE, 0x12, 0x34, 0x00,
                                           0x00, 0x80, 0x3F, 0x80, 0x00, 0x00};

struct ValueRow {
  const char* definition;
  double expected;  // by hand from kReport
};

// Each text holds one field, and its value is compared after scale and offset. For "x = u8 @3 *
// 0.5 + -2 °C" the byte at offset 3 is kReport[4], 0x34 or 52, so the value is 52 * 0.5 - 2 = 24.
TEST(UserFields, EachTypeAndByteOrderReadsTheHandComputedValue) {
  const ValueRow rows[] = {
      {"x = u8 @0", 0x81},
      {"x = i8 @0", -127},
      {"x = u16le @1", 0x12FE},
      {"x = u16be @1", 0xFE12},
      {"x = i16le @0", static_cast<std::int16_t>(0xFE81)},  // -383
      {"x = i16be @0", static_cast<std::int16_t>(0x81FE)},  // -32258
      {"x = u32le @0", 0x3412FE81},
      {"x = u32be @0", 0x81FE1234u},
      {"x = i32le @3", static_cast<std::int32_t>(0x80000034u)},  // 34 00 00 80
      {"x = i32be @0", static_cast<std::int32_t>(0x81FE1234u)},
      {"x = f32le @4", 1.0},  // 00 00 80 3F
      {"x = f32be @7", 1.0},  // 3F 80 00 00
      {"x = bit @0", 1},
      {"x = bit @0.7", 1},
      {"x = bit @0.1:3", 0},       // 0x81 bits 1..3
      {"x = bit @0.4:8", 0xE8},    // 0x81 >> 4 | 0xFE << 4, eight bits
      {"x = u16le @1.4:8", 0x2F},  // (0x12FE >> 4) & 0xFF
      {"x = i8 @1.4:4", -1},       // 0xF of 0xFE, sign-extended
      {"x = u8 @3 * 0.5 + -2 °C", 0x34 * 0.5 - 2},
      {"x = u8 @3 *2 -1", 0x34 * 2 - 1},
      {"x = u8 @3 + 10", 0x34 + 10},
  };
  for (const ValueRow& row : rows) {
    SCOPED_TRACE(row.definition);
    const auto parsed = ParseFieldText(row.definition);
    ASSERT_TRUE(parsed.problems.empty()) << FieldProblemText(parsed.problems[0]);
    ASSERT_EQ(parsed.set.groups.size(), 1u);
    const auto& f = parsed.set.groups[0].fields.at(0);
    double v = 0;
    ASSERT_TRUE(ReadUserField(f, kReport.data(), kReport.size(), &v));
    EXPECT_DOUBLE_EQ(v, row.expected);
  }
}

// kReport has eleven data bytes, offsets 0 to 10. Bit 10.7 is the last one there is and still
// reads, while u32be @8 needs offsets 8 to 11 and fails as a whole instead of giving a partial
// value.
TEST(UserFields, AFieldPastTheReportsEndHasNoValue) {
  const auto parsed = ParseFieldText("a = u16le @10\nb = bit @10.7\nc = u32be @8");
  ASSERT_TRUE(parsed.problems.empty());
  const auto& fs = parsed.set.groups[0].fields;
  double v = 0;
  EXPECT_TRUE(ReadUserField(fs[1], kReport.data(), kReport.size(), &v));
  EXPECT_FALSE(
      ReadUserField(fs[0], kReport.data(), kReport.size(), &v));  // needs a twelfth data byte
  EXPECT_FALSE(ReadUserField(fs[2], kReport.data(), kReport.size(), &v));
}

// The line counts from 1 and includes comment and blank lines, which is why the row starting with
// "# note" expects 3.
struct RefusalRow {
  const char* text;
  int line;
  FieldError code;
};

// Each row expects exactly one problem. In "a = u16le @0.4:13" the bits run to 4 + 13 = 17, one
// past the sixteen of the type, hence kBadPosition.
TEST(UserFields, BadDefinitionsAreRefusedWithTheirLine) {
  const RefusalRow rows[] = {
      {"a = u8 @0\nb = u17 @1", 2, FieldError::kUnknownType},
      {"# note\n\n温度 i16le @2", 3, FieldError::kBadSyntax},  // no '='
      {"a = u8", 1, FieldError::kBadSyntax},                   // no position
      {" = u8 @0", 1, FieldError::kBadSyntax},                 // no name
      {"a = u8 2", 1, FieldError::kBadSyntax},                 // no '@'
      {"a = u8 @x", 1, FieldError::kBadNumber},
      {"a = u8 @0 * abc", 1, FieldError::kBadNumber},
      {"a = u8 @0 *", 1, FieldError::kBadSyntax},    // scale missing
      {"a = u8 @0.8", 1, FieldError::kBadPosition},  // past the type's bits
      {"a = u16le @0.4:13", 1, FieldError::kBadPosition},
      {"a = f32le @0.1", 1, FieldError::kBadPosition},  // no bits of a float
      {"a = bit @0.8", 1, FieldError::kBadPosition},
      {"a = bit @0:33", 1, FieldError::kBadPosition},
      {"a = u8 @0\na = u8 @1", 2, FieldError::kDuplicateName},
      {"device 483 5750", 1, FieldError::kBadNumber},
      {"report 100", 1, FieldError::kBadNumber},
      {"reports 01", 1, FieldError::kBadSyntax},
      {"a = u8 @0 \xFF", 1, FieldError::kNotUtf8},
  };
  for (const RefusalRow& row : rows) {
    SCOPED_TRACE(row.text);
    const auto parsed = ParseFieldText(row.text);
    ASSERT_EQ(parsed.problems.size(), 1u);
    EXPECT_EQ(parsed.problems[0].line, row.line);
    EXPECT_EQ(parsed.problems[0].code, row.code);
    EXPECT_TRUE(parsed.set.empty());  // nothing of a refused text is kept
    EXPECT_EQ(
        FieldProblemText(parsed.problems[0]).rfind("第 " + std::to_string(row.line) + " 行", 0),
        0u);
  }
}

TEST(UserFields, FieldsBeyondTheDeclaredReportAreRefusedWithTheirLine) {
  const auto parsed =
      ParseFieldText("report 01\nok = u8 @6\nlong = u16le @6\nreport 02\nx = u32le @100");
  ASSERT_TRUE(parsed.problems.empty());
  // The set names no device, so the identifiers 1, 2, 3 match it. With 7 data bytes declared for
  // report 01, u8 @6 uses the last one and passes, while u16le @6 needs 8.
  const auto problems = CheckFieldLengths(parsed.set, 1, 2, 3, [](std::uint8_t id) {
    return id == 1 ? 7LL : -1LL;  // report 02 not declared: nothing to check against
  });
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 3);
  EXPECT_EQ(problems[0].code, FieldError::kBeyondReport);
}

TEST(UserFields, SectionsChooseTheDeviceAndReport) {
  const auto parsed = ParseFieldText(
      "any = u8 @0\n"
      "device 0483 5750\n"
      "report 02\n"
      "temp = i16le @2 * 0.01 °C\n"
      "device 0483 5750 0201\n"
      "report 02\n"
      "newer = u8 @1\n");
  ASSERT_TRUE(parsed.problems.empty());
  auto names = [&](std::uint16_t vid, std::uint16_t pid, std::uint16_t pvn, std::uint8_t id) {
    std::string out;
    for (const auto* f : FieldsFor(parsed.set, vid, pid, pvn, id)) out += f->name + ";";
    return out;
  };
  // A field placed before any report line is found for report ID 0 and does not show up for report
  // 2.
  EXPECT_EQ(names(0x0483, 0x5750, 0x0200, 0), "any;");
  EXPECT_EQ(names(0x0483, 0x5750, 0x0200, 2), "temp;");
  // The group without a version matches 0201 as well, so its field stays and the versioned group's
  // field follows it in text order.
  EXPECT_EQ(names(0x0483, 0x5750, 0x0201, 2), "temp;newer;");
  EXPECT_EQ(names(0x1234, 0x5750, 0x0201, 2), "");
  EXPECT_EQ(parsed.set.groups[1].fields[0].unit, "°C");
}

TEST(UserFields, ATextRoundTripsThroughItsPrintout) {
  const char* text =
      "# team file\n"
      "raw = u8 @0\n"
      "device 0483 5750\n"
      "report 01\n"
      "温度 = i16le @2 * 0.01 °C   # 0.01 °C steps\n"
      "flags = bit @4.3:2\n"
      "low = u16be @5.0:4 - 40 m/s^2\n"
      "whole = u16be @5.0:16\n"
      "f = f32be @7 * 1e-3 + 0.1 V\n"
      "device * \n"
      "report 03\n"
      "b = bit @0\n";
  const auto first = ParseFieldText(text);
  ASSERT_TRUE(first.problems.empty()) << FieldProblemText(first.problems[0]);
  const std::string printed = FormatFieldText(first.set);
  const auto second = ParseFieldText(printed);
  ASSERT_TRUE(second.problems.empty()) << printed;
  EXPECT_EQ(second.set, first.set) << printed;
  // Printing must settle after one pass: the reparsed set prints the very same text again.
  EXPECT_EQ(FormatFieldText(second.set), printed);
  EXPECT_NE(printed.find("温度 = i16le @2 * 0.01 °C\n"), std::string::npos) << printed;
  // Bits 0 to 15 are the whole of a u16be, so the printout drops the bit range.
  EXPECT_NE(printed.find("whole = u16be @5\n"), std::string::npos) << printed;
}

}  // namespace
