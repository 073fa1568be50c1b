// A HID device played by the test through the kernel's uhid: the kernel
// makes a real hid device (and a hidraw node) of it on the chosen bus, and
// hands this process every output report and every get-report and
// set-report request, which a thread answers as a firmware would.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kuhid {

using Bytes = std::vector<uint8_t>;

struct UhidConfig {
  std::string name = "corvel uhid device";
  uint16_t bus = 0x03;  // BUS_USB; 0x05 is BUS_BLUETOOTH
  uint16_t vid = 0x0483, pid = 0x5760;
  uint32_t version = 0x0200;
  std::string uniq;  // the serial number; "" makes one unique to this device
  Bytes descriptor;
  bool numbered = false;  // the descriptor has Report ID items
  // Feature reports the device answers get-report with, by report ID, each
  // laid out as the request carries it: report ID first (0 when unnumbered).
  // Set-report stores into it; an ID not in it is refused with EIO.
  std::map<uint8_t, Bytes> features;
  // The input report get-report answers for input reports (report ID first).
  Bytes inputAnswer;
  bool echo = true;  // every output report comes back as an input report
};

class UhidDevice {
 public:
  // Creates the device and waits (5 s at most) until its hidraw node exists.
  // Throws std::runtime_error when /dev/uhid is missing or the node never comes.
  explicit UhidDevice(UhidConfig config);
  ~UhidDevice();  // destroys the device; its node goes
  UhidDevice(const UhidDevice&) = delete;
  UhidDevice& operator=(const UhidDevice&) = delete;

  const std::string& Hidraw() const { return m_hidraw; }  // /dev/hidrawN
  const std::string& Uniq() const { return m_config.uniq; }
  // Sends one input report as the device does (numbered: ID first).
  void SendInput(const Bytes& report);
  // The feature report as set-report last left it.
  Bytes Feature(uint8_t id) const;
  // Output reports received, as the kernel handed them over.
  std::vector<Bytes> Outputs() const;

 private:
  void Serve();
  void Shutdown();
  void Write(const void* event, std::size_t size);

  UhidConfig m_config;
  int m_fd = -1;
  int m_stop[2] = {-1, -1};
  std::string m_hidraw;
  mutable std::mutex m_mutex;
  std::vector<Bytes> m_outputs;
  std::thread m_thread;
};

Bytes FromHex(const std::string& hex);

// A vendor device with report IDs: report 1 is 8 bytes in and out (get-report
// of input answers 01 09 08 07 06 05 04 03 02), report 3 a 4-byte feature
// report holding 10 20 30 40.
UhidConfig NumberedFeatureDevice();

}  // namespace kuhid
