// A fixture sysfs tree and /dev folder for the hidraw backend's walk, in a
// scratch folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/hidraw_testing.h"

namespace corvel::hid::testing {

namespace fs = std::filesystem;

inline void WriteFileText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// A sysfs tree laid out as the kernel does it: the USB device two levels
// above the HID device, the hidraw class entry a symlink into the tree.
class SysfsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/corvel-sysfs-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    m_sys = m_root / "sys";
    m_dev = m_root / "dev";
    fs::create_directories(m_sys / "class" / "hidraw");
    fs::create_directories(m_dev);
  }
  void TearDown() override {
    hidraw::testing::RestoreHidrawDefaults();
    fs::remove_all(m_root);
  }

  // Adds hidrawN whose HID device is at devicePath (relative to sys).
  void AddHidraw(const std::string& name, const fs::path& devicePath) {
    const fs::path hid = m_sys / devicePath;
    const fs::path node = hid / "hidraw" / name;
    fs::create_directories(node);
    fs::create_directory_symlink(fs::relative(hid, node), node / "device");
    fs::create_directory_symlink(fs::relative(node, m_sys / "class" / "hidraw"),
                                 m_sys / "class" / "hidraw" / name);
    WriteFileText(m_dev / name, "");
  }
  void AddUsbDevice(const fs::path& usbPath, const std::string& bcdDevice) {
    WriteFileText(m_sys / usbPath / "idVendor", "0483\n");
    WriteFileText(m_sys / usbPath / "bcdDevice", bcdDevice + "\n");
    WriteFileText(m_sys / usbPath / "version",
                  " 2.00\n");  // the USB specification's, not the device's
  }

  fs::path m_root, m_sys, m_dev;
};

}  // namespace corvel::hid::testing
