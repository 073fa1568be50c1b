#include "platform/hid/hidraw/hidraw_sysfs.h"

#include <linux/input.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/hid/hidraw/report_descriptor.h"

namespace corvel::hid::hidraw {
namespace fs = std::filesystem;
namespace {

// A sysfs attribute holding a 16-bit hexadecimal value ("0200\n").
std::optional<WORD> ReadHexWord(const fs::path& file) {
  std::ifstream in(file);
  unsigned long value = 0;
  if (!(in >> std::hex >> value) || value > 0xFFFF) return std::nullopt;
  return static_cast<WORD>(value);
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The USB device above the HID device (an interface has no idVendor/
// bcdDevice); on a real system it is two levels up. Empty when none.
fs::path UsbDeviceOf(const std::string& hidDevice) {
  for (fs::path dir = fs::path(hidDevice).parent_path(); dir.has_relative_path();
       dir = dir.parent_path()) {
    if (Exists(dir / "idVendor") && Exists(dir / "bcdDevice")) return dir;
  }
  return {};
}

std::string ReadLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::string HidDeviceOfNode(const std::string& sysRoot, const std::string& name) {
  std::error_code ec;
  fs::path device = fs::canonical(fs::path(sysRoot) / "class" / "hidraw" / name / "device", ec);
  return ec ? std::string() : device.string();
}

std::vector<HidrawNode> ListHidrawNodes(const std::string& sysRoot, const std::string& devRoot) {
  std::vector<HidrawNode> nodes;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(sysRoot) / "class" / "hidraw", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::string device = HidDeviceOfNode(sysRoot, name);
    if (device.empty()) continue;
    nodes.push_back({name, devRoot + "/" + name, std::move(device)});
  }
  std::sort(nodes.begin(), nodes.end(), [](const HidrawNode& a, const HidrawNode& b) {
    return a.hidDevice != b.hidDevice ? a.hidDevice < b.hidDevice : a.name < b.name;
  });
  return nodes;
}

WORD VersionNumberOf(const std::string& hidDevice) {
  if (hidDevice.empty()) return 0;
  if (const fs::path usb = UsbDeviceOf(hidDevice); !usb.empty()) {
    return ReadHexWord(usb / "bcdDevice").value_or(0);
  }
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(hidDevice) / "input", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (auto v = ReadHexWord(it->path() / "id" / "version")) return *v;
  }
  return 0;
}

HidUevent ReadHidUevent(const std::string& hidDevice) {
  HidUevent result;
  if (hidDevice.empty()) return result;
  std::ifstream in(fs::path(hidDevice) / "uevent");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("HID_ID=")) {
      unsigned bus = 0;
      unsigned long vendor = 0, product = 0;
      char end = 0;
      // The kernel prints the 32-bit fields; the ioctl hands over their low
      // 16 bits, and so does this.
      if (std::sscanf(line.c_str() + 7, "%x:%lx:%lx%c", &bus, &vendor, &product, &end) == 3) {
        result.valid = true;
        result.bus = bus;
        result.vendorId = static_cast<WORD>(vendor);
        result.productId = static_cast<WORD>(product);
      }
    } else if (line.starts_with("HID_NAME=")) {
      result.name = line.substr(9);
    } else if (line.starts_with("HID_UNIQ=")) {
      result.uniq = line.substr(9);
    }
  }
  return result;
}

UsbStrings UsbStringsOf(const std::string& hidDevice) {
  UsbStrings strings;
  if (hidDevice.empty()) return strings;
  const fs::path usb = UsbDeviceOf(hidDevice);
  if (usb.empty()) return strings;
  strings.manufacturer = ReadLine(usb / "manufacturer");
  strings.product = ReadLine(usb / "product");
  strings.serial = ReadLine(usb / "serial");
  return strings;
}

bool TopCollectionOf(const std::string& hidDevice, WORD* usagePage, WORD* usage) {
  if (hidDevice.empty()) return false;
  std::ifstream in(fs::path(hidDevice) / "report_descriptor", std::ios::binary);
  // HID_MAX_DESCRIPTOR_SIZE: the kernel keeps no longer descriptor.
  std::vector<std::uint8_t> bytes(4096);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  std::uint16_t page = 0, use = 0;
  if (!TopCollectionUsage(bytes.data(), bytes.size(), &page, &use)) return false;
  *usagePage = page;
  *usage = use;
  return true;
}

std::string BusName(unsigned bus) {
  switch (bus) {
    case BUS_USB:
      return "USB";
    case BUS_BLUETOOTH:
      return "Bluetooth";
    case BUS_VIRTUAL:
      return "virtual";
    case BUS_I2C:
      return "I2C";
    case BUS_SPI:
      return "SPI";
    case BUS_HOST:
      return "host";
    case BUS_PCI:
      return "PCI";
    case BUS_RS232:
      return "serial";
    case BUS_INTEL_ISHTP:
      return "ISH";
    case BUS_AMD_SFH:
      return "SFH";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "bus 0x%02x", bus);
      return text;
    }
  }
}

}  // namespace corvel::hid::hidraw
