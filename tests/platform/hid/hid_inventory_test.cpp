// The device inventory behind corvel --list: identity, bus and name read
// from sysfs without opening anything, the probe open's outcome named, the
// simulated devices after the hidraw ones, in the device search's order.
#include "platform/hid/hid_inventory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/hid/sim/sim_device.h"
#include "platform/win32/cstring.h"
#include "platform/win32/win32_error.h"
#include "tests/platform/hid/hid_client.h"
#include "tests/platform/hid/sysfs_fixture.h"

namespace corvel::hid {
namespace {

using testing::Handle;
using testing::SysfsFixture;
using testing::WriteFileText;
namespace fs = std::filesystem;

const fs::path kUsb = "devices/pci0000:00/0000:00:14.0/usb1/1-1";

std::vector<std::u16string> PathsOf(const std::vector<HidInterfaceInfo>& infos) {
  std::vector<std::u16string> paths;
  for (const auto& i : infos) paths.push_back(CString::FromUtf8(i.path).str());
  return paths;
}

class InventoryFixture : public SysfsFixture {
 protected:
  void TearDown() override {
    sim::RemoveAllSimDevices();
    SysfsFixture::TearDown();
  }
  void AddHidWithUevent(const std::string& name, const fs::path& device,
                        const std::string& uevent) {
    AddHidraw(name, device);
    WriteFileText(m_sys / device / "uevent", uevent);
  }
};

TEST_F(InventoryFixture, IdentityBusAndNameComeFromSysfs) {
  AddUsbDevice(kUsb, "0200");
  AddHidWithUevent("hidraw0", kUsb / "1-1:1.0/0003:0483:5750.0001",
                   "DRIVER=hid-generic\nHID_ID=0003:00000483:00005750\nHID_NAME=Bench echo board\n"
                   "HID_PHYS=usb-0000:00:14.0-1/input0\n");
  AddHidWithUevent("hidraw1", "devices/platform/i2c/0018:06CB:7E7E.0002",
                   "HID_ID=0018:000006CB:00007E7E\nHID_NAME=SYNA7E7E:00 06CB:7E7E\n");
  AddHidWithUevent("hidraw2", "devices/platform/cec/001E:0001:0002.0003",
                   "HID_ID=001E:00000001:00000002\n");
  // A uevent without HID_ID: the identity is unknown, not 0000.
  AddHidWithUevent("hidraw3", "devices/virtual/misc/uhid/0005:046D:B01A.0004",
                   "HID_NAME=MX Keys\n");
  WriteFileText(m_sys / "devices/virtual/misc/uhid/0005:046D:B01A.0004/input/input7/id/version",
                "0111\n");
  fs::remove(m_dev / "hidraw1");  // listed by the kernel, no node under /dev
  auto simulated = sim::SimDevice::Add({.productName = "bench sim"});
  hidraw::testing::SetHidrawRoots(m_sys.string(), m_dev.string());

  const auto infos = ListHidInterfaceInfo();
  ASSERT_EQ(PathsOf(infos), testing::EnumerateHidPaths());  // the search's order

  struct Row {
    std::string path;
    bool known;
    WORD vid, pid, version;
    const char* bus;
    const char* name;
    OpenCheck open;
  } rows[] = {
      {(m_dev / "hidraw0").string(), true, 0x0483, 0x5750, 0x0200, "USB", "Bench echo board",
       OpenCheck::kFailed},  // opens, but a plain file answers no hidraw ioctl
      {(m_dev / "hidraw2").string(), true, 0x0001, 0x0002, 0, "bus 0x1e", "", OpenCheck::kFailed},
      {(m_dev / "hidraw1").string(), true, 0x06CB, 0x7E7E, 0, "I2C", "SYNA7E7E:00 06CB:7E7E",
       OpenCheck::kNoNode},
      {(m_dev / "hidraw3").string(), false, 0, 0, 0x0111, "", "MX Keys", OpenCheck::kFailed},
      {CString(simulated->Path()).ToUtf8(), true, 0x0483, 0x5750, 0x0200, "simulated", "bench sim",
       OpenCheck::kOpens},
  };
  ASSERT_EQ(infos.size(), std::size(rows));
  for (std::size_t i = 0; i < infos.size(); ++i) {
    const Row& r = rows[i];
    const HidInterfaceInfo& got = infos[i];
    SCOPED_TRACE(r.path);
    EXPECT_EQ(got.path, r.path);
    EXPECT_EQ(got.identityKnown, r.known);
    EXPECT_EQ(got.vendorId, r.vid);
    EXPECT_EQ(got.productId, r.pid);
    EXPECT_EQ(got.versionNumber, r.version);
    EXPECT_EQ(got.bus, r.bus);
    EXPECT_EQ(got.productName, r.name);
    EXPECT_EQ(got.open, r.open);
  }
  EXPECT_EQ(infos[2].openError, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(simulated->OpenHandles(), 0u);  // the probe handle is closed again
}

// What the device list shows beside the identity: USB's own strings apart
// (HID_NAME joins two of them), raw as the device gave them, and the top
// collection from the kept report descriptor.
TEST_F(InventoryFixture, StringsAndTopCollectionComeFromSysfs) {
  AddUsbDevice(kUsb, "0200");
  WriteFileText(m_sys / kUsb / "manufacturer", "Bench Co\n");
  WriteFileText(m_sys / kUsb / "product", "Echo\nboard\n");  // the device's own line break kept
  WriteFileText(m_sys / kUsb / "serial", "USB-SERIAL\n");
  const fs::path hid0 = kUsb / "1-1:1.0/0003:0483:5750.0001";
  AddHidWithUevent("hidraw0", hid0,
                   "HID_ID=0003:00000483:00005750\nHID_NAME=Bench Co Echo board\n");
  const char desc[] = {0x06,
                       0x00,
                       static_cast<char>(0xFF),
                       0x09,
                       0x01,
                       static_cast<char>(0xA1),
                       0x01,
                       static_cast<char>(0xC0)};
  std::ofstream(m_sys / hid0 / "report_descriptor", std::ios::binary).write(desc, sizeof desc);
  WriteFileText(m_sys / kUsb / "1-1:1.0/bInterfaceNumber", "01\n");
  const fs::path hid1 = "devices/platform/i2c/0018:06CB:7E7E.0002";  // not on USB, no descriptor
  AddHidWithUevent("hidraw1", hid1, "HID_ID=0018:000006CB:00007E7E\nHID_NAME=SYNA\n");
  hidraw::testing::SetHidrawRoots(m_sys.string(), m_dev.string());
  sim::SimDevice::Add({.productName = "sim", .manufacturer = "maker", .serialNumber = "S-2"});

  const auto infos = ListHidInterfaceInfo();
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[0].manufacturer, "Bench Co");
  EXPECT_EQ(infos[0].productName, "Bench Co Echo board");  // HID_NAME, as --list shows it
  EXPECT_EQ(infos[0].usbProduct, "Echo\nboard");
  EXPECT_EQ(infos[0].serialNumber, "USB-SERIAL");
  EXPECT_TRUE(infos[0].usageKnown);
  EXPECT_EQ(infos[0].usagePage, 0xFF00);
  EXPECT_EQ(infos[0].usage, 0x0001);
  // Its place: the USB interface above the HID device, whose own name
  // changes with each plug.
  EXPECT_TRUE(infos[0].location.ends_with("/1-1:1.0")) << infos[0].location;
  EXPECT_EQ(infos[0].interfaceNumber, 1);
  EXPECT_TRUE(infos[1].location.ends_with("/platform/i2c")) << infos[1].location;
  EXPECT_EQ(infos[1].interfaceNumber, -1);
  HidInterfaceInfo one;
  ASSERT_TRUE(DescribeHidInterface(infos[0].path, &one));
  EXPECT_EQ(one.location, infos[0].location);
  EXPECT_EQ(one.serialNumber, "USB-SERIAL");
  EXPECT_FALSE(DescribeHidInterface("/dev/hidraw9", &one));
  EXPECT_EQ(infos[1].productName, "SYNA");
  EXPECT_EQ(infos[1].manufacturer, "");
  EXPECT_EQ(infos[1].usbProduct, "");
  EXPECT_EQ(infos[1].serialNumber, "");
  EXPECT_FALSE(infos[1].usageKnown);
  EXPECT_EQ(infos[2].manufacturer, "maker");
  EXPECT_EQ(infos[2].serialNumber, "S-2");
  EXPECT_TRUE(infos[2].usageKnown);
  EXPECT_EQ(infos[2].usagePage, 0xFF00);
}

// The case --list is for: the identifiers are there, the node is not open
// to this user, and the list says so.
TEST_F(InventoryFixture, NodeTheUserMayNotOpenIsPermissionDeniedIdentityStillShown) {
  AddUsbDevice(kUsb, "0200");
  AddHidWithUevent("hidraw0", kUsb / "1-1:1.0/0003:0483:5750.0001",
                   "HID_ID=0003:00000483:00005750\nHID_NAME=Bench echo board\n");
  ::chmod((m_dev / "hidraw0").c_str(), 0);
  ::chmod(m_root.c_str(), 0755);
  hidraw::testing::SetHidrawRoots(m_sys.string(), m_dev.string());
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // A child as an unprivileged user (root would be let in); it reports back
  // through the pipe.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0 &&
        (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
      _exit(2);
    }
    const auto infos = ListHidInterfaceInfo();
    if (infos.size() != 1) _exit(3);
    const int answer[4] = {static_cast<int>(infos[0].open), infos[0].identityKnown,
                           infos[0].vendorId, infos[0].productId};
    _exit(::write(fds[1], answer, sizeof answer) == sizeof answer ? 0 : 4);
  }
  ::close(fds[1]);
  int answer[4] = {};
  const ssize_t n = ::read(fds[0], answer, sizeof answer);
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(n, static_cast<ssize_t>(sizeof answer));
  EXPECT_EQ(answer[0], static_cast<int>(OpenCheck::kPermissionDenied));
  EXPECT_EQ(answer[1], 1);
  EXPECT_EQ(answer[2], 0x0483);
  EXPECT_EQ(answer[3], 0x5750);
}

TEST(SimInventory, EachDeviceWithWhatTheProbeWouldMeet) {
  hidraw::testing::DisableHidraw();
  auto plain = sim::SimDevice::Add({});
  auto refused = sim::SimDevice::Add({.vendorId = 0x1234, .refuseProbeOpen = true});
  auto held = sim::SimDevice::Add({.productId = 0x0001});
  auto gone = sim::SimDevice::Add({});
  gone->Remove();
  // The probe is exclusive: a handle already open makes it fail.
  Handle handle(testing::OpenShared(held->Path(), GENERIC_READ));
  ASSERT_TRUE(handle.valid());

  const auto infos = ListHidInterfaceInfo();
  ASSERT_EQ(PathsOf(infos), testing::EnumerateHidPaths());
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[0].open, OpenCheck::kOpens);
  EXPECT_EQ(infos[1].open, OpenCheck::kPermissionDenied);
  EXPECT_EQ(infos[1].vendorId, 0x1234);
  EXPECT_EQ(infos[2].open, OpenCheck::kBusy);
  EXPECT_EQ(infos[2].openError, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(held->OpenHandles(), 1u);
  handle.Close();
  sim::RemoveAllSimDevices();
  hidraw::testing::RestoreHidrawDefaults();
}

// An opened interface shows what the device search would read from its
// handle, not its description: where HidD_GetAttributes fails, the search
// cannot match it, and the list does not pretend it could.
TEST(SimInventory, OpenedInterfaceShowsTheIdentityTheHandleGives) {
  hidraw::testing::DisableHidraw();
  auto answers = sim::SimDevice::Add({.vendorId = 0x0483, .productId = 0x5750});
  auto mute =
      sim::SimDevice::Add({.vendorId = 0x0483, .productId = 0x5751, .failAttributes = true});
  const auto infos = ListHidInterfaceInfo();
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].open, OpenCheck::kOpens);
  EXPECT_TRUE(infos[0].identityKnown);
  EXPECT_EQ(infos[0].productId, 0x5750);
  EXPECT_EQ(infos[1].open, OpenCheck::kOpens);
  EXPECT_FALSE(infos[1].identityKnown);
  EXPECT_EQ(infos[1].productId, 0);
  sim::RemoveAllSimDevices();
  hidraw::testing::RestoreHidrawDefaults();
}

}  // namespace
}  // namespace corvel::hid
