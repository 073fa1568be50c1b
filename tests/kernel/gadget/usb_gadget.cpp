/*
 * Builds a HID gadget as a tree of configfs directories and attribute files, then binds it to a
 * device controller; removal undoes that tree in reverse. The two wait functions poll sysfs for
 * what the host side made of it, matching nodes by the controller's number. Nothing is kept in
 * memory between calls: the gadget's name and the controller's name are all that link creation,
 * waiting and removal. Hex helpers convert reports and descriptors to and from text.
 */
#include "tests/kernel/gadget/usb_gadget.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace kgadget {
namespace {

const fs::path kGadgetRoot = "/sys/kernel/config/usb_gadget";

void WriteFile(const fs::path& path, const std::string& value) {
  std::ofstream f(path, std::ios::binary);
  f << value;
  // The stream buffers the value, so a refusal by the kernel may show only when close flushes it:
  // test the stream after this, not before.
  f.close();
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

// A file that is missing or unreadable gives an empty string, not an error.
std::string ReadLine(const fs::path& path) {
  std::ifstream f(path);
  std::string line;
  std::getline(f, line);
  return line;
}

std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04x", v);
  return buf;
}

// configfs/hid.0/dev holds "major:minor"; devtmpfs names the node.
std::string HidgNode(const fs::path& function) {
  // For example, "236:0" leads to /sys/dev/char/236:0/uevent, where "DEVNAME=hidg0" gives
  // "/dev/hidg0".
  const std::string devno = ReadLine(function / "dev");
  std::ifstream uevent("/sys/dev/char/" + devno + "/uevent");
  for (std::string line; std::getline(uevent, line);)
    if (line.rfind("DEVNAME=", 0) == 0) return "/dev/" + line.substr(8);
  throw std::runtime_error("no device node for hidg " + devno);
}

}  // namespace

std::string CreateGadget(const GadgetSpec& gadget, const std::string& udc) {
  const fs::path g = kGadgetRoot / gadget.name;
  // A directory that already exists is no error here, so leftovers of an earlier attempt are
  // reused.
  fs::create_directory(g);
  WriteFile(g / "idVendor", Hex4(gadget.vid));
  WriteFile(g / "idProduct", Hex4(gadget.pid));
  WriteFile(g / "bcdDevice", Hex4(gadget.bcd));
  WriteFile(g / "bcdUSB", "0x0200");
  fs::create_directories(g / "strings/0x409");
  WriteFile(g / "strings/0x409/manufacturer", gadget.manufacturer);
  WriteFile(g / "strings/0x409/product", gadget.product.empty() ? gadget.name : gadget.product);
  WriteFile(g / "strings/0x409/serialnumber", gadget.name);
  const fs::path c = g / "configs/c.1";
  fs::create_directories(c / "strings/0x409");
  WriteFile(c / "strings/0x409/configuration", "hid");
  // The gadget's own report fields become hid.0, with subclass and protocol 0; moreInterfaces
  // follow from hid.1 on.
  std::vector<HidInterfaceSpec> interfaces{{gadget.reportLength, gadget.reportDescriptor, 0, 0}};
  interfaces.insert(interfaces.end(), gadget.moreInterfaces.begin(), gadget.moreInterfaces.end());
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    const std::string hid = "hid." + std::to_string(i);
    const fs::path f = g / "functions" / hid;
    fs::create_directories(f);
    WriteFile(f / "protocol", std::to_string(interfaces[i].protocol));
    WriteFile(f / "subclass", std::to_string(interfaces[i].subclass));
    WriteFile(f / "report_length", std::to_string(interfaces[i].reportLength));
    // The descriptor goes in as raw bytes, zeros included, not as hex text.
    WriteFile(f / "report_desc", std::string(interfaces[i].reportDescriptor.begin(),
                                             interfaces[i].reportDescriptor.end()));
    // Linking puts the function into the configuration. It comes after the attributes because the
    // kernel refuses to change them once the function is linked.
    if (!fs::exists(c / hid)) fs::create_directory_symlink(f, c / hid);
  }
  // Binding comes last, since the host enumerates whatever is configured at this moment. The node
  // is looked up only afterwards.
  WriteFile(g / "UDC", udc);
  return HidgNode(g / "functions/hid.0");
}

