#include "platform/hid/hidraw/seat_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/hid/hidparse/report_layout.h"
#include "platform/hid/hidraw/vendor_page.h"

namespace corvel::hid::hidraw {
namespace {

bool IsDesktopPage(std::uint16_t page) {
  return page == 0x01 || page == 0x07 || page == 0x0C || page == 0x0D;
}

bool SpansDesktop(const std::vector<hidparse::UsageSpan>& spans) {
  for (const hidparse::UsageSpan& s : spans) {
    // A range runs within one page; both ends are looked at all the same.
    if (IsDesktopPage(hidparse::UsagePageOf(s.first)) ||
        IsDesktopPage(hidparse::UsagePageOf(s.last)))
      return true;
  }
  return false;
}

// A whole small sysfs file, without following a link at its name; false
// when it cannot be read or is longer than max.
bool ReadSysfsFile(const std::string& path, std::size_t max, std::string* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  out->assign(max + 1, '\0');
  std::size_t length = 0;
  for (ssize_t n;
       length < out->size() && (n = ::read(fd, out->data() + length, out->size() - length)) != 0;) {
    if (n < 0) {
      ::close(fd);
      return false;
    }
    length += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out->resize(length);
  return length <= max;
}

bool ReadDescriptor(const std::string& hidDevice, std::string* bytes) {
  return ReadSysfsFile(hidDevice + "/report_descriptor", hidparse::kMaxDescriptorBytes, bytes) &&
         !bytes->empty();
}

bool DescriptorDeclares(const std::string& bytes) {
  return DeclaresDesktopUsage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string Attribute(const std::string& dir, const char* name) {
  std::string text;
  return ReadSysfsFile(dir + "/" + name, 64, &text) ? text : std::string();
}

// The kernel names a HID device "BBBB:VVVV:PPPP.NNNN".
bool IsHidDeviceName(const std::string& name) {
  if (name.size() != 19 || name[4] != ':' || name[9] != ':' || name[14] != '.') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i == 4 || i == 9 || i == 14) continue;
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return names;
  while (const dirent* e = ::readdir(d.get())) {
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  }
  return names;
}

std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }

// A HID interface of the same USB device declares a desktop usage, or
// cannot be read.
bool SiblingDeclares(const std::string& usbInterface) {
  const std::string usbDevice = Parent(usbInterface);
  const std::string own = usbInterface.substr(usbInterface.rfind('/') + 1);
  const std::string prefix = usbDevice.substr(usbDevice.rfind('/') + 1) + ":";
  for (const std::string& name : Entries(usbDevice)) {
    if (name == own || name.rfind(prefix, 0) != 0) continue;  // not an interface
    const std::string sibling = usbDevice + "/" + name;
    if (Attribute(sibling, "bInterfaceClass") != "03\n") continue;  // not HID
    const std::string protocol = Attribute(sibling, "bInterfaceProtocol");
    if (Attribute(sibling, "bInterfaceSubClass") == "01\n" &&
        (protocol == "01\n" || protocol == "02\n"))
      return true;  // a boot keyboard or mouse
    bool sawHid = false;
    for (const std::string& child : Entries(sibling)) {
      if (!IsHidDeviceName(child)) continue;
      sawHid = true;
      std::string bytes;
      if (!ReadDescriptor(sibling + "/" + child, &bytes) || DescriptorDeclares(bytes)) return true;
    }
    if (!sawHid) return true;  // not probed yet, or bound elsewhere: unknown
  }
  return false;
}

}  // namespace

bool DeclaresDesktopUsage(const std::uint8_t* descriptor, std::size_t length) {
  const hidparse::ReportLayout layout = hidparse::ParseReportLayout(descriptor, length);
  if (layout.truncated || !layout.problems.empty()) return true;
  for (const hidparse::Collection& c : layout.collections) {
    if (SpansDesktop(c.usages)) return true;
    // A short usage may be read on the page in force at the Collection item.
    for (const hidparse::UsageSpan& s : c.usages)
      if (s.shortForm && IsDesktopPage(c.pageAtItem)) return true;
  }
  for (const hidparse::Report& r : layout.reports)
    for (const hidparse::Field& f : r.fields)
      if (SpansDesktop(f.usages)) return true;
  return false;
}

bool SeatMayOpen(const std::string& nodeSysPath) {
  char* resolved = ::realpath((nodeSysPath + "/device").c_str(), nullptr);
  if (resolved == nullptr) return false;
  const std::string hidDevice = resolved;
  ::free(resolved);
  std::string bytes;
  if (!ReadDescriptor(hidDevice, &bytes)) return false;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (!IsVendorDefinedOnly(data, bytes.size()) || DeclaresDesktopUsage(data, bytes.size()))
    return false;
  const std::string name = hidDevice.substr(hidDevice.rfind('/') + 1);
  if (!IsHidDeviceName(name)) return false;
  if (name.rfind("0003:", 0) != 0) return true;  // not USB: one HID device
  const std::string usbInterface = Parent(hidDevice);
  if (Attribute(usbInterface, "bInterfaceClass") != "03\n") return false;
  return !SiblingDeclares(usbInterface);
}

}  // namespace corvel::hid::hidraw
