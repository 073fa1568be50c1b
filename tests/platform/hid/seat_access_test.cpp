// The default rule's helper on fixture sysfs trees: a vendor channel opens
// for the seat only when no collection of it, at any depth, and no other HID
// interface of its USB device declares a desktop usage; anything it cannot
// read is a no.
#include "platform/hid/hidraw/seat_access.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/platform/hid/sysfs_fixture.h"

namespace corvel::hid::testing {
namespace {

const char* const kVendor =
    "06 00 ff 09 01 a1 01 15 00 26 ff 00 75 08 95 08 09 01 81 02 95 08 09 01 91 02 c0";
const char* const kKeyboard =
    "05 01 09 06 a1 01 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02 95 01 75 08 81 01 c0";
const char* const kConsumerInVendor =
    "06 00 ff 09 01 a1 01 05 0c 09 e9 09 ea 15 00 25 01 75 01 95 02 81 02 95 06 81 01 c0";
const char* const kKeyboardInVendor =
    "06 00 ff 09 01 a1 01 05 01 09 06 a1 00 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02"
    " c0 c0";
const char* const kDigitizerInVendor =
    "06 00 ff 09 01 a1 01 05 0d 09 42 15 00 25 01 75 01 95 08 81 02 c0";
const char* const kFido = "06 d0 f1 09 01 a1 01 09 20 15 00 26 ff 00 75 08 95 40 81 02 c0";
const char* const kTruncatedVendor = "06 00 ff 09 01 a1 01 15 00 26 ff";

std::string Bytes(const char* hex) {
  std::string out;
  for (const char* p = hex; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

// One USB interface: its class triple and, when probed, its descriptor.
struct Interface {
  const char* klass = "03";
  const char* subclass = "00";
  const char* protocol = "00";
  const char* descriptor = kVendor;  // nullptr: no HID device (not probed)
};

class SeatAccessTest : public SysfsFixture {
 protected:
  // A USB device with these interfaces; returns the sysfs path of the
  // hidraw node of interface which.
  std::string AddUsbDevice(int n, const std::vector<Interface>& interfaces, std::size_t which) {
    const fs::path usb = m_sys / ("devices/pci0000:00/usb1/1-" + std::to_string(n));
    std::string first;
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
      const Interface& f = interfaces[i];
      const fs::path intf = usb / ("1-" + std::to_string(n) + ":1." + std::to_string(i));
      WriteFileText(intf / "bInterfaceClass", std::string(f.klass) + "\n");
      WriteFileText(intf / "bInterfaceSubClass", std::string(f.subclass) + "\n");
      WriteFileText(intf / "bInterfaceProtocol", std::string(f.protocol) + "\n");
      if (f.descriptor == nullptr) continue;
      char hid[24];
      std::snprintf(hid, sizeof hid, "0003:0483:5750.%04X", n * 16 + static_cast<int>(i));
      const std::string name = "hidraw" + std::to_string(n) + std::to_string(i);
      AddHidraw(name, fs::relative(intf / hid, m_sys));
      WriteFileText(intf / hid / "report_descriptor", Bytes(f.descriptor));
      if (i == which) first = (intf / hid / "hidraw" / name).string();
    }
    return first;
  }
  // A HID device off USB (Bluetooth), alone; descriptor nullptr: none.
  std::string AddBluetoothDevice(int n, const char* descriptor) {
    char hid[24];
    std::snprintf(hid, sizeof hid, "0005:046D:B01A.%04X", n);
    const fs::path dir = m_sys / "devices/virtual/misc/uhid" / hid;
    const std::string name = "hidraw" + std::to_string(900 + n);
    AddHidraw(name, fs::relative(dir, m_sys));
    if (descriptor) WriteFileText(dir / "report_descriptor", Bytes(descriptor));
    return (dir / "hidraw" / name).string();
  }
};

TEST_F(SeatAccessTest, OnlyAVendorChannelOfNoDesktopDeviceOpens) {
  const Interface kBootKeyboard{"03", "01", "01", kKeyboard};
  const Interface kBootMouse{"03", "01", "02", kVendor};  // the protocol says mouse
  struct Row {
    const char* what;
    std::vector<Interface> interfaces;
    bool open;
    std::size_t node = 0;  // the interface asked about
  } rows[] = {
      {"a vendor-only board", {{}}, true},
      {"beside a non-HID interface", {{}, {"02", "02", "01", nullptr}}, true},
      {"beside another vendor channel", {{}, {}}, true},
      {"beside a security key", {{}, {"03", "00", "00", kFido}}, true},
      // A receiver: its keyboard and mouse beside the vendor channel.
      {"beside a boot keyboard", {{}, kBootKeyboard}, false},
      {"beside a boot mouse", {{}, kBootMouse}, false},
      {"beside a keyboard that is no boot device", {{}, {"03", "00", "00", kKeyboard}}, false},
      {"after the keyboard's interface", {kBootKeyboard, {}}, false, 1},
      // Not probed yet or bound to another driver: unknown, so no.
      {"beside a HID interface without its descriptor", {{}, {"03", "00", "00", nullptr}}, false},
      {"beside a cut descriptor", {{}, {"03", "00", "00", kTruncatedVendor}}, false},
      {"consumer keys in the vendor collection", {{"03", "00", "00", kConsumerInVendor}}, false},
      {"a keyboard nested in the vendor collection",
       {{"03", "00", "00", kKeyboardInVendor}},
       false},
      {"a digitizer usage in the vendor collection",
       {{"03", "00", "00", kDigitizerInVendor}},
       false},
      {"a keyboard", {kBootKeyboard}, false},
      {"its own descriptor cut", {{"03", "00", "00", kTruncatedVendor}}, false},
      {"an interface that does not say it is HID", {{"ff", "00", "00", kVendor}}, false},
  };
  int n = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(hidraw::SeatMayOpen(AddUsbDevice(n++, r.interfaces, r.node)), r.open);
  }
}

TEST_F(SeatAccessTest, OffUsbTheOwnDescriptorDecides) {
  EXPECT_TRUE(hidraw::SeatMayOpen(AddBluetoothDevice(1, kVendor)));
  EXPECT_FALSE(hidraw::SeatMayOpen(AddBluetoothDevice(2, kConsumerInVendor)));
  EXPECT_FALSE(hidraw::SeatMayOpen(AddBluetoothDevice(3, nullptr)));
  EXPECT_FALSE(hidraw::SeatMayOpen((m_root / "no/such/node").string()));
}

}  // namespace
}  // namespace corvel::hid::testing
