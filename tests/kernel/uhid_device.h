// A HID device made through the kernel's /dev/uhid: reports of any length
// hid-core takes (up to 4,096 bytes per input report), with no USB packet
// limit in the way. Its hidraw node appears as for any HID device.
#pragma once

#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kgadget {

class UhidDevice {
 public:
  using Bytes = std::vector<uint8_t>;

  UhidDevice(const std::string& name, uint16_t vid, uint16_t pid, const Bytes& descriptor)
      : m_fd(::open("/dev/uhid", O_RDWR | O_CLOEXEC)), m_vid(vid), m_pid(pid) {
    if (m_fd < 0) throw std::runtime_error(std::string("open /dev/uhid: ") + std::strerror(errno));
    uhid_event ev{};
    ev.type = UHID_CREATE2;
    std::strncpy(reinterpret_cast<char*>(ev.u.create2.name), name.c_str(),
                 sizeof ev.u.create2.name - 1);
    ev.u.create2.rd_size = static_cast<__u16>(descriptor.size());
    ev.u.create2.bus = 0x03;  // BUS_USB: listed as a USB device
    ev.u.create2.vendor = vid;
    ev.u.create2.product = pid;
    ev.u.create2.version = 0;  // no USB device above it: the search reads version 0
    std::memcpy(ev.u.create2.rd_data, descriptor.data(), descriptor.size());
    if (::write(m_fd, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev))
      throw std::runtime_error(std::string("UHID_CREATE2: ") + std::strerror(errno));
  }
  ~UhidDevice() {
    uhid_event ev{};
    ev.type = UHID_DESTROY;
    (void)!::write(m_fd, &ev, sizeof ev);
    ::close(m_fd);
  }
  UhidDevice(const UhidDevice&) = delete;
  UhidDevice& operator=(const UhidDevice&) = delete;

  // One input report as the device sends it (numbered: ID first).
  bool SendInput(const Bytes& report) {
    uhid_event ev{};
    ev.type = UHID_INPUT2;
    if (report.size() > sizeof ev.u.input2.data) return false;
    ev.u.input2.size = static_cast<__u16>(report.size());
    std::memcpy(ev.u.input2.data, report.data(), report.size());
    return ::write(m_fd, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev);
  }

  // Waits until hid-generic has bound it and its hidraw node is listed.
  bool WaitForHidraw(std::chrono::milliseconds limit) const {
    char id[32];
    std::snprintf(id, sizeof id, "HID_ID=0003:%08X:%08X", m_vid, m_pid);
    for (const auto until = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
      for (int n = 0; n < 64; ++n) {
        std::ifstream uevent("/sys/class/hidraw/hidraw" + std::to_string(n) + "/device/uevent");
        for (std::string line; std::getline(uevent, line);)
          if (line == id) return true;
      }
    }
    return false;
  }

 private:
  int m_fd;
  uint16_t m_vid, m_pid;
};

}  // namespace kgadget
