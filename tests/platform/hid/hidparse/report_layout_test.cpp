/*
 * Follows report descriptors from raw bytes to decoded values. ItemReader splits the bytes into
 * items, ParseReportLayout builds collections, reports and fields from them, and DecodeReport
 * applies that layout to one report. The tests take these stages in turn, then feed in broken and
 * extreme descriptors, where the parser must name the problem and still return a usable layout.
 * Reports passed to the decoder start with the ID byte, or with 0 when the device has no IDs.
 */
#include "platform/hid/hidparse/report_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/hid/hidparse/hid_item.h"
#include "platform/hid/hidparse/report_decode.h"

namespace corvel::hidparse {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The items as "offset:type/tag/size=data" words, and "!" when truncated.
std::string Walk(const Bytes& d) {
  // The reader works on the vector's own memory, so d must outlive the walk. Truncation is asked
  // for only after Next has returned false, which it does both at a clean end and at a cut item;
  // the "!" tells the two apart.
  ItemReader reader(d.data(), d.size());
  std::string s;
  Item item;
  while (reader.Next(&item)) {
    s += std::to_string(item.offset) + ":" + std::to_string(static_cast<int>(item.type)) + "/" +
         std::to_string(item.tag) + "/" + std::to_string(item.size) + "=" +
         std::to_string(item.data) + " ";
  }
  if (reader.Truncated()) s += "!";
  return s;
}

// Data is little-endian: 27 01 02 03 04 gives 0x04030201, which is 67305985. In the long item, FE
// 02 10 means two data bytes and tag 16, so the 85 01 inside it must not be taken for a Report ID,
// and the next item starts at offset 5.
TEST(ItemReader, OneTruncationRuleLongItemsSkippedWhole) {
  const struct {
    const char* what;
    Bytes d;
    const char* items;
  } rows[] = {
      {"short items of 0, 1, 2 and 4 data bytes",
       {0xC0, 0x05, 0x01, 0x26, 0xFF, 0x00, 0x27, 0x01, 0x02, 0x03, 0x04},
       "0:0/12/0=0 1:1/0/1=1 3:1/2/2=255 6:1/2/4=67305985 "},
      {"a long item is one item, its data not walked",
       {0xFE, 0x02, 0x10, 0x85, 0x01, 0x85, 0x03},
       "0:4/16/2=0 5:1/8/1=3 "},
      // Each of these ends the walk where the item starts.
      {"a lone Report ID prefix", {0x05, 0x01, 0x85}, "0:1/0/1=1 !"},
      {"4-byte data cut after 2", {0x27, 0x01, 0x02}, "!"},
      {"long item without its size", {0xFE}, "!"},
      {"long item without its tag", {0xFE, 0x00}, "!"},
      {"long item data cut", {0xFE, 0x05, 0x10, 0x00}, "!"},
      {"empty", {}, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Walk(r.d), r.items);
  }
}

// Unassigned tags and the reserved type give a null pointer, so a caller has to test the name
// before printing it.
TEST(ItemReader, NamesItemsOfTheSpecificationOnly) {
  EXPECT_STREQ(ItemName(ItemType::kGlobal, tag::kReportCount), "Report Count");
  EXPECT_STREQ(ItemName(ItemType::kMain, tag::kEndCollection), "End Collection");
  EXPECT_STREQ(ItemName(ItemType::kLocal, tag::kDelimiter), "Delimiter");
  EXPECT_EQ(ItemName(ItemType::kLocal, 0x6), nullptr);
  EXPECT_EQ(ItemName(ItemType::kReserved, 0x0), nullptr);
}

// A descriptor ending in a Report ID without its byte is unnumbered for every
// user: the walk ends before it.
TEST(ReportLayout, LoneReportIdPrefixIsNotAReportId) {
  const Bytes d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08,
                   0x95, 0x08, 0x09, 0x01, 0x81, 0x02, 0xC0, 0x85};
  const ReportLayout layout = ParseReportLayout(d.data(), d.size());
  EXPECT_FALSE(layout.numbered);
  EXPECT_TRUE(layout.truncated);
  // Eight data bytes and one for the leading 0, which is counted even though the device has no
  // report IDs.
  EXPECT_EQ(layout.MaxReportBytes(ReportKind::kInput), 9u);
}

