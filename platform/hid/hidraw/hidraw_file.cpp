/*
 * Carries out report reads, report requests and identity queries on an open hidraw node, turning
 * kernel errors into the Win32 last error in the ioctl paths. The descriptor is parsed once at
 * construction, and whether it numbers its reports decides how ReadMessage lays out the buffer.
 * Most answers come from ioctls on the handle; the version number comes from sysfs, through a
 * directory that is looked up on first use and then kept.
 */
#include "platform/hid/hidraw/hidraw_file.h"

#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/hid/hidparse/report_layout.h"
#include "platform/hid/hidraw/hidraw_sysfs.h"
#include "platform/win32/win32_error.h"

namespace corvel::hid::hidraw {

// The layout is parsed from m_descriptor, as the parameter has been moved from by then. This
// relies on m_descriptor being declared before m_layout.
HidrawFile::HidrawFile(int fd, DWORD access, std::vector<std::uint8_t> descriptor,
                       std::string sysRoot, std::string name)
    : FdFile(fd, access),
      m_descriptor(std::move(descriptor)),
      m_layout(std::make_shared<const hidparse::ReportLayout>(
          hidparse::ParseReportLayout(m_descriptor.data(), m_descriptor.size()))),
      m_sysRoot(std::move(sysRoot)),
      m_name(std::move(name)) {}

// The lookup runs once even with concurrent callers. An empty result is kept too and not tried
// again.
const std::string& HidrawFile::HidDevice() {
  std::call_once(m_hidDeviceFound, [this] { m_hidDevice = HidDeviceOfNode(m_sysRoot, m_name); });
  return m_hidDevice;
}

long HidrawFile::ReadMessage(int fd, BYTE* buffer, DWORD count) {
  if (m_layout->numbered) return ::read(fd, buffer, count);
  BYTE scratch = 0;  // a 1-byte read still takes the whole report off the queue
  // With count 9 and an 8-byte report, 8 bytes land at buffer + 1 and the result is 9. Errors and
  // end of file return unchanged, before byte 0 is written.
  const long n = count == 1 ? ::read(fd, &scratch, 1) : ::read(fd, buffer + 1, count - 1);
  if (n <= 0) return n;
  buffer[0] = 0;
  return count == 1 ? 1 : n + 1;
}

bool HidrawFile::GetAttributes(HIDD_ATTRIBUTES* attributes) {
  hidraw_devinfo info{};
  if (::ioctl(Fd(), HIDIOCGRAWINFO, &info) < 0) {
    // After removal the node answers EIO or ENODEV: both mean gone.
    win32::SetLastErrorFromErrno(errno == EIO ? ENODEV : errno);
    return false;
  }
  // The kernel's struct holds these as signed 16-bit values; the cast restores identifiers from
  // 0x8000 up.
  attributes->VendorID = static_cast<USHORT>(info.vendor);
  attributes->ProductID = static_cast<USHORT>(info.product);
  attributes->VersionNumber = VersionNumberOf(HidDevice());
  return true;
}

bool HidrawFile::RequestReport(ReportRequest request, BYTE* buffer, DWORD length) {
  unsigned long command = 0;
  // The buffer length is encoded in the ioctl number itself, so the command is built for each
  // call.
  switch (request) {
    case ReportRequest::kGetFeature:
      command = HIDIOCGFEATURE(length);
      break;
    case ReportRequest::kSetFeature:
      command = HIDIOCSFEATURE(length);
      break;
    case ReportRequest::kGetInput:
      command = HIDIOCGINPUT(length);
      break;
  }
  const int n = ::ioctl(Fd(), command, buffer);
  if (n < 0) {
    // EIO here is the device's failure, not its removal: the ioctl answers
    // ENODEV once the device is gone.
    win32::SetLastErrorFromErrno(errno == ENOTTY ? EINVAL : errno);
    return false;
  }
  // A short answer is padded so no old bytes remain: 9 bytes into a length of 64 clears bytes 9 to
  // 63. A set request's buffer is input and stays untouched.
  if (request != ReportRequest::kSetFeature && static_cast<DWORD>(n) < length) {
    std::memset(buffer + n, 0, length - n);
  }
  return true;
}

bool HidrawFile::Origin(HidDeviceOrigin* origin) {
  hidraw_devinfo info{};
  char phys[256] = {};
  if (::ioctl(Fd(), HIDIOCGRAWINFO, &info) < 0) {
    win32::SetLastErrorFromErrno(errno);
    return false;
  }
  // Only the raw info is required; a missing name or physical path becomes an empty string.
  // strnlen stops at the terminator, or at the returned size if there is none.
  const int n = ::ioctl(Fd(), HIDIOCGRAWPHYS(sizeof phys), phys);
  origin->bus = static_cast<std::uint16_t>(info.bustype);
  origin->name = DeviceName().value_or("");
  origin->phys =
      n < 0 ? "" : std::string(phys, ::strnlen(phys, std::min<std::size_t>(sizeof phys, n)));
  return true;
}

}  // namespace corvel::hid::hidraw

namespace corvel::hid::hidraw {

std::optional<std::string> HidrawFile::DeviceName() {
  char name[256] = {};
  const int n = ::ioctl(Fd(), HIDIOCGRAWNAME(sizeof name), name);
  if (n < 0) return std::nullopt;
  return std::string(name, ::strnlen(name, std::min<std::size_t>(sizeof name, n)));
}

}  // namespace corvel::hid::hidraw
