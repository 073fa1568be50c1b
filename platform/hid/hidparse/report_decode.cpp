/*
 * Turns report bytes into field values by the layout, and unit codes into text. DecodeReport picks
 * the layout's report by ID and kind and hands each field to DecodeField, which reads elements
 * with ReadBits, gives them a sign in ValueOf and scales them in PhysicalOf where a physical
 * meaning is declared. Bit offsets count from after the ID byte throughout. The results point into
 * the layout rather than copying its fields. UnitName works on its own, from the unit value alone.
 */
#include "platform/hid/hidparse/report_decode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace corvel::hidparse {
namespace {

constexpr std::uint32_t kMaxValueBits = 32;

// Bits [bit, bit + size) of data, little-endian; the caller keeps them inside.
std::uint64_t ReadBits(const std::uint8_t* data, std::uint64_t bit, std::uint32_t size) {
  std::uint64_t value = 0;
  for (std::uint32_t k = 0; k < size;) {
    const std::uint64_t at = bit + k;
    const unsigned shift = at % 8;
    // Takes what is left of the current byte, at most 8 bits. Ten bits from bit 6 come as 2 bits
    // of byte 0, then 8 of byte 1 placed above them.
    const std::uint32_t take = std::min<std::uint32_t>(8 - shift, size - k);
    const std::uint64_t part = (data[at / 8] >> shift) & ((1u << take) - 1);
    value |= part << k;
    k += take;
  }
  return value;
}

std::int64_t ValueOf(const Field& f, std::uint64_t raw) {
  // A set top bit means subtracting 2^bitSize: 0xFF in 8 bits is 255 - 256 = -1. DecodeField sends
  // only sizes up to 32 here, so the shift stays in range.
  if (f.IsSigned() && f.bitSize > 0 && (raw >> (f.bitSize - 1)) & 1) {
    return static_cast<std::int64_t>(raw) - (std::int64_t{1} << f.bitSize);
  }
  return static_cast<std::int64_t>(raw);
}

// 10^e without the maths library, which every command would load for this
// alone: exact powers up to 10^22, correctly rounded quotients below, and
// the decimal reader's rounding beyond.
double PowerOfTen(std::int32_t e) {
  static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::int32_t kLast = static_cast<std::int32_t>(std::size(kExact)) - 1;
  if (e >= 0 && e <= kLast) return kExact[e];
  if (e < 0 && e >= -kLast) return 1.0 / kExact[-e];
  char text[16];
  std::snprintf(text, sizeof text, "1e%d", static_cast<int>(e));
  return std::strtod(text, nullptr);
}

double PhysicalOf(const Field& f, std::int64_t v) {
  // Out of the logical range with a null state: no value at all (a hat switch let go).
  if (f.HasNullState() && (v < f.logicalMin || v > f.logicalMax)) return std::nan("");
  double p = static_cast<double>(v);
  // Physical bounds of 0 and 0 mean the logical value stands for itself, and equal logical bounds
  // would divide by zero. With logical 0 to 255 and physical 0 to 100, 51 becomes 20, and an
  // exponent of -1 makes that 2.
  if ((f.physicalMin != 0 || f.physicalMax != 0) && f.logicalMax != f.logicalMin) {
    p = static_cast<double>(f.physicalMin) +
        static_cast<double>(v - f.logicalMin) * static_cast<double>(f.physicalMax - f.physicalMin) /
            static_cast<double>(f.logicalMax - f.logicalMin);
  }
  return p * PowerOfTen(f.unitExponent);
}

void AddBytes(DecodedField* d, const std::uint8_t* data, std::uint64_t firstBit,
              std::uint64_t bits) {
  // Rounds outward to whole bytes: 40 bits from bit 12 take in bytes 1 to 6, neighbouring bits
  // included.
  const std::uint64_t from = firstBit / 8, to = (firstBit + bits + 7) / 8;
  d->bytes.assign(data + from, data + to);
}

void DecodeField(const Field& f, const std::uint8_t* data, std::size_t dataBytes,
                 std::vector<DecodedField>* out) {
  const std::uint64_t haveBits = std::uint64_t{dataBytes} * 8;
  // Also protects the lines below: the subtraction can't wrap and the division can't be by zero.
  if (f.bitSize == 0 || f.bitOffset >= haveBits) return;
  // Only the elements the given bytes hold whole.
  const std::uint64_t elements =
      std::min<std::uint64_t>(f.count, (haveBits - f.bitOffset) / f.bitSize);
  if (elements == 0) return;
  const bool physical = f.HasPhysical() || f.unit != 0;
  // The returned pointer goes into out and holds only until the next push_back, so an entry must
  // be finished before another is started.
  auto start = [&](std::uint64_t index, std::uint32_t usage) {
    DecodedField d;
    d.field = &f;
    d.usage = usage;
    d.bitOffset = static_cast<std::uint32_t>(f.bitOffset + index * f.bitSize);
    d.bitSize = f.bitSize;
    out->push_back(std::move(d));
    return &out->back();
  };
  if (f.bitSize > kMaxValueBits) {
    AddBytes(start(0, f.UsageAt(0)), data, f.bitOffset, elements * f.bitSize);
    return;
  }
  // An array element is an index into the usages, counted from the logical minimum: with a minimum
  // of 1, the value 3 selects the usage at index 2. Values that select nothing still stay in
  // values.
  if (!f.IsVariable()) {
    DecodedField* d = start(0, f.UsageAt(0));
    for (std::uint64_t i = 0; i < elements; ++i) {
      const std::int64_t v = ValueOf(f, ReadBits(data, f.bitOffset + i * f.bitSize, f.bitSize));
      d->values.push_back(v);
      if (f.IsConstant() || v < f.logicalMin || (f.logicalMax >= f.logicalMin && v > f.logicalMax))
        continue;
      const std::uint64_t index = static_cast<std::uint64_t>(v - f.logicalMin);
      if (index >= f.UsageCount()) continue;
      const std::uint32_t usage = f.UsageAt(index);
      if (UsageIdOf(usage) != 0) d->usagesOn.push_back(usage);
    }
    return;
  }
  DecodedField* d = nullptr;
  std::uint64_t runStart = 0;
  for (std::uint64_t i = 0; i < elements; ++i) {
    const std::uint32_t usage = f.UsageAt(i);
    // Neighbours with equal usages share an entry: usages A, B, B give two. The finished run gets
    // its bytes before start() can move it in memory.
    if (d == nullptr || usage != d->usage) {
      if (d != nullptr && f.bitSize == 8 && d->values.size() > 1)
        AddBytes(d, data, d->bitOffset, (i - runStart) * 8);
      d = start(i, usage);
      runStart = i;
    }
    const std::int64_t v = ValueOf(f, ReadBits(data, f.bitOffset + i * f.bitSize, f.bitSize));
    d->values.push_back(v);
    if (physical) d->physical.push_back(PhysicalOf(f, v));
  }
  // No change of usage follows the last run, so it is closed here. At least one element exists by
  // now, so d is set.
  if (f.bitSize == 8 && d->values.size() > 1)
    AddBytes(d, data, d->bitOffset, (elements - runStart) * 8);
}

struct UnitPart {
  const char* names[4];  // SI linear, SI rotation, English linear, English rotation
};
// Rows follow the unit's nibbles upward from the second: length, mass, time, temperature, current,
// luminous intensity.
constexpr UnitPart kUnitParts[] = {
    {{"cm", "rad", "in", "deg"}}, {{"g", "g", "slug", "slug"}}, {{"s", "s", "s", "s"}},
    {{"K", "K", "F", "F"}},       {{"A", "A", "A", "A"}},       {{"cd", "cd", "cd", "cd"}},
};

std::string Power(const char* name, int exponent) {
  return exponent == 1 ? name : std::string(name) + "^" + std::to_string(exponent);
}

}  // namespace

