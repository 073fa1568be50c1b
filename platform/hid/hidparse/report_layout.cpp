/*
 * Turns the bytes of a HID report descriptor into a ReportLayout and answers questions about it.
 * ParseReportLayout feeds items one at a time to Builder, where global items update state that
 * persists, local items gather usages, and a main item uses both to add a collection or a field.
 * Each field is placed at the running bit length of its report, so the order of items decides the
 * offsets. Odd input is noted in problems and the walk goes on. Builder::Finish has to run after
 * the last item, since it puts reports and IDs in their final order.
 */
#include "platform/hid/hidparse/report_layout.h"

#include <algorithm>
#include <limits>

namespace corvel::hidparse {
namespace {

constexpr std::uint32_t kMax32 = std::numeric_limits<std::uint32_t>::max();

// A global item's data with its size, since whether a maximum is signed is
// only known at the main item, from the minimum in force there.
struct Raw {
  std::uint32_t data = 0;
  std::uint8_t size = 0;
  std::int64_t Signed() const {
    Item item;
    item.data = data;
    item.size = size;
    return item.SignedData();
  }
};

struct Globals {
  std::uint16_t usagePage = 0;
  Raw logicalMin, logicalMax, physicalMin, physicalMax;
  std::uint32_t unit = 0;
  std::int32_t unitExponent = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint8_t reportId = 0;
};

struct Locals {
  std::vector<UsageSpan> usages;
  bool haveMinimum = false;
  UsageSpan minimum;
};

// The page is bound here, so a Usage Page item that comes later does not alter usages already
// read. With page 0x01 in force, one-byte data 0x30 becomes 0x00010030.
UsageSpan UsageOf(const Item& item, const Globals& g) {
  UsageSpan u;
  u.shortForm = item.size < 4;
  u.first = u.shortForm ? (std::uint32_t{g.usagePage} << 16) | (item.data & 0xFFFF) : item.data;
  u.last = u.first;
  return u;
}

// HID writes the exponent as a 4-bit two's complement nibble; some devices
// give a whole signed byte instead, taken as it is.
std::int32_t UnitExponentOf(const Item& item) {
  // 0x0E is 14 - 16 = -2 and 0x07 stays 7. Any bit above the low four marks the whole-byte form.
  if ((item.data & ~0xFu) == 0)
    return item.data >= 8 ? static_cast<std::int32_t>(item.data) - 16 : item.data;
  return item.SignedData();
}

// The 64-bit sum cannot wrap: AddField passes a product of two 32-bit numbers as b, at most
// (2^32-1)^2, and another 2^32-1 on top gives 2^64-2^32.
std::uint32_t AddSaturating(std::uint32_t a, std::uint64_t b) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} + b, kMax32));
}

ReportKind KindOf(std::uint8_t t) {
  return t == tag::kInput    ? ReportKind::kInput
         : t == tag::kOutput ? ReportKind::kOutput
                             : ReportKind::kFeature;
}

class Builder {
 public:
  explicit Builder(ReportLayout* out) : m_out(out) {}

  void OnItem(const Item& item) {
    switch (item.type) {
      case ItemType::kGlobal:
        OnGlobal(item);
        break;
      case ItemType::kLocal:
        OnLocal(item);
        break;
      case ItemType::kMain:
        OnMain(item);
        m_locals = Locals{};  // local items end with each main item
        break;
      default:
        break;
    }
  }

  // Must be asked before OnItem applies the item. With two collections open an End Collection gets
  // depth 1, the depth its opening item was given; a stray one stays at 0.
  ItemContext Context(const Item& item) const {
    int depth = static_cast<int>(m_open.size());
    if (item.Is(ItemType::kMain, tag::kEndCollection) && depth > 0) --depth;
    return ItemContext{m_globals.usagePage, depth};
  }

