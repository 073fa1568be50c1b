/*
 * Checks how a report about to be sent is measured against what the device's descriptor declares.
 * Each row has its descriptor parsed into a layout by ParseReportLayout, then CheckReport judges
 * the report by its kind and first byte. That first byte is the report ID, or 0 on a device
 * without IDs, and is not counted as data.
 */
#include "platform/hid/hidparse/report_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvel::hidparse {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Vendor page, no report IDs: 8 bytes in, 8 out, no feature report.
const Bytes kUnnumbered = {0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0x15, 0x00,
                           0x26, 0xff, 0x00, 0x75, 0x08, 0x95, 0x08, 0x09, 0x01,
                           0x81, 0x02, 0x95, 0x08, 0x09, 0x01, 0x91, 0x02, 0xc0};
// Report IDs: output 1 of 4 bytes, output 2 and input 2 of 2 bytes.
const Bytes kNumbered = {0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0x85, 0x01, 0x75,
                         0x08, 0x95, 0x04, 0x09, 0x01, 0x91, 0x02, 0x85, 0x02, 0x95,
                         0x02, 0x09, 0x01, 0x91, 0x02, 0x09, 0x01, 0x81, 0x02, 0xc0};

TEST(CheckReport, TooLongAndUndeclaredIdsRefusedShorterFitsNothingDeclaredUnchecked) {
  const struct {
    const char* what;
    // A reference to one of the constants above, which outlive the table, so the rows share the
    // descriptors without copying them.
    const Bytes& descriptor;
    ReportKind kind;
    Bytes report;
    ReportFit fit;
    // Data bytes declared for this kind and ID, without the ID byte; 0 when the descriptor has no
    // such report.
    std::uint32_t declared;
  } rows[] = {
      {"exactly as declared", kUnnumbered, ReportKind::kOutput, Bytes(9, 0), ReportFit::kFits, 8},
      {"shorter: sent as it is", kUnnumbered, ReportKind::kOutput, {0, 1, 2}, ReportFit::kFits, 8},
      {"one byte too long", kUnnumbered, ReportKind::kOutput, Bytes(10, 0), ReportFit::kTooLong, 8},
      {"first byte not 0 without IDs",
       kUnnumbered,
       ReportKind::kOutput,
       {0x01, 0x02},
       ReportFit::kIdOnUnnumbered,
       0},
      {"no feature report declared: unchecked", kUnnumbered, ReportKind::kFeature, Bytes(40, 0),
       ReportFit::kNothingDeclared, 0},
      {"numbered, as declared",
       kNumbered,
       ReportKind::kOutput,
       {1, 2, 3, 4, 5},
       ReportFit::kFits,
       4},
      {"each ID its own length",
       kNumbered,
       ReportKind::kOutput,
       {2, 2, 3, 4},
       ReportFit::kTooLong,
       2},
      {"an ID not declared", kNumbered, ReportKind::kOutput, {3, 1}, ReportFit::kUndeclaredId, 0},
      {"ID 0 on a numbered device",
       kNumbered,
       ReportKind::kOutput,
       {0, 1},
       ReportFit::kUndeclaredId,
       0},
      {"declared for another kind only",
       kNumbered,
       ReportKind::kInput,
       {1, 1},
       ReportFit::kUndeclaredId,
       0},
  };
  // The last four checks hold for refused reports as well: the ID and data length describe the
  // bytes given, whatever the verdict. Ten bytes on the unnumbered device give 9 data bytes
  // against 8 declared. A row needs at least one byte, because report[0] is read and size() - 1
  // would wrap on an empty one.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const ReportLayout layout = ParseReportLayout(r.descriptor.data(), r.descriptor.size());
    const ReportCheck c = CheckReport(layout, r.kind, r.report.data(), r.report.size());
    EXPECT_EQ(c.fit, r.fit);
    EXPECT_EQ(c.reportId, r.report[0]);
    EXPECT_EQ(c.dataBytes, r.report.size() - 1);
    EXPECT_EQ(c.declaredBytes, r.declared);
  }
}

}  // namespace
}  // namespace corvel::hidparse
