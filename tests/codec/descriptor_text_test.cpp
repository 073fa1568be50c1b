// The descriptor decoder on real-world descriptor shapes and on the kernel
// gadgets' own descriptors: item names, indentation by collection, every
// report's sizes, and malformed input described without reading past its end.
#include "codec/descriptor_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

namespace corvel::codec {

using hidparse::ReportByteCounts;
namespace {

// Stream extraction skips the blanks between tokens and ends the loop at the end of the text or at
// the first token that is not hex, so a typo in a table would silently shorten the bytes. "06 00
// ff" gives three bytes and "" gives none; a token above ff would lose its high bits in the cast.
std::vector<std::uint8_t> FromHex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::istringstream in(text);
  for (unsigned b = 0; in >> std::hex >> b;) bytes.push_back(static_cast<std::uint8_t>(b));
  return bytes;
}

// Also called with an empty vector, whose data() may be null, so the formatter has to go by the
// size alone.
std::string Format(const std::vector<std::uint8_t>& d) {
  return FormatReportDescriptor(d.data(), d.size());
}

// One well-formed descriptor and what decoding it must give. The reports are compared by index, so
// they stand in the order the decoder returns them; an empty lines list leaves just the sizes and
// the general checks.
struct Shape {
  const char* what;
  const char* hex;
  std::vector<ReportByteCounts> reports;
  std::vector<const char*> lines;  // lines the text must hold, indentation included
};

// Each reports entry is report ID (0 when unnumbered), then input, output and feature bytes,
// without the ID byte itself. Constant padding counts: the boot keyboard's input is 8 + 8 + 6 * 8
// = 64 bits, so 8 bytes, and its LEDs 5 + 3 = 8 bits, so 1 byte. In the expected lines the item
// text starts at column 16 and moves two spaces right per open collection. A maximum of 255 is
// written 26 ff 00 because a one-byte ff would read as -1.
const Shape kShapes[] = {
    {"boot keyboard: modifiers, reserved byte, LEDs, six key codes",
     "05 01 09 06 a1 01 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02 95 01 75 08 81 01 "
     "95 05 75 01 05 08 19 01 29 05 91 02 95 01 75 03 91 01 95 06 75 08 15 00 25 65 05 07 "
     "19 00 29 65 81 00 c0",
     {{0, 8, 1, 0}},
     {"05 01           Usage Page (Generic Desktop)", "09 06           Usage (Keyboard)",
      "a1 01           Collection (Application)",
      "19 e0             Usage Minimum (Keyboard Left Control)",
      "29 e7             Usage Maximum (Keyboard Right GUI)",
      "81 01             Input (Const,Array,Abs)", "05 08             Usage Page (LED)",
      "19 01             Usage Minimum (Num Lock)", "29 05             Usage Maximum (Kana)",
      "29 65             Usage Maximum (Keyboard Application)", "c0              End Collection",
      "  none        8       1        0"}},
    {"boot mouse: three buttons in a physical collection, signed X and Y",
     "05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01 "
     "75 05 81 01 05 01 09 30 09 31 15 81 25 7f 75 08 95 02 81 06 c0 c0",
     {{0, 3, 0, 0}},
     {"09 02           Usage (Mouse)", "a1 00             Collection (Physical)",
      "29 03               Usage Maximum (Button 3)", "09 30               Usage (X)",
      "15 81               Logical Minimum (-127)", "81 06               Input (Data,Var,Rel)",
      "c0                End Collection"}},
    {"vendor-defined with report IDs: input 1, output 2, feature 3",
     "06 00 ff 09 01 a1 01 85 01 75 08 95 3f 15 00 26 ff 00 09 01 81 02 85 02 95 07 09 02 "
     "91 02 85 03 95 10 09 03 b1 02 c0",
     {{1, 63, 0, 0}, {2, 0, 7, 0}, {3, 0, 0, 16}},
     {"06 00 ff        Usage Page (Vendor-defined 0xFF00)", "85 01             Report ID (1)",
      "09 03             Usage (Vendor usage 0x03)", "b1 02             Feature (Data,Var,Abs)",
      "  1          63       0        0", "  3           0       0       16"}},
    {"FIDO authenticator: 64 bytes each way",
     "06 d0 f1 09 01 a1 01 09 20 15 00 26 ff 00 75 08 95 40 81 02 09 21 15 00 26 ff 00 75 08 "
     "95 40 91 02 c0",
     {{0, 64, 64, 0}},
     {"06 d0 f1        Usage Page (FIDO Alliance)",
      "09 01           Usage (U2F Authenticator Device)",
      "09 20             Usage (Input Report Data)"}},
    {"keyboard and consumer keys as reports 1 and 2, 16-bit consumer usages",
     "05 01 09 06 a1 01 85 01 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02 95 06 75 08 "
     "26 ff 00 19 00 29 ff 81 00 c0 05 0c 09 01 a1 01 85 02 15 00 26 ff 03 19 00 2a ff 03 "
     "75 10 95 01 81 00 c0",
     {{1, 7, 0, 0}, {2, 2, 0, 0}},
     {"05 0c           Usage Page (Consumer)", "09 01           Usage (Consumer Control)",
      "26 ff 03          Logical Maximum (1023)"}},
    {"touch screen finger: digitizer usages; Push and Pop keep page and size around a field",
     "05 0d 09 04 a1 01 85 04 09 22 a1 02 09 42 15 00 25 01 75 01 95 01 81 02 a4 05 09 75 07 "
     "81 03 b4 09 32 81 02 75 06 81 03 75 08 09 51 81 02 c0 09 54 81 02 c0",
     // 1 + 7 + 1 (Report Size 1 again after Pop) + 6 + 8 + 8 bits: 31, so 4 bytes.
     {{4, 4, 0, 0}},
     {"09 04           Usage (Touch Screen)", "a1 02             Collection (Logical)",
      "09 42               Usage (Tip Switch)", "a4                  Push",
      "b4                  Pop", "09 32               Usage (In Range)",
      "09 51               Usage (Contact Identifier)", "09 54             Usage (Contact Count)"}},
    // The kernel guest's gadgets, as tests/kernel/gadgets.txt declares them.
    {"gadget unnum8",
     "06 00 ff 09 01 a1 01 15 00 26 ff 00 75 08 95 08 09 01 81 02 95 08 09 01 91 02 c0",
     {{0, 8, 8, 0}},
     {}},
    {"gadget num2x8",
     "06 00 ff 09 01 a1 01 85 02 15 00 26 ff 00 75 08 95 08 09 01 81 02 95 08 09 01 91 02 c0",
     {{2, 8, 8, 0}},
     {}},
    {"gadget unnum64",
     "06 00 ff 09 01 a1 01 15 00 26 ff 00 75 08 95 40 09 01 81 02 95 40 09 01 91 02 c0",
     {{0, 64, 64, 0}},
     {}},
    // A 4096-byte report needs a two-byte Report Count.
    {"vendor-defined 4095 data bytes in report 1",
     "06 00 ff 09 01 a1 01 85 01 75 08 96 ff 0f 09 01 81 02 c0",
     {{1, 4095, 0, 0}},
     {"96 ff 0f          Report Count (4095)"}},
};

// Compares the ID too, so equal sizes under the wrong report still fail. A bare bool tells nothing
// about the values, which is why the caller streams them into its message.
bool SameSizes(const ReportByteCounts& a, const ReportByteCounts& b) {
  return a.reportId == b.reportId && a.inputBytes == b.inputBytes &&
         a.outputBytes == b.outputBytes && a.featureBytes == b.featureBytes;
}

TEST(DescriptorDecoder, RealWorldShapesGiveTheirItemsAndReportSizes) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.what);
    const auto d = FromHex(s.hex);
    const DecodedDescriptor decoded = DecodeReportDescriptor(d.data(), d.size());
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(decoded.problems.empty()) << decoded.problems.front();
    // Must stop the test on a mismatch: the loop below indexes decoded.reports by the expected
    // count and would run past a shorter list.
    ASSERT_EQ(decoded.reports.size(), s.reports.size());
    for (std::size_t i = 0; i < s.reports.size(); ++i) {
      EXPECT_TRUE(SameSizes(decoded.reports[i], s.reports[i]))
          << "report " << decoded.reports[i].reportId << ": " << decoded.reports[i].inputBytes
          << "/" << decoded.reports[i].outputBytes << "/" << decoded.reports[i].featureBytes;
    }
    const std::string text = Format(d);
    for (const char* line : s.lines) {
      // The newlines on both sides make this a whole-line match, so wrong indentation or trailing
      // text fails too. The text's first line could not match this way, but that is the heading,
      // checked separately below.
      EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos)
          << "missing line \"" << line << "\" in\n"
          << text;
    }
    // Every item has its line, and the raw bytes lead the text.
    EXPECT_EQ(text.rfind("Report descriptor, " + std::to_string(d.size()) + " bytes:\n", 0), 0u);
    // The items' bytes must add up to the whole descriptor: a skipped byte would make the sum too
    // small, one counted twice too large.
    std::size_t itemBytes = 0;
    for (const DescriptorItem& item : decoded.items) itemBytes += item.bytes.size();
    EXPECT_EQ(itemBytes, d.size());
  }
}