  void Finish(const ItemReader& reader) {
    if (reader.Truncated()) {
      m_out->truncated = true;
      m_out->problems.push_back({ProblemCode::kTruncatedItem, reader.Offset()});
    }
    if (!m_open.empty()) {
      m_out->problems.push_back({ProblemCode::kCollectionsLeftOpen, reader.Offset(),
                                 static_cast<std::uint32_t>(m_open.size())});
    }
    // Whether the device is numbered is settled only after the whole walk. The check precedes the
    // sort, so reports are still in order of first appearance and the break leaves one problem,
    // for the earliest.
    for (const Report& r : m_out->reports) {
      if (m_out->numbered && r.id == 0 && !r.fields.empty()) {
        m_out->problems.push_back(
            {ProblemCode::kFieldsBeforeReportId, r.fields.front().itemOffset});
        break;
      }
    }
    std::sort(m_out->reportIds.begin(), m_out->reportIds.end());
    m_out->reportIds.erase(std::unique(m_out->reportIds.begin(), m_out->reportIds.end()),
                           m_out->reportIds.end());
    std::stable_sort(m_out->reports.begin(), m_out->reports.end(),
                     [](const Report& a, const Report& b) {
                       return a.id != b.id ? a.id < b.id : a.kind < b.kind;
                     });
  }

 private:
  void OnGlobal(const Item& item) {
    Globals& g = m_globals;
    switch (item.tag) {
      case tag::kUsagePage:
        g.usagePage = static_cast<std::uint16_t>(item.data);
        break;
      case tag::kLogicalMinimum:
        g.logicalMin = {item.data, item.size};
        break;
      case tag::kLogicalMaximum:
        g.logicalMax = {item.data, item.size};
        break;
      case tag::kPhysicalMinimum:
        g.physicalMin = {item.data, item.size};
        break;
      case tag::kPhysicalMaximum:
        g.physicalMax = {item.data, item.size};
        break;
      case tag::kUnitExponent:
        g.unitExponent = UnitExponentOf(item);
        break;
      case tag::kUnit:
        g.unit = item.data;
        break;
      case tag::kReportSize:
        g.reportSize = item.data;
        break;
      case tag::kReportCount:
        g.reportCount = item.data;
        break;
      case tag::kReportId:
        if (item.data == 0 || item.data > 0xFF) {
          m_out->problems.push_back({ProblemCode::kReportIdOutOfRange, item.offset, item.data});
        }
        // An ID out of range is noted but still used, cut to its low eight bits: 0x101 goes on as
        // ID 1.
        g.reportId = static_cast<std::uint8_t>(item.data);
        m_out->numbered = true;
        // Kept even if no field follows, which gives the ID a row of zeros in ReportTable.
        m_out->reportIds.push_back(g.reportId);
        break;
      case tag::kPush:
        // Saves all the globals, report ID included, so after Pop fields go on in the earlier
        // report. numbered and reportIds live in the layout and are not rolled back.
        m_stack.push_back(g);
        break;
      case tag::kPop:
        if (m_stack.empty()) {
          m_out->problems.push_back({ProblemCode::kPopWithoutPush, item.offset});
        } else {
          g = m_stack.back();
          m_stack.pop_back();
        }
        break;
      default:
        break;
    }
  }

  void OnLocal(const Item& item) {
    Locals& l = m_locals;
    switch (item.tag) {
      case tag::kUsage:
        l.usages.push_back(UsageOf(item, m_globals));
        break;
      case tag::kUsageMinimum:
        if (l.haveMinimum) l.usages.push_back(l.minimum);  // a minimum without its maximum
        l.minimum = UsageOf(item, m_globals);
        l.haveMinimum = true;
        break;
      case tag::kUsageMaximum: {
        // On page 0x09 a minimum of 1 and a maximum of 8 become one span, 0x00090001 to
        // 0x00090008. A maximum with no minimum waiting is listed as a single usage.
        UsageSpan max = UsageOf(item, m_globals);
        if (l.haveMinimum) {
          max.shortForm = max.shortForm || l.minimum.shortForm;
          max.first = l.minimum.first;
          max.last = std::max(max.last, max.first);  // a maximum below its minimum names one usage
          l.haveMinimum = false;
        }
        l.usages.push_back(max);
        break;
      }
      default:
        break;
    }
  }