TEST(ReportLayout, FieldsInReportOrderWithTheirMeaning) {
  // Report 2: a signed 12-bit pair with a physical range in inches (Push/Pop
  // around it), then 4 bits of padding; report 1 after it in the bytes.
  const Bytes d = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x02, 0x09, 0x01, 0xA1,
                   0x00, 0xA4, 0x16, 0x01, 0xF8, 0x26, 0xFF, 0x07, 0x36, 0x00, 0xFF,
                   0x46, 0x00, 0x01, 0x65, 0x13, 0x55, 0x0E, 0x75, 0x0C, 0x95, 0x02,
                   0x09, 0x30, 0x09, 0x31, 0x81, 0x06, 0xB4, 0x75, 0x04, 0x95, 0x01,
                   0x81, 0x03, 0xC0, 0x85, 0x01, 0x05, 0x09, 0x19, 0x01, 0x29, 0x08,
                   0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0xB1, 0x02, 0xC0};
  const ReportLayout layout = ParseReportLayout(d.data(), d.size());
  ASSERT_TRUE(layout.problems.empty());
  EXPECT_TRUE(layout.numbered);
  EXPECT_EQ(layout.reportIds, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(layout.UsagePage(), 0x01);
  EXPECT_EQ(layout.Usage(), 0x02);
  ASSERT_EQ(layout.collections.size(), 2u);
  // The parent is an index into layout.collections, here the application collection at 0.
  EXPECT_EQ(layout.collections[1].parent, 0);
  EXPECT_EQ(layout.collections[1].depth, 1);
  // A full usage carries its page in the upper 16 bits: page 0x0001 and usage 0x0001 give
  // 0x00010001.
  EXPECT_EQ(layout.collections[1].Usage(), 0x00010001u);

  const Report* in2 = layout.Find(2, ReportKind::kInput);
  ASSERT_NE(in2, nullptr);
  // Two 12-bit values and 4 bits of padding make 28 bits, which round up to 4 bytes.
  EXPECT_EQ(in2->bits, 28u);
  EXPECT_EQ(in2->DataBytes(), 4u);
  ASSERT_EQ(in2->fields.size(), 2u);
  const Field& xy = in2->fields[0];
  EXPECT_EQ(xy.bitOffset, 0u);
  EXPECT_EQ(xy.bitSize, 12u);
  EXPECT_EQ(xy.count, 2u);
  EXPECT_TRUE(xy.IsVariable() && xy.IsRelative() && !xy.IsConstant());
  // The minimum comes from the bytes 01 F8, that is 0xF801, and must be sign-extended from the
  // item's own 16 bits to give -2047. Read as unsigned it would be 63489.
  EXPECT_EQ(xy.logicalMin, -2047);
  EXPECT_EQ(xy.logicalMax, 2047);
  EXPECT_EQ(xy.physicalMin, -256);
  EXPECT_EQ(xy.physicalMax, 256);
  EXPECT_EQ(xy.unit, 0x13u);
  EXPECT_EQ(xy.unitExponent, -2);  // the nibble 0xE
  EXPECT_EQ(xy.UsageAt(0), 0x00010030u);
  EXPECT_EQ(xy.UsageAt(1), 0x00010031u);
  EXPECT_EQ(xy.collection, 1);
  const Field& pad = in2->fields[1];
  // The padding starts after both elements of the pair, at 2 * 12 bits.
  EXPECT_EQ(pad.bitOffset, 24u);
  EXPECT_TRUE(pad.IsConstant());
  EXPECT_TRUE(pad.usages.empty());  // locals ended with the Input before
  EXPECT_EQ(pad.unit, 0u);          // Pop took the unit back

  const Report* f1 = layout.Find(1, ReportKind::kFeature);
  ASSERT_NE(f1, nullptr);
  // The usages come from a minimum of 1 and a maximum of 8 on page 9, so element 7 has usage 8.
  EXPECT_EQ(f1->fields[0].UsageAt(7), 0x00090008u);
  EXPECT_EQ(f1->fields[0].UsageAt(9), 0x00090008u);  // past the list: the last usage
  EXPECT_EQ(layout.Find(1, ReportKind::kInput), nullptr);
  // The largest report of each kind with its ID byte: 4 + 1 for input and 1 + 1 for feature. A
  // kind without reports gives 0, not 1.
  EXPECT_EQ(layout.MaxReportBytes(ReportKind::kInput), 5u);
  EXPECT_EQ(layout.MaxReportBytes(ReportKind::kFeature), 2u);
  EXPECT_EQ(layout.MaxReportBytes(ReportKind::kOutput), 0u);

  // -2047 and 2047 as 12-bit two's complement, then the padding nibble.
  const Bytes report = {0x02, 0x01, 0xF8, 0x7F, 0xF0};
  // Bits are taken from the low end of each byte. After the ID, 01 and the low nibble of F8 form
  // 0x801, which is -2047 in 12 bits; the high nibble and 7F form 0x7FF, which is 2047. The
  // padding is the low nibble of F0; its high nibble lies beyond the 28 bits.
  const DecodedReport decoded =
      DecodeReport(layout, ReportKind::kInput, report.data(), report.size());
  // A variable field is decoded into one entry per element, so the pair gives two entries and the
  // padding the third.
  ASSERT_EQ(decoded.fields.size(), 3u);
  EXPECT_EQ(decoded.fields[0].values, (std::vector<std::int64_t>{-2047}));
  EXPECT_EQ(decoded.fields[1].values, (std::vector<std::int64_t>{2047}));
  EXPECT_EQ(decoded.fields[1].bitOffset, 12u);
  // The logical minimum -2047 maps to the physical minimum -256, and the exponent -2 then makes it
  // -2.56.
  EXPECT_DOUBLE_EQ(decoded.fields[0].physical[0], -2.56);
  EXPECT_EQ(UnitName(decoded.fields[0].field->unit), "in");
  EXPECT_TRUE(decoded.fields[2].IsConstant());
}

