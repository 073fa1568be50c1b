// The descriptor model's answers on exact-size copies (so a read past the end
// is caught) against a model that first splits the descriptor into items:
// numbered exactly when a whole Report ID item is walked, lengths either none
// or the ID byte and more, and for every yes of IsVendorDefinedOnly, that the
// items show top-level collections whose usages are all vendor-defined.
#include <memory>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/hid/hidparse/report_layout.h"
#include "platform/hid/hidraw/vendor_page.h"

namespace {

struct Item {
  std::uint8_t prefix;
  std::uint32_t data;
  std::size_t size;
  bool isLong;
};

// The whole items; a truncated last item is dropped, as the walks stop there.
std::vector<Item> SplitItems(const std::uint8_t* d, std::size_t n, bool* truncated) {
  std::vector<Item> items;
  *truncated = false;
  for (std::size_t i = 0; i < n;) {
    if (d[i] == 0xFE) {
      if (i + 1 >= n || i + 3 + d[i + 1] > n) {
        *truncated = true;
        break;
      }
      items.push_back({0xFE, 0, d[i + 1], true});
      i += 3 + d[i + 1];
      continue;
    }
    const std::size_t size = (d[i] & 3) == 3 ? 4 : (d[i] & 3);
    if (i + 1 + size > n) {
      *truncated = true;
      break;
    }
    std::uint32_t data = 0;
    for (std::size_t k = 0; k < size; ++k) data |= std::uint32_t{d[i + 1 + k]} << (8 * k);
    items.push_back({d[i], data, size, false});
    i += 1 + size;
  }
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto copy = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
  std::copy(data, data + size, copy.get());
  const corvel::hidparse::ReportLayout layout =
      corvel::hidparse::ParseReportLayout(copy.get(), size);
  const bool numbered = layout.numbered;
  const bool vendor = corvel::hid::hidraw::IsVendorDefinedOnly(copy.get(), size);

  bool truncated = false;
  const std::vector<Item> items = SplitItems(data, size, &truncated);
  // A cut last item ends the walk, a Report ID prefix among them too.
  bool modelNumbered = false;
  for (const Item& it : items) {
    modelNumbered = modelNumbered || (!it.isLong && (it.prefix & 0xFC) == 0x84);
  }
  FUZZ_CHECK(numbered == modelNumbered);

  FUZZ_CHECK(layout.truncated == truncated);
  const std::uint32_t maxInput = layout.MaxReportBytes(corvel::hidparse::ReportKind::kInput);
  FUZZ_CHECK(maxInput == 0 || maxInput >= 2);

  if (vendor) {
    FUZZ_CHECK(!truncated);
    int depth = 0, collections = 0;
    std::uint32_t page = 0;
    std::vector<std::uint32_t> stack;
    std::vector<Item> pending;
    bool haveMinimum = false;
    std::uint32_t minimum = 0;
    for (const Item& it : items) {
      if (it.isLong) continue;
      const std::uint8_t tag = it.prefix & 0xFC;
      // A Usage Page item's low 16 bits: the kernel shifts the page into the
      // top half of a 32-bit usage, so higher bits are lost there too.
      if (tag == 0x04) page = it.data & 0xFFFF;
      if (tag == 0xA4) stack.push_back(page);
      if (tag == 0xB4) {
        FUZZ_CHECK(!stack.empty());
        page = stack.back();
        stack.pop_back();
      }
      if (tag == 0xA0) {
        if (depth == 0) {
          // Its usages: some, each on a vendor page, and short ones on the page in force too.
          FUZZ_CHECK(!pending.empty());
          for (const Item& u : pending) {
            FUZZ_CHECK(u.size == 4 ? (u.data >> 16) >= 0xFF00 && (u.data >> 16) <= 0xFFFF
                                   : u.data >= 0xFF00 && u.data <= 0xFFFF && page >= 0xFF00 &&
                                         page <= 0xFFFF);
          }
          ++collections;
        }
        ++depth;
      }
      if (tag == 0xC0) {
        FUZZ_CHECK(depth > 0);
        --depth;
      }
      // A short usage keeps the page in force when it came (in data, for the check above).
      if (tag == 0x08 || tag == 0x18 || tag == 0x28) {
        const std::uint32_t full = it.size == 4 ? it.data : (page << 16 | it.data);
        // A maximum below its minimum names the minimum alone (the layout's rule).
        if (!(tag == 0x28 && haveMinimum && full < minimum))
          pending.push_back(it.size == 4 ? it : Item{it.prefix, page, it.size, false});
        haveMinimum = tag == 0x18 || (tag == 0x08 && haveMinimum);
        if (tag == 0x18) minimum = full;
      }
      if (depth == 0 && (tag == 0x80 || tag == 0x90 || tag == 0xB0)) FUZZ_CHECK(false);
      if ((it.prefix & 0x0C) == 0) {  // a Main item ends the local state
        pending.clear();
        haveMinimum = false;
      }
    }
    FUZZ_CHECK(collections > 0 && depth == 0);
  }
  return 0;
}
