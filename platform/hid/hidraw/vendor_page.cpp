/*
 * Judges a descriptor by its parsed layout: structural problems rule it out first, then the usages
 * of each collection at depth 0 must lie on vendor pages. Nested collections and fields are not
 * looked at.
 */
#include "platform/hid/hidraw/vendor_page.h"

#include "platform/hid/hidparse/report_layout.h"

namespace corvel::hid::hidraw {
namespace {

bool IsVendorPage(std::uint32_t page) { return page >= 0xFF00 && page <= 0xFFFF; }

}  // namespace

bool IsVendorDefinedOnly(const std::uint8_t* descriptor, std::size_t length) {
  using hidparse::ProblemCode;
  const hidparse::ReportLayout layout = hidparse::ParseReportLayout(descriptor, length);
  // Only the codes named here reject the descriptor; a problem with another code does not affect
  // the answer.
  for (const hidparse::Problem& p : layout.problems) {
    if (p.code == ProblemCode::kTruncatedItem || p.code == ProblemCode::kPopWithoutPush ||
        p.code == ProblemCode::kEndCollectionWithoutCollection ||
        p.code == ProblemCode::kCollectionsLeftOpen ||
        p.code == ProblemCode::kMainItemOutsideCollection) {
      return false;
    }
  }
  int topLevel = 0;
  for (const hidparse::Collection& c : layout.collections) {
    if (c.depth != 0) continue;
    if (c.usages.empty()) return false;
    for (const hidparse::UsageSpan& u : c.usages) {
      if (!IsVendorPage(hidparse::UsagePageOf(u.first)) ||
          !IsVendorPage(hidparse::UsagePageOf(u.last))) {
        return false;
      }
      // The page in force at the Collection counts too, for a short usage given before the page
      // changed.
      if (u.shortForm && !IsVendorPage(c.pageAtItem)) return false;
    }
    ++topLevel;
  }
  // Without this count, a descriptor with no top-level collection would pass, as the loop finds
  // nothing to object to.
  return topLevel > 0;
}

}  // namespace corvel::hid::hidraw