// A unit exponent scales the value by its power of ten: the nibble form, and
// 4-byte ones far past double's exact powers, to the overflow and below.
TEST(ReportLayout, UnitExponentScalesByItsPowerOfTen) {
  for (const std::int32_t e : {-2, 7, -8, 22, -22, 23, -23, 30, -45, 308, 309, -323, -400}) {
    SCOPED_TRACE(e);
    // Converted to unsigned so that the shifts below yield the two's complement bytes of a
    // negative exponent: -2 becomes FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(e);
    const Bytes d = {0x05,
                     0x01,
                     0x09,
                     0x30,
                     0xA1,
                     0x01,
                     0x15,
                     0x00,
                     0x26,
                     0xFF,
                     0x00,
                     0x57,
                     std::uint8_t(u),
                     std::uint8_t(u >> 8),
                     std::uint8_t(u >> 16),
                     std::uint8_t(u >> 24),
                     0x75,
                     0x08,
                     0x95,
                     0x01,
                     0x81,
                     0x02,
                     0xC0};
    const ReportLayout layout = ParseReportLayout(d.data(), d.size());
    const Bytes report = {0x00, 0x03};
    const DecodedReport decoded =
        DecodeReport(layout, ReportKind::kInput, report.data(), report.size());
    ASSERT_EQ(decoded.fields.size(), 1u);
    ASSERT_EQ(decoded.fields[0].physical.size(), 1u);
    // No physical range is declared, so the logical value 3 is what gets scaled. At 308 the power
    // itself still fits a double but three times it does not, so both sides are infinity, as at
    // 309; at -400 both are 0. EXPECT_DOUBLE_EQ allows 4 units in the last place and accepts equal
    // infinities.
    EXPECT_DOUBLE_EQ(decoded.fields[0].physical[0], 3.0 * std::pow(10.0, e));
  }
}