  void OnMain(const Item& item) {
    Locals& l = m_locals;
    // A minimum still waiting becomes a single usage, before the switch so that collections and
    // fields both see it.
    if (l.haveMinimum) {
      l.usages.push_back(l.minimum);
      l.haveMinimum = false;
    }
    switch (item.tag) {
      case tag::kCollection: {
        Collection c;
        c.kind = static_cast<std::uint8_t>(item.data);
        c.usages = l.usages;
        c.pageAtItem = m_globals.usagePage;
        // Parent and depth are read before this collection joins m_open, and its index is the
        // vector's size before it is appended. Two nested collections get index 0, parent -1,
        // depth 0 and index 1, parent 0, depth 1.
        c.parent = m_open.empty() ? -1 : m_open.back();
        c.depth = static_cast<int>(m_open.size());
        c.itemOffset = item.offset;
        m_open.push_back(static_cast<int>(m_out->collections.size()));
        m_out->collections.push_back(std::move(c));
        break;
      }
      case tag::kEndCollection:
        if (m_open.empty()) {
          m_out->problems.push_back({ProblemCode::kEndCollectionWithoutCollection, item.offset});
        } else {
          m_open.pop_back();
        }
        break;
      case tag::kInput:
      case tag::kOutput:
      case tag::kFeature:
        AddField(item);
        break;
      default:
        break;
    }
  }

  void AddField(const Item& item) {
    const Globals& g = m_globals;
    if (m_open.empty())
      m_out->problems.push_back({ProblemCode::kMainItemOutsideCollection, item.offset});
    Field f;
    f.kind = KindOf(item.tag);
    f.reportId = g.reportId;
    f.bitSize = g.reportSize;
    f.count = g.reportCount;
    f.flags = item.data;
    f.usages = m_locals.usages;
    f.logicalMin = g.logicalMin.Signed();
    // The minimum has to be settled first. One-byte data 0xFF as maximum reads as 255 with a
    // minimum of 0, but as -1 with a minimum of -127. The physical pair is judged by its own
    // minimum.
    f.logicalMax = f.logicalMin < 0 ? g.logicalMax.Signed() : g.logicalMax.data;
    f.physicalMin = g.physicalMin.Signed();
    f.physicalMax = f.physicalMin < 0 ? g.physicalMax.Signed() : g.physicalMax.data;
    f.unit = g.unit;
    f.unitExponent = g.unitExponent;
    f.collection = m_open.empty() ? -1 : m_open.back();
    f.itemOffset = item.offset;
    Report& r = ReportOf(f.reportId, f.kind);
    // The offset is taken before the report grows. Three 1-bit buttons start at 0, five padding
    // bits after them at 3, and the report then has 8 bits. Items of another ID or kind in between
    // do not shift it.
    f.bitOffset = r.bits;
    r.bits = AddSaturating(r.bits, f.TotalBits());
    r.fields.push_back(std::move(f));
  }

  Report& ReportOf(std::uint8_t id, ReportKind kind) {
    for (Report& r : m_out->reports) {
      if (r.id == id && r.kind == kind) return r;
    }
    m_out->reports.push_back(Report{id, kind, 0, {}});
    return m_out->reports.back();
  }

  ReportLayout* m_out;
  Globals m_globals;
  std::vector<Globals> m_stack;
  Locals m_locals;
  std::vector<int> m_open;  // the collections open, innermost last
};

}  // namespace

const char* ReportKindName(ReportKind kind) {
  switch (kind) {
    case ReportKind::kInput:
      return "input";
    case ReportKind::kOutput:
      return "output";
    case ReportKind::kFeature:
      return "feature";
  }
  return "?";
}