DecodedReport DecodeReport(const ReportLayout& layout, ReportKind kind, const std::uint8_t* report,
                           std::size_t length) {
  DecodedReport out;
  out.kind = kind;
  if (length == 0) return out;
  out.reportId = report[0];
  out.dataBytes = length - 1;
  // These early returns leave report null, with the ID and data size still filled in.
  if (!layout.numbered && report[0] != 0) return out;
  out.report = layout.Find(report[0], kind);
  if (out.report == nullptr) return out;
  for (const Field& f : out.report->fields) DecodeField(f, report + 1, out.dataBytes, &out.fields);
  return out;
}

std::string UnitName(std::uint32_t unit) {
  const unsigned system = unit & 0xF;
  if (system == 0 || system > 4) return "";
  std::string up, down;
  for (unsigned k = 0; k < std::size(kUnitParts); ++k) {
    const unsigned nibble = (unit >> (4 * (k + 1))) & 0xF;
    // Exponents are four-bit two's complement, so 0xF is -1. Unit 0xF011 is system 1, cm to the 1
    // and s to the -1, giving "cm/s".
    const int exponent = nibble >= 8 ? static_cast<int>(nibble) - 16 : static_cast<int>(nibble);
    if (exponent == 0) continue;
    std::string& side = exponent > 0 ? up : down;
    if (!side.empty()) side += "*";
    side += Power(kUnitParts[k].names[system - 1], std::abs(exponent));
  }
  if (down.empty()) return up;
  // With no positive exponent the numerator is 1, as in "1/s".
  return (up.empty() ? "1" : up) + "/" + down;
}

}  // namespace corvel::hidparse