// The offset is where the offending item starts: the cut item in the last row begins at 3.
// Collections left open have no such item, so the descriptor's length, 5, is given instead.
TEST(ReportLayout, ProblemsAreNamedAndTheRestStillLaidOut) {
  const struct {
    const char* what;
    Bytes d;
    ProblemCode code;
    std::size_t offset;
  } rows[] = {
      {"End Collection first",
       {0xC0, 0xA1, 0x01, 0xC0},
       ProblemCode::kEndCollectionWithoutCollection,
       0},
      {"Pop without Push", {0xA1, 0x01, 0xB4, 0xC0}, ProblemCode::kPopWithoutPush, 2},
      {"collection left open",
       {0xA1, 0x01, 0xA1, 0x00, 0xC0},
       ProblemCode::kCollectionsLeftOpen,
       5},
      {"Report ID 0", {0xA1, 0x01, 0x85, 0x00, 0xC0}, ProblemCode::kReportIdOutOfRange, 2},
      {"Report ID 256", {0xA1, 0x01, 0x86, 0x00, 0x01, 0xC0}, ProblemCode::kReportIdOutOfRange, 2},
      {"Input outside any collection",
       {0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
       ProblemCode::kMainItemOutsideCollection,
       4},
      {"fields before the first Report ID",
       {0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x01, 0x81, 0x02, 0xC0},
       ProblemCode::kFieldsBeforeReportId,
       6},
      {"truncated item", {0xA1, 0x01, 0xC0, 0x26, 0x01}, ProblemCode::kTruncatedItem, 3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const ReportLayout layout = ParseReportLayout(r.d.data(), r.d.size());
    // Exactly one problem is expected, so a fault must not set off others. After the stray End
    // Collection in the first row, the balanced collection that follows has to parse without
    // complaint.
    ASSERT_EQ(layout.problems.size(), 1u);
    EXPECT_EQ(layout.problems[0].code, r.code);
    EXPECT_EQ(layout.problems[0].offset, r.offset);
  }
}

// Sizes saturate, nesting and Push depth are bounded only by the bytes, and
// decoding a report against huge counts reads only the bytes it was given.
TEST(ReportLayout, HostileDescriptorsStayInsideTheirBytes) {
  Bytes huge = {0xA1, 0x01, 0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF,
                0xFF, 0xFF, 0x81, 0x02, 0x81, 0x02, 0x91, 0x02, 0xC0};
  ReportLayout layout = ParseReportLayout(huge.data(), huge.size());
  EXPECT_EQ(layout.Find(0, ReportKind::kInput)->bits, 0xFFFFFFFFu);
  // The first field already fills the 32-bit range, so the second starts at the saturated end. A
  // wrapped sum would put it at a small offset, inside real report data.
  EXPECT_EQ(layout.Find(0, ReportKind::kInput)->fields[1].bitOffset, 0xFFFFFFFFu);
  // 0xFFFFFFFF bits round up to 0x20000000 bytes, plus one for the leading 0. Adding 7 before
  // dividing in 32 bits would wrap and give 0.
  EXPECT_EQ(layout.MaxReportBytes(ReportKind::kInput), 0x20000000u + 1);
  Bytes report(17, 0xAB);
  report[0] = 0x00;
  DecodedReport decoded = DecodeReport(layout, ReportKind::kInput, report.data(), report.size());
  ASSERT_NE(decoded.report, nullptr);
  EXPECT_TRUE(decoded.fields.empty());  // one element of 2^32-1 bits is not in 16 bytes

  // The opposite shape: elements of one bit, 2^32-1 of them. The 16 data bytes hold 128, and
  // decoding must stop there rather than run to the declared count.
  Bytes many = {0xA1, 0x01, 0x75, 0x01, 0x97, 0xFF, 0xFF, 0xFF, 0xFF,
                0x19, 0x00, 0x2A, 0xFF, 0xFF, 0x81, 0x02, 0xC0};
  layout = ParseReportLayout(many.data(), many.size());
  decoded = DecodeReport(layout, ReportKind::kInput, report.data(), report.size());
  std::size_t values = 0;
  for (const DecodedField& f : decoded.fields) values += f.values.size();
  EXPECT_EQ(values, 16u * 8);

  // Each round adds a Push and opens a collection, and nothing is ever closed. The depths run from
  // 0 to 19999, so a fixed nesting limit would fail here.
  Bytes deep;
  for (int i = 0; i < 20000; ++i) deep.insert(deep.end(), {0xA4, 0xA1, 0x00});
  layout = ParseReportLayout(deep.data(), deep.size());
  EXPECT_EQ(layout.collections.size(), 20000u);
  EXPECT_EQ(layout.collections.back().depth, 19999);
  // The open collections are reported once with their number, not once each, and the 20000 Push
  // items left without a Pop are not a problem of their own.
  ASSERT_EQ(layout.problems.size(), 1u);
  EXPECT_EQ(layout.problems[0].code, ProblemCode::kCollectionsLeftOpen);
  EXPECT_EQ(layout.problems[0].value, 20000u);
}

}  // namespace
}  // namespace corvel::hidparse