void RemoveGadget(const std::string& name) {
  const fs::path g = kGadgetRoot / name;
  if (!fs::exists(g)) return;
  // The newline matters: an empty value would cause no write at all, and the gadget would stay
  // bound.
  if (!ReadLine(g / "UDC").empty()) WriteFile(g / "UDC", "\n");
  // Errors of the single removals are dropped, so a half-built gadget can be cleared too; the
  // final exists check decides whether it worked.
  std::error_code ec;
  // configfs wants its directories removed one by one, leaves first.
  for (int i = 0; fs::exists(g / ("functions/hid." + std::to_string(i))); ++i)
    fs::remove(g / ("configs/c.1/hid." + std::to_string(i)), ec);
  for (const char* p : {"configs/c.1/strings/0x409", "configs/c.1"}) fs::remove(g / p, ec);
  // Functions go after their links, and the loop above needs these directories to know where to
  // stop.
  for (int i = 0; fs::exists(g / ("functions/hid." + std::to_string(i))); ++i)
    fs::remove(g / ("functions/hid." + std::to_string(i)), ec);
  for (const char* p : {"strings/0x409", ""}) fs::remove(g / p, ec);
  if (fs::exists(g)) throw std::runtime_error("cannot remove gadget " + g.string());
}

std::string WaitHidraw(const std::string& udc, std::chrono::milliseconds timeout) {
  // dummy_udc.N pairs with the host controller dummy_hcd.N.
  const std::string hcd = "/dummy_hcd." + udc.substr(udc.rfind('.') + 1) + "/";
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The scan runs at least once, even with a zero timeout. The slashes around hcd keep dummy_hcd.1
  // from matching dummy_hcd.10.
  do {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/sys/class/hidraw", ec)) {
      const std::string real = fs::canonical(e.path(), ec).string();
      const std::string node = "/dev/" + e.path().filename().string();
      // The sysfs entry can precede its /dev node, so both must be there.
      if (real.find(hcd) != std::string::npos && access(node.c_str(), F_OK) == 0) return node;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  throw std::runtime_error("no hidraw node appeared for " + udc);
}

std::vector<std::string> WaitHidraws(const std::string& udc, std::size_t count,
                                     std::chrono::milliseconds timeout) {
  const std::string hcd = "/dummy_hcd." + udc.substr(udc.rfind('.') + 1) + "/";
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::error_code ec;
    // Rebuilt on each pass, so nodes that have vanished are not counted.
    std::vector<std::pair<std::string, std::string>> found;  // sysfs path, name
    for (const auto& e : fs::directory_iterator("/sys/class/hidraw", ec)) {
      const std::string real = fs::canonical(e.path(), ec).string();
      const std::string name = e.path().filename().string();
      if (real.find(hcd) != std::string::npos && access(("/dev/" + name).c_str(), F_OK) == 0)
        found.emplace_back(real, name);
    }
    // With more nodes than count, all of them are returned.
    if (found.size() >= count) {
      // The interface ("1-1:1.N") orders the sysfs paths.
      std::sort(found.begin(), found.end());
      std::vector<std::string> names;
      for (const auto& f : found) names.push_back(f.second);
      return names;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  throw std::runtime_error("fewer hidraw nodes than interfaces for " + udc);
}

std::vector<uint8_t> ParseHex(const std::string& text) {
  std::vector<uint8_t> out;
  std::string digits;
  for (char ch : text)
    if (std::isxdigit(static_cast<unsigned char>(ch)))
      digits += ch;
    else if (ch != ' ' && ch != ':' && ch != ',')
      throw std::runtime_error("bad hex: " + text);
  // Separators are already gone, so digits pair up across them: "1 2" is the byte 0x12. Empty text
  // gives no bytes.
  if (digits.size() % 2) throw std::runtime_error("odd hex digit count: " + text);
  for (size_t i = 0; i < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const uint8_t* bytes, size_t count) {
  std::string out;
  // Two digits and the terminator fit; 0x02, 0xa1 becomes "02a1", which ParseHex reads back.
  char buf[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
    out += buf;
  }
  return out;
}

}  // namespace kgadget