// Offsets in the messages are those of the item's first byte. In "09 01 27 ff ff" the Usage fills
// bytes 0 and 1, and the item at byte 2 wants four data bytes but has two. In "fe 02 10 85 01 c0"
// the long item is three header bytes plus two of data, so c0 is at byte 5 and the 85 01 inside
// must not be taken for a Report ID. An unclosed collection shows only at the end, so its message
// has no offset.
TEST(DescriptorDecoder, MalformedInputIsDescribedAndNeverOverrun) {
  struct Row {
    const char* what;
    const char* hex;
    const char* problem;  // "" for none
  } rows[] = {
      // Each cut ends the walk at the item that does not fit.
      {"truncated Usage Page data", "06 00", "truncated item at byte 0"},
      {"truncated 4-byte item after a good one", "09 01 27 ff ff", "truncated item at byte 2"},
      {"truncated long item", "fe 05 10 00", "truncated long item at byte 0"},
      {"lone long-item prefix", "fe", "truncated long item at byte 0"},
      // Structure errors are named and the walk goes on.
      {"End Collection first", "c0 09 01", "End Collection without a Collection at byte 0"},
      {"collection never closed", "a1 01 09 01", "1 collection(s) left open"},
      {"Pop without Push", "b4", "Pop without a Push at byte 0"},
      {"Report ID 0", "a1 01 85 00 75 08 95 01 81 02 c0", "Report ID 0 is outside 1-255 at byte 2"},
      {"fields before the first Report ID", "a1 01 75 08 95 01 81 02 85 01 81 02 c0",
       "fields before the first Report ID belong to no report"},
      {"Input outside any collection", "75 08 95 01 81 02",
       "Input, Output or Feature outside any collection at byte 4"},
      {"long item is skipped whole", "fe 02 10 85 01 c0",
       "End Collection without a Collection at byte 5"},
      {"empty", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto d = FromHex(r.hex);
    const DecodedDescriptor decoded = DecodeReportDescriptor(d.data(), d.size());
    if (*r.problem == '\0') {
      EXPECT_TRUE(decoded.problems.empty());
    } else {
      // Guards the front() below, which is undefined on an empty vector.
      ASSERT_FALSE(decoded.problems.empty());
      // Just the first problem is pinned; a row may cause further ones without failing here.
      EXPECT_EQ(decoded.problems.front(), r.problem);
      EXPECT_NE(Format(d).find(std::string("problem: ") + r.problem + "\n"), std::string::npos);
    }
    EXPECT_FALSE(decoded.reports.empty());  // at least the unnumbered entry
  }
}

TEST(DescriptorDecoder, AnyBytesDecodeWithinTheirLength) {
  // Device-supplied bytes: whatever they are, the walk stays inside them
  // (the sanitizer builds watch every read) and sizes do not wrap.
  std::mt19937 random(15);
  for (int round = 0; round < 3000; ++round) {
    // Lengths run from 0 to 63. A fresh vector of the exact length lets a sanitizer notice a read
    // just past the end.
    std::vector<std::uint8_t> d(random() % 64);
    for (auto& b : d) b = static_cast<std::uint8_t>(random());
    const DecodedDescriptor decoded = DecodeReportDescriptor(d.data(), d.size());
    std::size_t itemBytes = 0;
    for (const DescriptorItem& item : decoded.items) itemBytes += item.bytes.size();
    // At most, not equal as for the well-formed shapes: a truncated item ends the walk and may
    // leave bytes outside the items.
    ASSERT_LE(itemBytes, d.size());
    ASSERT_FALSE(Format(d).empty());
  }
  // Huge sizes and counts in one report saturate (at 2^32 - 1 bits) instead
  // of wrapping round to a small size.
  const auto huge = FromHex("a1 01 77 ff ff ff ff 97 ff ff ff ff 81 02 81 02 81 02 c0");
  // Size and count are both 2^32 - 1. Their product is 2^64 - 2^33 + 1, which is 1 in 32-bit
  // arithmetic, and adding it for the second and third Input would overflow 64 bits as well.
  const DecodedDescriptor decoded = DecodeReportDescriptor(huge.data(), huge.size());
  ASSERT_EQ(decoded.reports.size(), 1u);
  // The saturated bit count rounded up to bytes: 4294967302 / 8 = 536870912. The 64-bit constant
  // matters, since in 32 bits the + 7 would wrap to 6 and give 0.
  EXPECT_EQ(decoded.reports[0].inputBytes, (std::uint64_t{UINT32_MAX} + 7) / 8);
}

TEST(DescriptorDecoder, ExtendedUsagesNameTheirOwnPage) {
  // Usage with 4-byte data: page 0x000C, usage 0x00E9, while the current page is Generic Desktop.
  const auto d = FromHex("05 01 0b e9 00 0c 00");
  const DecodedDescriptor decoded = DecodeReportDescriptor(d.data(), d.size());
  // Two items, of two and five bytes; a wrong split must stop here, before items[1] is read.
  ASSERT_EQ(decoded.items.size(), 2u);
  // The data is little-endian, so e9 00 0c 00 is 0x000C00E9: page in the upper half, usage in the
  // lower. The page is named after the usage here, whereas usages on the current page, as in
  // kShapes, stand without it.
  EXPECT_EQ(decoded.items[1].text, "Usage (Volume Increment (Consumer))");
}

}  // namespace
}  // namespace corvel::codec
