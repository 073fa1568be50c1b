#include "platform/hid/hidraw/report_descriptor.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvel::hid::hidraw {
namespace {

TEST(ReportDescriptor, FindsReportIdItemsByWalkingItems) {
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
    EXPECT_EQ(HasReportIdItem(r.desc.data(), r.desc.size()), r.numbered);
  }
}

TEST(ReportDescriptor, TopCollectionUsageIsTheUsageInForceAtTheFirstCollection) {
  struct Row {
    const char* what;
    std::vector<std::uint8_t> desc;
    bool found;
    std::uint16_t page, usage;
  } rows[] = {
      {"vendor page 0xFF00, usage 1",
       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x81, 0x02, 0xC0},
       true,
       0xFF00,
       0x0001},
      {"keyboard: Generic Desktop, usage 6",
       {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xC0},
       true,
       1,
       6},
      // Later usages belong to the collection's contents, not to it.
      {"inner usages do not count",
       {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x09, 0xE9, 0xA1, 0x02, 0xC0, 0xC0},
       true,
       0x000C,
       0x0001},
      {"a 4-byte usage carries its page",
       {0x0B, 0x02, 0x00, 0x0D, 0x00, 0xA1, 0x01},
       true,
       0x0D,
       2},
      {"page after a long item",
       {0xFE, 0x01, 0x10, 0x00, 0x05, 0x01, 0x09, 0x02, 0xA1, 0x01},
       true,
       1,
       2},
      // Bad rows: no collection, no usage, no page, cut short.
      {"no collection", {0x05, 0x01, 0x09, 0x02}, false, 0, 0},
      {"collection without usage", {0x05, 0x01, 0xA1, 0x01}, false, 0, 0},
      {"usage without page", {0x09, 0x02, 0xA1, 0x01}, false, 0, 0},
      {"truncated page data", {0x06, 0x00}, false, 0, 0},
      {"empty", {}, false, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::uint16_t page = 0xAAAA, usage = 0xAAAA;
    ASSERT_EQ(TopCollectionUsage(r.desc.data(), r.desc.size(), &page, &usage), r.found);
    if (!r.found) continue;
    EXPECT_EQ(page, r.page);
    EXPECT_EQ(usage, r.usage);
  }
}

}  // namespace
}  // namespace corvel::hid::hidraw
