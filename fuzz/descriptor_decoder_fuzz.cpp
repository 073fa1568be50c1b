// The descriptor decoder on an exact-size copy (a read past the end is
// caught): its items are the descriptor's bytes in order, each at its
// offset, up to where a truncated item stops it; every report has its entry
// and the text ends each line.
#include <algorithm>
#include <memory>

#include "codec/descriptor_text.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto copy = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
  std::copy(data, data + size, copy.get());
  const corvel::codec::DecodedDescriptor d =
      corvel::codec::DecodeReportDescriptor(copy.get(), size);
  std::size_t offset = 0;
  for (const corvel::codec::DescriptorItem& item : d.items) {
    FUZZ_CHECK(item.offset == offset && !item.bytes.empty() && item.depth >= 0);
    FUZZ_CHECK(offset + item.bytes.size() <= size);
    FUZZ_CHECK(std::equal(item.bytes.begin(), item.bytes.end(), data + offset));
    FUZZ_CHECK(!item.text.empty());
    offset += item.bytes.size();
  }
  // Only a cut item ends the walk early, and it is told.
  FUZZ_CHECK(offset == size || !d.problems.empty());
  FUZZ_CHECK(!d.reports.empty());
  for (std::size_t i = 1; i < d.reports.size(); ++i) {
    FUZZ_CHECK(d.reports[i - 1].reportId < d.reports[i].reportId);
  }
  const std::string text = corvel::codec::FormatReportDescriptor(copy.get(), size);
  FUZZ_CHECK(!text.empty() && text.back() == '\n');
  return 0;
}
