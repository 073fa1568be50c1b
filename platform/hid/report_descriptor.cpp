#include "platform/hid/report_descriptor.h"

#include <algorithm>
#include <limits>

namespace corvel::hid {
namespace {

constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::uint8_t kReportIdTagType = 0x84;  // tag 8, type global, size bits cleared

enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };
// Main item tags.
constexpr std::uint8_t kInput = 0x8, kOutput = 0x9, kFeature = 0xB, kCollection = 0xA;
// Global item tags.
constexpr std::uint8_t kUsagePage = 0x0, kReportSize = 0x7, kReportId = 0x8, kReportCount = 0x9,
                       kPush = 0xA, kPop = 0xB;
// Local item tags.
constexpr std::uint8_t kUsage = 0x0;

struct Globals {
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint8_t reportId = 0;
  std::uint32_t usagePage = 0;
};

std::uint32_t AddSaturating(std::uint32_t a, std::uint64_t b) {
  const std::uint64_t sum = std::uint64_t{a} + b;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t MaxBytes(const std::vector<ReportSize>& reports, std::uint32_t ReportSize::*bits) {
  std::uint32_t most = 0;
  for (const ReportSize& r : reports) {
    if (r.*bits != 0)
      most = std::max(most, static_cast<std::uint32_t>((std::uint64_t{r.*bits} + 7) / 8 + 1));
  }
  return most;
}

}  // namespace

bool HasReportIdItem(const std::uint8_t* descriptor, std::size_t length) {
  std::size_t i = 0;
  while (i < length) {
    const std::uint8_t prefix = descriptor[i];
    if (prefix == kLongItemPrefix) {
      if (i + 1 >= length) return false;
      i += 3 + descriptor[i + 1];  // prefix, data size, long tag, data
      continue;
    }
    const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
    if ((prefix & 0xFC) == kReportIdTagType) return true;
    i += 1 + size;
  }
  return false;
}

ReportSizes ParseReportSizes(const std::uint8_t* descriptor, std::size_t length) {
  ReportSizes sizes;
  Globals globals;
  std::vector<Globals> stack;
  std::uint32_t lastUsage = 0;
  bool bCollectionSeen = false;
  auto reportOf = [&sizes](std::uint8_t id) -> ReportSize& {
    for (ReportSize& r : sizes.reports) {
      if (r.reportId == id) return r;
    }
    sizes.reports.push_back(ReportSize{id, 0, 0, 0});
    return sizes.reports.back();
  };

  std::size_t i = 0;
  while (i < length) {
    const std::uint8_t prefix = descriptor[i];
    if (prefix == kLongItemPrefix) {
      if (i + 1 >= length) break;
      i += 3 + descriptor[i + 1];
      continue;
    }
    const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
    if (i + 1 + size > length) break;
    std::uint32_t data = 0;
    for (std::size_t k = 0; k < size; ++k) data |= std::uint32_t{descriptor[i + 1 + k]} << (8 * k);
    const std::uint8_t type = (prefix >> 2) & 0x03;
    const std::uint8_t tag = prefix >> 4;
    i += 1 + size;

    if (type == kGlobal) {
      switch (tag) {
        case kUsagePage:
          globals.usagePage = data;
          break;
        case kReportSize:
          globals.reportSize = data;
          break;
        case kReportCount:
          globals.reportCount = data;
          break;
        case kReportId:
          globals.reportId = static_cast<std::uint8_t>(data);
          sizes.numbered = true;
          reportOf(globals.reportId);
          break;
        case kPush:
          stack.push_back(globals);
          break;
        case kPop:
          if (!stack.empty()) {
            globals = stack.back();
            stack.pop_back();
          }
          break;
        default:
          break;
      }
    } else if (type == kLocal) {
      if (tag == kUsage) lastUsage = data;
    } else if (type == kMain) {
      const std::uint64_t bits = std::uint64_t{globals.reportSize} * globals.reportCount;
      if (tag == kInput) {
        ReportSize& r = reportOf(globals.reportId);
        r.inputBits = AddSaturating(r.inputBits, bits);
      } else if (tag == kOutput) {
        ReportSize& r = reportOf(globals.reportId);
        r.outputBits = AddSaturating(r.outputBits, bits);
      } else if (tag == kFeature) {
        ReportSize& r = reportOf(globals.reportId);
        r.featureBits = AddSaturating(r.featureBits, bits);
      } else if (tag == kCollection && !bCollectionSeen) {
        bCollectionSeen = true;
        // A 4-byte usage carries its own page in the high half.
        sizes.usagePage =
            static_cast<std::uint16_t>(lastUsage > 0xFFFF ? lastUsage >> 16 : globals.usagePage);
        sizes.usage = static_cast<std::uint16_t>(lastUsage & 0xFFFF);
      }
      lastUsage = 0;  // local items end with each main item
    }
  }
  return sizes;
}

std::uint32_t ReportSizes::MaxInputBytes() const {
  return MaxBytes(reports, &ReportSize::inputBits);
}
std::uint32_t ReportSizes::MaxOutputBytes() const {
  return MaxBytes(reports, &ReportSize::outputBits);
}
std::uint32_t ReportSizes::MaxFeatureBytes() const {
  return MaxBytes(reports, &ReportSize::featureBits);
}

std::vector<std::uint8_t> MakeVendorReportDescriptor(bool numbered, std::uint8_t reportId,
                                                     std::uint32_t inputDataBytes,
                                                     std::uint32_t outputDataBytes) {
  std::vector<std::uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
  if (numbered) d.insert(d.end(), {0x85, reportId});
  d.insert(d.end(), {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08});
  auto main = [&d](std::uint32_t count, std::uint8_t mainPrefix) {
    if (count == 0) return;
    count = std::min<std::uint32_t>(count, 0xFFFF);
    d.insert(d.end(), {0x96, static_cast<std::uint8_t>(count & 0xFF),
                       static_cast<std::uint8_t>(count >> 8), 0x09, 0x01, mainPrefix, 0x02});
  };
  main(inputDataBytes, 0x81);
  main(outputDataBytes, 0x91);
  d.push_back(0xC0);
  return d;
}

}  // namespace corvel::hid
