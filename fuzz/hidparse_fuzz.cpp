// The descriptor model and the report decoder on exact-size copies (so a read
// past the end is caught). Input: two bytes of descriptor length (little-
// endian), the descriptor, then one report (ID byte first). Checked: the items
// cover the bytes they walked with nothing between; a Report ID among them
// is what makes the layout numbered; each report's fields lie one after the
// other and sum to its length (saturating); decoded values lie inside the
// report given.
#include <algorithm>
#include <limits>
#include <memory>

#include "fuzz/fuzz_target.h"
#include "platform/hid/hidparse/hid_item.h"
#include "platform/hid/hidparse/report_decode.h"

namespace hp = corvel::hidparse;

namespace {

std::unique_ptr<std::uint8_t[]> Copy(const std::uint8_t* data, std::size_t size) {
  auto copy = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
  std::copy(data, data + size, copy.get());
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t length = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const auto descriptor = Copy(data + 2, length);
  const auto report = Copy(data + 2 + length, size - 2 - length);
  const std::size_t reportLength = size - 2 - length;

  hp::ItemReader reader(descriptor.get(), length);
  hp::Item item;
  std::size_t next = 0;
  bool reportId = false;
  while (reader.Next(&item)) {
    FUZZ_CHECK(item.offset == next && item.length > 0);
    next += item.length;
    reportId = reportId || item.Is(hp::ItemType::kGlobal, hp::tag::kReportId);
  }
  FUZZ_CHECK(next == reader.Offset() && next <= length);
  FUZZ_CHECK(reader.Truncated() == (next < length));

  const hp::ReportLayout layout = hp::ParseReportLayout(descriptor.get(), length);
  FUZZ_CHECK(layout.numbered == reportId);
  FUZZ_CHECK(layout.truncated == reader.Truncated());
  for (const hp::Report& r : layout.reports) {
    std::uint64_t bits = 0;
    for (const hp::Field& f : r.fields) {
      FUZZ_CHECK(f.reportId == r.id && f.kind == r.kind);
      FUZZ_CHECK(f.bitOffset ==
                 std::min<std::uint64_t>(bits, std::numeric_limits<std::uint32_t>::max()));
      bits += f.TotalBits();
      FUZZ_CHECK(f.collection < static_cast<int>(layout.collections.size()));
    }
    FUZZ_CHECK(r.bits == std::min<std::uint64_t>(bits, std::numeric_limits<std::uint32_t>::max()));
  }

  for (const hp::ReportKind kind :
       {hp::ReportKind::kInput, hp::ReportKind::kOutput, hp::ReportKind::kFeature}) {
    const hp::DecodedReport decoded = hp::DecodeReport(layout, kind, report.get(), reportLength);
    for (const hp::DecodedField& d : decoded.fields) {
      const std::uint64_t end =
          std::uint64_t{d.bitOffset} + std::uint64_t{d.bitSize} * d.values.size();
      FUZZ_CHECK(end <= std::uint64_t{decoded.dataBytes} * 8);
      FUZZ_CHECK(d.bytes.size() <= decoded.dataBytes);
      FUZZ_CHECK(d.physical.empty() || d.physical.size() == d.values.size());
      for (std::uint32_t u : d.usagesOn) FUZZ_CHECK(hp::UsageIdOf(u) != 0);
    }
  }
  return 0;
}
