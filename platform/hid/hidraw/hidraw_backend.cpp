// The hidraw backend's list of interfaces and its device namespace.
#include "platform/hid/hidraw/hidraw_backend.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/hid/hidraw/hidraw_file.h"
#include "platform/hid/hidraw/hidraw_roots.h"
#include "platform/hid/hidraw/hidraw_sysfs.h"
#include "platform/win32/cstring.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/win32_error.h"

namespace corvel::hid {
namespace hidraw {
namespace {

// Guards g_roots. SetRoots may run on one thread while another lists or opens interfaces, so both
// sides go through this lock.
std::mutex g_rootsMutex;
Roots g_roots;

// Returns a copy, so a caller works on one consistent set of roots for its whole run and does its
// file system work without holding the lock.
Roots CurrentRoots() {
  std::lock_guard lock(g_rootsMutex);
  return g_roots;
}

// The node's report descriptor: numbered or not, and the report lengths.
int ReadDescriptor(int fd, std::vector<std::uint8_t>* descriptor) {
  int size = 0;
  if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0) return errno;
  // The kernel reads desc.size to know how many bytes to hand out, so it must be set before the
  // second ioctl. The clamp below keeps the copy within the fixed array.
  hidraw_report_descriptor desc{};
  desc.size = static_cast<__u32>(size);
  if (::ioctl(fd, HIDIOCGRDESC, &desc) < 0) return errno;
  descriptor->assign(desc.value, desc.value + std::min<std::size_t>(desc.size, sizeof desc.value));
  return 0;
}

// The descriptor is read before the file object exists, so until make_shared takes fd over, each
// failure path has to close it here.
std::shared_ptr<win32::FileObject> Open(const win32::OpenRequest& request) {
  const Roots roots = CurrentRoots();
  const std::string path = CString(std::u16string(request.path)).ToUtf8();
  int flags = O_RDONLY;  // also for access 0: hidraw has no open without read or write
  if ((request.access & GENERIC_READ) && (request.access & GENERIC_WRITE)) {
    flags = O_RDWR;
  } else if (request.access & GENERIC_WRITE) {
    flags = O_WRONLY;
  }
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    win32::SetLastErrorFromErrno(errno);
    return nullptr;
  }
  std::vector<std::uint8_t> descriptor;
  // The error travels by value in err because close() may overwrite errno before it is translated.
  if (const int err = ReadDescriptor(fd, &descriptor); err != 0) {
    ::close(fd);
    win32::SetLastErrorFromErrno(err);
    return nullptr;
  }
  // "/dev/hidraw3" gives "hidraw3". Without a slash rfind returns npos, npos + 1 wraps to 0 and
  // the whole path is the name.
  const std::string name = path.substr(path.rfind('/') + 1);
  return std::make_shared<HidrawFile>(fd, request.access, std::move(descriptor), roots.sys, name);
}

// Compares the prefix only, for example "/dev/hidraw"; whether such a node exists is left for Open
// to find out.
bool Claims(std::u16string_view path) {
  const Roots roots = CurrentRoots();
  if (!roots.enabled) return false;
  const std::u16string prefix = CString::FromUtf8(roots.dev + "/hidraw").str();
  return path.substr(0, prefix.size()) == prefix;
}

}  // namespace

void SetRoots(Roots roots) {
  std::lock_guard lock(g_rootsMutex);
  g_roots = std::move(roots);
}

std::vector<std::u16string> ListInterfaces() {
  const Roots roots = CurrentRoots();
  std::vector<std::u16string> paths;
  if (!roots.enabled) return paths;
  for (const auto& node : ListHidrawNodes(roots.sys, roots.dev)) {
    paths.push_back(CString::FromUtf8(node.devNode).str());
  }
  return paths;
}

// Works from sysfs without opening a node. Each group of facts costs file reads, so it is gathered
// only when asked for; otherwise its fields keep their defaults.
std::vector<HidInterfaceInfo> DescribeInterfaces(const HidFacts& facts) {
  const Roots roots = CurrentRoots();
  std::vector<HidInterfaceInfo> infos;
  if (!roots.enabled) return infos;
  for (const auto& node : ListHidrawNodes(roots.sys, roots.dev)) {
    HidInterfaceInfo info;
    info.path = node.devNode;
    // The serial number off USB is HID_UNIQ, so the strings read it too.
    const hidraw::HidUevent uevent =
        facts.identity || facts.strings ? ReadHidUevent(node.hidDevice) : hidraw::HidUevent{};
    // The name is parsed independently of HID_ID, so productName can be filled while identityKnown
    // is false and the identifiers are 0.
    if (facts.identity) {
      info.identityKnown = uevent.valid;
      info.vendorId = uevent.vendorId;
      info.productId = uevent.productId;
      info.bus = uevent.valid ? BusName(uevent.bus) : "";
      info.productName = uevent.name;
    }
    if (facts.version) info.versionNumber = VersionNumberOf(node.hidDevice);
    if (facts.strings) {
      // USB's own strings apart, where there are some: HID_NAME joins
      // manufacturer and product in one.
      const UsbStrings usb = UsbStringsOf(node.hidDevice);
      info.manufacturer = usb.manufacturer;
      info.usbProduct = usb.product;
      info.serialNumber = usb.serial.empty() ? uevent.uniq : usb.serial;
    }
    if (facts.usage)
      info.usageKnown = TopCollectionOf(node.hidDevice, &info.usagePage, &info.usage);
    if (facts.place) {
      const DevicePlace place = PlaceOf(node.hidDevice);
      info.location = place.location;
      info.interfaceNumber = place.interfaceNumber;
    }
    infos.push_back(std::move(info));
  }
  return infos;
}

// Builds the path the same way ListHidrawNodes does, so a node reported by the hotplug monitor has
// the same spelling as in ListInterfaces.
std::u16string PathOfNode(const std::string& name) {
  const Roots roots = CurrentRoots();
  if (!roots.enabled) return {};
  return CString::FromUtf8(roots.dev + "/" + name).str();
}

// Both callbacks fetch the roots at each call, so a later SetRoots needs no new registration.
void RegisterNamespace() { win32::RegisterFileNamespace({Claims, Open}); }

}  // namespace hidraw
}  // namespace corvel::hid
