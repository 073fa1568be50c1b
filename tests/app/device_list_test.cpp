// The --list table: one aligned line per interface, unknown identities not
// passed off as 0000, every refusal named with what to do about it.
#include "app/device_list.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/win32/win32_error.h"

namespace {

using corvel::hid::HidInterfaceInfo;
using corvel::hid::OpenCheck;

HidInterfaceInfo Info(std::string path, OpenCheck open, DWORD error = 0) {
  HidInterfaceInfo i;
  i.path = std::move(path);
  i.identityKnown = true;
  i.vendorId = 0x0483;
  i.productId = 0x5750;
  i.versionNumber = 0x0200;
  i.bus = "USB";
  i.productName = "Bench echo board";
  i.open = open;
  i.openError = error;
  return i;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(DeviceList, OneAlignedLinePerInterfaceThenASummary) {
  HidInterfaceInfo unknown = Info("/dev/hidraw10", OpenCheck::kOpens);
  unknown.identityKnown = false;
  unknown.bus = "";
  unknown.productName = "";
  HidInterfaceInfo bt = Info("/dev/hidraw1", OpenCheck::kPermissionDenied, ERROR_ACCESS_DENIED);
  bt.vendorId = 0x046d;
  bt.productId = 0xb01a;
  bt.versionNumber = 0x0111;
  bt.bus = "Bluetooth";
  bt.productName = "MX Keys";
  const auto lines =
      Lines(FormatDeviceList({Info("/dev/hidraw0", OpenCheck::kOpens), bt, unknown}));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "NODE           UID   PID   PVN   BUS        OPEN               PRODUCT");
  EXPECT_EQ(lines[1],
            "/dev/hidraw0   0483  5750  0200  USB        ok                 Bench echo board");
  EXPECT_EQ(lines[2], "/dev/hidraw1   046D  B01A  0111  Bluetooth  permission denied  MX Keys");
  EXPECT_EQ(lines[3], "/dev/hidraw10  ????  ????  ????  ?          ok");
  EXPECT_EQ(lines[4], "3 HID interface(s), 2 this user may open.");
}

TEST(DeviceList, EveryRefusalIsNamedWithWhatToDo) {
  struct Row {
    HidInterfaceInfo info;
    const char* column;  // the OPEN column
    const char* advice;  // a line below the table, or "" for none
  } rows[] = {
      {Info("/dev/hidraw0", OpenCheck::kOpens), "ok", ""},
      {Info("/dev/hidraw0", OpenCheck::kPermissionDenied, ERROR_ACCESS_DENIED), "permission denied",
       "sudo corvel --udev-rule 0483 5750 --install"},
      {Info("/dev/hidraw0", OpenCheck::kBusy, ERROR_SHARING_VIOLATION), "busy (in use)",
       "busy: another handle holds the device"},
      {Info("/dev/hidraw0", OpenCheck::kNoNode, ERROR_FILE_NOT_FOUND), "no device node",
       "is udev running?"},
      {Info("/dev/hidraw0", OpenCheck::kFailed, ERROR_DEVICE_NOT_CONNECTED), "device gone", ""},
      {Info("/dev/hidraw0", OpenCheck::kFailed, ERROR_GEN_FAILURE), "cannot open (error 31)", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.column);
    EXPECT_EQ(DescribeOpenCheck(r.info), r.column);
    const std::string text = FormatDeviceList({r.info});
    EXPECT_NE(Lines(text)[1].find(r.column), std::string::npos);
    if (*r.advice) {
      EXPECT_NE(text.find(r.advice), std::string::npos);
    }
    if (r.info.open == OpenCheck::kOpens) {
      EXPECT_EQ(Lines(text).size(), 3u);  // nothing to advise
    }
  }
}

TEST(DeviceList, NoInterfaceAtAllSaysSo) {
  EXPECT_EQ(FormatDeviceList({}),
            "No HID interface present. Is the device plugged in? (corvel --simulate adds a "
            "simulated one.)\n");
}

}  // namespace
