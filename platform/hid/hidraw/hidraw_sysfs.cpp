/*
 * Answers questions about hidraw devices from the kernel's sysfs files, without opening a device
 * node. A node name is first resolved to its HID device's real directory, and the other lookups
 * start from that path: upwards for USB attributes and location, downwards for the uevent, report
 * descriptor and input version. Text is parsed strictly, and a file that is absent or malformed
 * leads to an empty, zero or otherwise unset result rather than an exception. No state is kept
 * between calls, so each one reads the files afresh.
 */
#include "platform/hid/hidraw/hidraw_sysfs.h"

#include <linux/input.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/hid/hidparse/report_layout.h"

namespace corvel::hid::hidraw {
namespace fs = std::filesystem;
namespace {

// A sysfs attribute's text; sysfs files are small, a bound keeps a fixture honest.
std::string ReadSmallFile(const fs::path& file, std::size_t limit) {
  std::ifstream in(file, std::ios::binary);
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  // gcount is 0 when the file could not be opened, so a missing file and an empty one both give
  // "".
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

std::optional<WORD> ReadHexWord(const fs::path& file) {
  // The limit is far above the five characters expected, so overlong text is still seen as
  // overlong and refused instead of being cut to fit.
  return ParseSysfsHexWord(ReadSmallFile(file, 64));
}

int UpperHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts both cases, since whatever is not a to f falls through to the uppercase test;
// UpperHexDigit alone refuses lowercase.
int LowerHexDigit(char c) {
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return UpperHexDigit(c);
}

// Exactly digits.size() digits of the given case; nullopt otherwise.
template <typename Digit>
std::optional<unsigned long> ParseFixedHex(std::string_view digits, Digit digit) {
  // "0483" gives 0x0483, or 1155. Callers pass at most eight digits, which fit in 32 bits, so the
  // value cannot overflow.
  unsigned long value = 0;
  for (char c : digits) {
    const int d = digit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return value;
}

bool Exists(const fs::path& p) {
  // The error_code overload returns false on failure, so an unreadable path counts as absent and
  // does not throw.
  std::error_code ec;
  return fs::exists(p, ec);
}

// The USB device above the HID device (an interface has no idVendor/
// bcdDevice); on a real system it is two levels up. Empty when none.
fs::path UsbDeviceOf(const std::string& hidDevice) {
  // From ".../1-1/1-1:1.0/<hid device>" the walk tries 1-1:1.0, which lacks these files, then
  // returns 1-1. It ends at the root, which has no relative part.
  for (fs::path dir = fs::path(hidDevice).parent_path(); dir.has_relative_path();
       dir = dir.parent_path()) {
    if (Exists(dir / "idVendor") && Exists(dir / "bcdDevice")) return dir;
  }
  return {};
}

// A USB string attribute: the device's text with the kernel's "\n" after it.
std::string ReadUsbString(const fs::path& file) {
  std::string text = ReadSmallFile(file, 4096);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::string HidDeviceOfNode(const std::string& sysRoot, const std::string& name) {
  std::error_code ec;
  // Symlinks must be resolved here: the callers walk up with parent_path, which on the unresolved
  // link would climb the class directory instead of the device tree.
  fs::path device = fs::canonical(fs::path(sysRoot) / "class" / "hidraw" / name / "device", ec);
  return ec ? std::string() : device.string();
}

std::vector<HidrawNode> ListHidrawNodes(const std::string& sysRoot, const std::string& devRoot) {
  std::vector<HidrawNode> nodes;
  std::error_code ec;
  // A missing class directory sets ec and the loop never starts; an error part way ends it with
  // the nodes found so far.
  for (fs::directory_iterator it(fs::path(sysRoot) / "class" / "hidraw", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::string device = HidDeviceOfNode(sysRoot, name);
    if (device.empty()) continue;
    nodes.push_back({name, devRoot + "/" + name, std::move(device)});
  }
  std::sort(nodes.begin(), nodes.end(), [](const HidrawNode& a, const HidrawNode& b) {
    // Names break ties between nodes of one HID device and compare as text, so "hidraw10" comes
    // before "hidraw2".
    return a.hidDevice != b.hidDevice ? a.hidDevice < b.hidDevice : a.name < b.name;
  });
  return nodes;
}

WORD VersionNumberOf(const std::string& hidDevice) {
  // An empty path must stop here, or the joined paths below would be relative to the working
  // directory.
  if (hidDevice.empty()) return 0;
  if (const fs::path usb = UsbDeviceOf(hidDevice); !usb.empty()) {
    // Once a USB device is found its answer is final: an unparsable bcdDevice gives 0 and the
    // input directories are not tried.
    return ReadHexWord(usb / "bcdDevice").value_or(0);
  }
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(hidDevice) / "input", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (auto v = ReadHexWord(it->path() / "id" / "version")) return *v;
  }
  return 0;
}

std::optional<WORD> ParseSysfsHexWord(std::string_view text) {
  // "0111\n" and "0111" pass and give 0x0111; "0x111" fails because its fifth character is not a
  // line break.
  if (text.size() < 4 || (text.size() > 4 && text.substr(4) != "\n")) return std::nullopt;
  const auto value = ParseFixedHex(text.substr(0, 4), LowerHexDigit);
  if (!value) return std::nullopt;
  return static_cast<WORD>(*value);
}

HidUevent ParseHidUevent(std::string_view text) {
  HidUevent result;
  // Each key is taken once. Later lines with the same key are skipped, as they can be part of the
  // device's own text.
  bool sawId = false, sawName = false, sawUniq = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    // Past the kernel's HID_ID line every HID_ID belongs to the device's text.
    if (line.starts_with("HID_NAME=") || line.starts_with("HID_PHYS=") ||
        line.starts_with("HID_UNIQ="))
      sawId = true;
    if (!sawId && line.starts_with("HID_ID=")) {
      sawId = true;
      // "%04X:%08X:%08X": 4 + 1 + 8 + 1 + 8 characters after the key.
      const std::string_view id = line.substr(7);
      // Bus is at 0 to 3, vendor at 5 to 12 and product at 14 to 21, with colons at 4 and 13.
      // "0003:00000483:00005750" gives bus 3, vendor 0x0483 and product 0x5750.
      if (id.size() == 22 && id[4] == ':' && id[13] == ':') {
        const auto bus = ParseFixedHex(id.substr(0, 4), UpperHexDigit);
        const auto vendor = ParseFixedHex(id.substr(5, 8), UpperHexDigit);
        const auto product = ParseFixedHex(id.substr(14, 8), UpperHexDigit);
        if (bus && vendor && product) {
          result.valid = true;
          result.bus = static_cast<unsigned>(*bus);
          result.vendorId = static_cast<WORD>(*vendor);
          result.productId = static_cast<WORD>(*product);
        }
      }
    } else if (!sawName && line.starts_with("HID_NAME=")) {
      sawName = true;
      const std::size_t start = pos + 9;
      // For "HID_NAME=A\nB\nHID_PHYS=" the name is "A\nB". Moving end to the break before HID_PHYS
      // also keeps line B from being examined as a key.
      const std::size_t phys = text.find("\nHID_PHYS=", pos);
      end = phys == std::string_view::npos ? end : phys;
      result.name = std::string(text.substr(start, end - start));
    } else if (!sawUniq && line.starts_with("HID_UNIQ=")) {
      sawUniq = true;
      // The kernel's last line, MODALIAS, ends the serial number.
      const std::size_t start = pos + 9;
      // Searches from the back because the serial number may itself contain a MODALIAS line. A
      // match before pos cannot end this value, so the line's own end is used.
      const std::size_t modalias = text.rfind("\nMODALIAS=");
      end = modalias == std::string_view::npos || modalias < pos ? end : modalias;
      result.uniq = std::string(text.substr(start, end - start));
    }
    // Steps over the line break, from wherever the name or serial branch moved end.
    pos = end + 1;
  }
  return result;
}

UsbStrings UsbStringsOf(const std::string& hidDevice) {
  UsbStrings strings;
  if (hidDevice.empty()) return strings;
  const fs::path usb = UsbDeviceOf(hidDevice);
  if (usb.empty()) return strings;
  strings.manufacturer = ReadUsbString(usb / "manufacturer");
  strings.product = ReadUsbString(usb / "product");
  strings.serial = ReadUsbString(usb / "serial");
  return strings;
}

DevicePlace PlaceOf(const std::string& hidDevice) {
  DevicePlace place;
  if (hidDevice.empty()) return place;
  const fs::path above = fs::path(hidDevice).parent_path();
  place.location = above.string();
  // The kernel prints it with "%02x\n".
  const std::string number = ReadSmallFile(above / "bInterfaceNumber", 16);
  // "0a\n" gives 10. A missing file reads as "" and leaves -1 in place.
  if (number.size() == 3 && number[2] == '\n') {
    if (const auto value = ParseFixedHex(std::string_view(number).substr(0, 2), LowerHexDigit))
      place.interfaceNumber = static_cast<int>(*value);
  }
  return place;
}

// The outputs are written only on success, so the caller's values survive a false result.
bool TopCollectionOf(const std::string& hidDevice, WORD* usagePage, WORD* usage) {
  if (hidDevice.empty()) return false;
  std::ifstream in(fs::path(hidDevice) / "report_descriptor", std::ios::binary);
  // HID_MAX_DESCRIPTOR_SIZE: the kernel keeps no longer descriptor.
  std::vector<std::uint8_t> bytes(hidparse::kMaxDescriptorBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  const hidparse::ReportLayout layout = hidparse::ParseReportLayout(bytes.data(), bytes.size());
  // Page 0 is "undefined": no top collection was named.
  if (layout.UsagePage() == 0 && layout.Usage() == 0) return false;
  *usagePage = layout.UsagePage();
  *usage = layout.Usage();
  return true;
}

HidUevent ReadHidUevent(const std::string& hidDevice) {
  if (hidDevice.empty()) return HidUevent{};
  return ParseHidUevent(ReadSmallFile(fs::path(hidDevice) / "uevent", 64 * 1024));
}

}  // namespace corvel::hid::hidraw
