// A hidraw node opened for overlapped report I/O. Internal to platform/hid.
//
// Input reports of a device whose report descriptor has no Report ID item
// come from hidraw without a report ID; here they get a leading 0, the layout
// the program reads (an 8-byte report reads as 9 bytes). A read asking for
// fewer bytes than the report gets its first bytes; the rest is lost, as with
// hidraw. Reports of numbered devices pass as they are. Output reports pass
// through unchanged: byte 0 is the report ID (0 for an unnumbered device,
// which the kernel strips).
//
// Opens: GENERIC_READ -> O_RDONLY, GENERIC_WRITE -> O_WRONLY, both -> O_RDWR;
// access 0 opens for reading (a hidraw node has no open without either), so
// it needs read permission where Windows needs none. open()'s EACCES is
// ERROR_ACCESS_DENIED.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/hid_backend.h"
#include "platform/win32/fd_file.h"

namespace corvel::hid::hidraw {

class HidrawFile final : public win32::FdFile, public HidIdentity {
 public:
  // sysRoot and name ("hidraw3") find the HID device's sysfs directory, looked
  // up the first time it is needed: most opens never need it.
  HidrawFile(int fd, DWORD access, std::vector<std::uint8_t> descriptor, std::string sysRoot,
             std::string name);
  bool GetAttributes(HIDD_ATTRIBUTES* attributes) override;
  // HIDIOCGFEATURE, HIDIOCSFEATURE, HIDIOCGINPUT: the kernel's layout is the
  // program's (byte 0 the report ID, usbhid drops a 0 for unnumbered devices).
  bool RequestReport(ReportRequest request, BYTE* buffer, DWORD length) override;
  // As HIDIOCGRDESC gave it when the node was opened.
  std::vector<std::uint8_t> ReportDescriptor() const override { return m_descriptor; }
  // Parsed once, when the node was opened.
  std::shared_ptr<const hidparse::ReportLayout> Layout() const override { return m_layout; }
  // HIDIOCGRAWNAME: manufacturer and product as the kernel joined them.
  std::optional<std::string> DeviceName() override;
  bool Origin(HidDeviceOrigin* origin) override;

 protected:
  long ReadMessage(int fd, BYTE* buffer, DWORD count) override;

 private:
  const std::vector<std::uint8_t> m_descriptor;
  const std::shared_ptr<const hidparse::ReportLayout> m_layout;
  const std::string& HidDevice();

  const std::string m_sysRoot;
  const std::string m_name;
  std::once_flag m_hidDeviceFound;
  std::string m_hidDevice;
};

}  // namespace corvel::hid::hidraw