std::uint64_t Field::UsageCount() const {
  std::uint64_t n = 0;
  // Widened before the arithmetic: a span from 0 to 0xFFFFFFFF counts 2^32, which 32 bits would
  // wrap to 0. OnLocal keeps last >= first, so a parsed span counts at least 1.
  for (const UsageSpan& u : usages) n += std::uint64_t{u.last} - u.first + 1;
  return n;
}

std::uint32_t Field::UsageAt(std::uint64_t index) const {
  for (const UsageSpan& u : usages) {
    // With spans 0x00090001-0x00090003 and 0x00090010, index 3 passes the first span, becomes 0
    // and gives 0x00090010; index 9 runs off the end and gives the same.
    const std::uint64_t n = std::uint64_t{u.last} - u.first + 1;
    if (index < n) return static_cast<std::uint32_t>(u.first + index);
    index -= n;
  }
  return usages.empty() ? 0 : usages.back().last;
}

const Report* ReportLayout::Find(std::uint8_t id, ReportKind kind) const {
  for (const Report& r : reports) {
    if (r.id == id && r.kind == kind) return &r;
  }
  return nullptr;
}

std::uint32_t ReportLayout::MaxReportBytes(ReportKind kind) const {
  std::uint32_t most = 0;
  for (const Report& r : reports) {
    // A 9-bit report needs 2 data bytes and so counts 3. Empty reports are passed over, or the ID
    // byte alone would make them 1.
    if (r.kind == kind && r.bits != 0) most = std::max(most, r.DataBytes() + 1);
  }
  return most;
}

std::uint16_t ReportLayout::UsagePage() const {
  for (const Collection& c : collections) {
    // When the first usage is absent or 0, the page comes from the Collection item itself: 0xFF00
    // is shifted up to 0xFF000000 so that UsagePageOf can take it out again.
    if (c.depth == 0)
      return UsagePageOf(c.Usage() != 0 ? c.Usage() : std::uint32_t{c.pageAtItem} << 16);
  }
  return 0;
}

std::uint16_t ReportLayout::Usage() const {
  for (const Collection& c : collections) {
    if (c.depth == 0) return UsageIdOf(c.Usage());
  }
  return 0;
}

std::vector<ReportByteCounts> ReportLayout::ReportTable() const {
  std::vector<ReportByteCounts> rows;
  auto rowOf = [&rows](unsigned id) -> ReportByteCounts& {
    for (ReportByteCounts& r : rows) {
      if (r.reportId == id) return r;
    }
    rows.push_back({id, 0, 0, 0});
    return rows.back();
  };
  for (std::uint8_t id : reportIds) rowOf(id);
  for (const Report& r : reports) {
    if (numbered && r.id == 0) continue;  // fields before the first ID belong to no report
    ReportByteCounts& row = rowOf(r.id);
    (r.kind == ReportKind::kInput    ? row.inputBytes
     : r.kind == ReportKind::kOutput ? row.outputBytes
                                     : row.featureBytes) = r.DataBytes();
  }
  // Reached only without Report ID items, since each of those has already made a row.
  if (rows.empty()) rows.push_back({});
  std::sort(rows.begin(), rows.end(), [](const ReportByteCounts& a, const ReportByteCounts& b) {
    return a.reportId < b.reportId;
  });
  return rows;
}

ReportLayout ParseReportLayout(const std::uint8_t* descriptor, std::size_t length) {
  return ParseReportLayout(descriptor, length, nullptr);
}

ReportLayout ParseReportLayout(const std::uint8_t* descriptor, std::size_t length,
                               const std::function<void(const Item&, const ItemContext&)>& onItem) {
  ReportLayout layout;
  Builder builder(&layout);
  ItemReader reader(descriptor, length);
  Item item;
  while (reader.Next(&item)) {
    if (onItem) onItem(item, builder.Context(item));
    builder.OnItem(item);
  }
  builder.Finish(reader);
  return layout;
}

}  // namespace corvel::hidparse
