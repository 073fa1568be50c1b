/*
 * Runs descriptors written out as bytes through ParseReportLayout and hands the resulting layout,
 * a report kind and the report's bytes to CheckReportToSend. The answer is compared in full: code,
 * declared length, data byte count and report ID. The first byte of a report counts as its ID even
 * on a device without report IDs, where it has to be 0.
 */
#include "device/send_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using corvel::hidparse::ReportKind;
using Bytes = std::vector<std::uint8_t>;

// 8 bytes each way, without report IDs.
const Bytes kUnnumbered = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95,
                           0x08, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02, 0xC0};
// Output report 1 of 2 bytes, output report 2 of 4 bytes, feature report 3 of 1 byte.
const Bytes kNumbered = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x85, 0x01, 0x95,
                         0x02, 0x09, 0x01, 0x91, 0x02, 0x85, 0x02, 0x95, 0x04, 0x09, 0x01, 0x91,
                         0x02, 0x85, 0x03, 0x95, 0x01, 0x09, 0x01, 0xB1, 0x02, 0xC0};
// Input only.
const Bytes kInputOnly = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75,
                          0x08, 0x95, 0x08, 0x09, 0x01, 0x81, 0x02, 0xC0};

// The limit comes from ID and kind together: {0x01, 1, 2, 3} has 3 data bytes against the 2 of
// output report 1, though report 2 would take 4. An unknown ID is refused only where the kind has
// some report declared; with none, as for kInputOnly, even 300 bytes come back kUnchecked.
TEST(SendCheck, AgainstTheDeclaredLengthOfItsReportIdAndKind) {
  const struct {
    const char* what;
    // The {} in the last row makes a temporary vector, which lives as long as rows because
    // aggregate initialization binds it to this reference.
    const Bytes& descriptor;
    ReportKind kind;
    Bytes report;
    SendCheckCode code;
    // Data bytes without the ID, and 0 where no declared length applies.
    std::size_t declared;
  } rows[] = {
      {"exactly as declared", kUnnumbered, ReportKind::kOutput, Bytes(9, 0), SendCheckCode::kFits,
       8},
      {"shorter is sent as it is",
       kUnnumbered,
       ReportKind::kOutput,
       {0x00, 0x11},
       SendCheckCode::kFits,
       8},
      // The 9th data byte would be dropped without a word.
      {"one byte too long", kUnnumbered, ReportKind::kOutput, Bytes(10, 0), SendCheckCode::kTooLong,
       8},
      {"a report ID on a device without them",
       kUnnumbered,
       ReportKind::kOutput,
       {0x01, 0x11},
       SendCheckCode::kNotZeroFirst,
       0},
      {"each ID its own length: 2 fits",
       kNumbered,
       ReportKind::kOutput,
       {0x02, 1, 2, 3, 4},
       SendCheckCode::kFits,
       4},
      {"each ID its own length: 1 is shorter",
       kNumbered,
       ReportKind::kOutput,
       {0x01, 1, 2, 3},
       SendCheckCode::kTooLong,
       2},
      {"an ID declared for feature only",
       kNumbered,
       ReportKind::kOutput,
       {0x03, 1},
       SendCheckCode::kUndeclaredReportId,
       0},
      {"an ID not declared at all",
       kNumbered,
       ReportKind::kOutput,
       {0x07, 1},
       SendCheckCode::kUndeclaredReportId,
       0},
      {"00 on a numbered device",
       kNumbered,
       ReportKind::kOutput,
       {0x00, 1},
       SendCheckCode::kUndeclaredReportId,
       0},
      {"feature report 3 too long",
       kNumbered,
       ReportKind::kFeature,
       {0x03, 1, 2},
       SendCheckCode::kTooLong,
       1},
      // Nothing declared for the kind: today's limits.
      {"no output declared", kInputOnly, ReportKind::kOutput, Bytes(300, 0),
       SendCheckCode::kUnchecked, 0},
      {"no descriptor", {}, ReportKind::kOutput, {0x05, 1}, SendCheckCode::kUnchecked, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const auto layout =
        corvel::hidparse::ParseReportLayout(r.descriptor.data(), r.descriptor.size());
    const SendCheck check = CheckReportToSend(layout, r.kind, r.report.data(), r.report.size());
    EXPECT_EQ(check.code, r.code);
    EXPECT_EQ(check.declaredBytes, r.declared);
    // Each report in rows has at least its ID byte; an empty one would make size() - 1 wrap round.
    EXPECT_EQ(check.dataBytes, r.report.size() - 1);
    EXPECT_EQ(check.reportId, r.report[0]);
  }
}

}  // namespace
