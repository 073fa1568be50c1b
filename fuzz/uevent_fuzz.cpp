// The kernel's uevent and sysfs number text against regular-expression
// models: the identity comes from the first HID_ID line in the exact form
// "%04X:%08X:%08X", only before the device's text begins, and from nothing
// else; sysfs words are "%04x\n".
#include <regex>
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/hid/hidraw/hidraw_sysfs.h"

using corvel::hid::hidraw::HidUevent;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const HidUevent u = corvel::hid::hidraw::ParseHidUevent(text);

  // The model: the first line that starts with HID_ID=, whole, if it comes
  // before every line that starts one of the device's text keys.
  std::size_t pos = 0;
  std::string idLine;
  bool found = false;
  while (pos <= text.size() && !found) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    if (line.rfind("HID_NAME=", 0) == 0 || line.rfind("HID_PHYS=", 0) == 0 ||
        line.rfind("HID_UNIQ=", 0) == 0)
      break;
    if (line.rfind("HID_ID=", 0) == 0) {
      idLine = line;
      found = true;
    }
    pos = end + 1;
  }
  static const std::regex kId("HID_ID=([0-9A-F]{4}):([0-9A-F]{8}):([0-9A-F]{8})");
  std::smatch m;
  const bool valid = found && std::regex_match(idLine, m, kId);
  FUZZ_CHECK(u.valid == valid);
  if (valid) {
    FUZZ_CHECK(u.bus == std::stoul(m[1].str(), nullptr, 16));
    FUZZ_CHECK(u.vendorId == (std::stoul(m[2].str(), nullptr, 16) & 0xFFFF));
    FUZZ_CHECK(u.productId == (std::stoul(m[3].str(), nullptr, 16) & 0xFFFF));
  } else {
    FUZZ_CHECK(u.bus == 0 && u.vendorId == 0 && u.productId == 0);
  }
  // The name is a piece of the text that followed "HID_NAME=".
  // The name and the serial number are pieces of the text after their keys.
  if (!u.name.empty()) FUZZ_CHECK(text.find("HID_NAME=" + u.name) != std::string::npos);
  if (!u.uniq.empty()) FUZZ_CHECK(text.find("HID_UNIQ=" + u.uniq) != std::string::npos);

  static const std::regex kWord("([0-9a-fA-F]{4})\n?");
  const auto word = corvel::hid::hidraw::ParseSysfsHexWord(text);
  const bool wordValid = std::regex_match(text, m, kWord);
  FUZZ_CHECK(word.has_value() == wordValid);
  if (wordValid) FUZZ_CHECK(*word == std::stoul(m[1].str(), nullptr, 16));
  return 0;
}
