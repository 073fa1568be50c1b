/*
 * Checks the descriptor parser on byte tables with known answers, then on descriptors the program
 * builds itself. The tables cover whether reports are numbered and how long the longest input,
 * output and feature reports are, with cut, empty and oversized input among the rows. The last
 * test closes the loop by parsing generated descriptors back to the lengths they were made from.
 * The tests share no state and can run in any order.
 */
#include "platform/hid/report_descriptor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/hid/hidparse/report_layout.h"

namespace corvel::hid {
namespace {

using hidparse::ParseReportLayout;
using hidparse::ReportKind;

// The parser has to step from item to item, not search for a byte value. The low two bits of a
// short item's prefix give its data size, so 0x27 takes four bytes and the 0x85s after it are
// data. In FE 01 10 00 85 03 the long item has one data byte and ends at 00, which leaves 85 03 as
// a real Report ID.
TEST(ReportLayout, NumberedWhenAWholeReportIdItemIsWalked) {
  struct Row {
    const char* what;
    std::vector<std::uint8_t> desc;
    bool numbered;
  } rows[] = {
      {"vendor-defined 8-byte in/out, no IDs",
       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
        0x08, 0x95, 0x08, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02, 0xC0},
       false},
      {"two reports numbered 1 and 2",
       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x07,
        0x09, 0x01, 0x81, 0x02, 0x85, 0x02, 0x95, 0x3F, 0x09, 0x01, 0x91, 0x02, 0xC0},
       true},
      {"Report ID with a 2-byte data field (prefix 0x86)", {0x86, 0x01, 0x00}, true},
      // Data bytes equal to a Report ID prefix are not items.
      {"0x85 as the data of a Usage Page", {0x05, 0x85, 0x09, 0x01, 0xA1, 0x01, 0xC0}, false},
      {"0x85 inside a 4-byte Logical Maximum", {0x27, 0x85, 0x85, 0x85, 0x85, 0xC0}, false},
      {"0x85 inside a long item", {0xFE, 0x02, 0x10, 0x85, 0x01, 0xC0}, false},
      {"Report ID after a long item", {0xFE, 0x01, 0x10, 0x00, 0x85, 0x03}, true},
      // Truncated and empty input ends the walk without reading past the end.
      {"truncated long item", {0xFE}, false},
      {"truncated item data", {0x06, 0x00}, false},
      {"empty", {}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // For the empty row data() may be null, so the parser must not read through it when the size
    // is 0.
    EXPECT_EQ(ParseReportLayout(r.desc.data(), r.desc.size()).numbered, r.numbered);
  }
}

// Each length counts one extra byte, the report ID or the leading 0, but a kind with no fields
// gives 0, not 1. Fields of 3 and 6 bits make 9 bits, so 2 bytes and a result of 3. In the Push
// and Pop row the input uses the count of 16 set after Push, giving 17, and the output the
// restored count of 2, giving 3.
TEST(ReportLayout, SizesEachReportIdAndGivesTheLongestWithTheIdByte) {
  struct Row {
    const char* what;
    std::vector<std::uint8_t> desc;
    bool numbered;
    // In the huge row the bit total stops at 0xFFFFFFFF; dividing by 8 and rounding up adds the
    // first 1, the leading byte the second.
    std::uint32_t maxIn, maxOut, maxFeature;
  } rows[] = {
      {"8 bytes each way, unnumbered: 9 with the leading 0",
       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
        0x08, 0x95, 0x08, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02, 0xC0},
       false,
       9,
       9,
       0},
      {"ID 1 in 7 bytes, ID 2 out 63 bytes",
       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x07,
        0x09, 0x01, 0x81, 0x02, 0x85, 0x02, 0x95, 0x3F, 0x09, 0x01, 0x91, 0x02, 0xC0},
       true,
       8,
       64,
       0},
      {"the longer of two input reports wins",
       {0x85, 0x01, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0x85, 0x02, 0x95, 0x20, 0x81, 0x02},
       true,
       33,
       0,
       0},
      {"bits summed over main items and rounded up: 3 + 6 bits",
       {0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x95, 0x06, 0x81, 0x03},
       false,
       3,
       0,
       0},
      {"4,096 bytes in (2-byte count), feature 2",
       {0x75, 0x08, 0x96, 0x00, 0x10, 0x81, 0x02, 0x95, 0x02, 0xB1, 0x02},
       false,
       4097,
       0,
       3},
      {"Push and Pop restore the size and count",
       {0x75, 0x08, 0x95, 0x02, 0xA4, 0x95, 0x10, 0x81, 0x02, 0xB4, 0x91, 0x02},
       false,
       17,
       3,
       0},
      // Saturates rather than wraps: 4-byte size times 4-byte count.
      {"huge size x count",
       {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02},
       false,
       0xFFFFFFFFu / 8 + 1 + 1,
       0,
       0},
      // A truncated main item is not counted.
      {"truncated Input item", {0x75, 0x08, 0x95, 0x08, 0x82, 0x02}, false, 0, 0, 0},
      {"empty", {}, false, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const hidparse::ReportLayout s = ParseReportLayout(r.desc.data(), r.desc.size());
    EXPECT_EQ(s.numbered, r.numbered);
    EXPECT_EQ(s.MaxReportBytes(ReportKind::kInput), r.maxIn);
    EXPECT_EQ(s.MaxReportBytes(ReportKind::kOutput), r.maxOut);
    EXPECT_EQ(s.MaxReportBytes(ReportKind::kFeature), r.maxFeature);
  }
}

TEST(ReportDescriptor, MadeVendorDescriptorsParseBackToTheirLengths) {
  for (const bool numbered : {false, true}) {
    for (const std::uint32_t n : {1u, 8u, 255u, 4096u, 16383u}) {
      SCOPED_TRACE(testing::Message() << (numbered ? "numbered " : "unnumbered ") << n);
      // Output lengths differ from input lengths except at n = 1, so mixing up the two directions
      // is caught. For n = 255 the output has 128 data bytes, and the parsed maxima are 256 in and
      // 129 out.
      const auto d = MakeVendorReportDescriptor(numbered, 3, n, n / 2 + 1);
      const hidparse::ReportLayout s = ParseReportLayout(d.data(), d.size());
      EXPECT_EQ(s.numbered, numbered);
      EXPECT_EQ(s.MaxReportBytes(ReportKind::kInput), n + 1);
      EXPECT_EQ(s.MaxReportBytes(ReportKind::kOutput), n / 2 + 2);
      EXPECT_EQ(s.UsagePage(), 0xFF00);
      EXPECT_EQ(s.Usage(), 0x01);
    }
  }
}

}  // namespace
}  // namespace corvel::hid
