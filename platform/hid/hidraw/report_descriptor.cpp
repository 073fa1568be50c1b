#include "platform/hid/hidraw/report_descriptor.h"

namespace corvel::hid::hidraw {
namespace {

constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::uint8_t kReportIdTagType = 0x84;  // tag 8, type global, size bits cleared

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

}  // namespace corvel::hid::hidraw
