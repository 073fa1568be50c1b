// The --list table: one aligned line per interface, unknown identities not
// passed off as 0000, every refusal named with what to do about it.
#include "app/device_list.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/win32/win32_error.h"
#include "tests/platform/hid/sysfs_fixture.h"

namespace {

using corvel::hid::HidInterfaceInfo;
using corvel::hid::OpenCheck;

// Gives a complete, known identity, so that a test changes only the fields it is about. The open
// result and the error code are stored as passed, so the caller has to choose a pair that belongs
// together.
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
  // getline drops the newline and yields no extra entry after a final one: "a\nb\n" gives two
  // lines, which the size checks below rely on.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(DeviceList, OneAlignedLinePerInterfaceThenASummary) {
  HidInterfaceInfo unknown = Info("/dev/hidraw10", OpenCheck::kOpens);
  // The numbers set by Info stay in place, so the question marks expected for this row must come
  // from this flag and not from identifiers that are zero.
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
  // Header, three rows and summary make five; more may follow because one node is denied. The
  // assertion ends the test before a short result is indexed past its end.
  ASSERT_GE(lines.size(), 5u);
  // A column is as wide as its widest cell plus two blanks: "/dev/hidraw10" has 13 characters, so
  // NODE is padded to 15, and "Bluetooth" makes BUS 11 wide. Changing the sample data shifts these
  // literals.
  EXPECT_EQ(lines[0], "NODE           UID   PID   PVN   BUS        OPEN               PRODUCT");
  EXPECT_EQ(lines[1],
            "/dev/hidraw0   0483  5750  0200  USB        ok                 Bench echo board");
  EXPECT_EQ(lines[2], "/dev/hidraw1   046D  B01A  0111  Bluetooth  permission denied  MX Keys");
  // An empty bus shows as "?", but an empty product name leaves nothing, not even blanks after
  // "ok".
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
    // For kFailed the text depends on the error code: ERROR_DEVICE_NOT_CONNECTED has words of its
    // own, while ERROR_GEN_FAILURE is shown by its number, 31.
    EXPECT_EQ(DescribeOpenCheck(r.info), r.column);
    const std::string text = FormatDeviceList({r.info});
    EXPECT_NE(Lines(text)[1].find(r.column), std::string::npos);
    // True when the string is not empty. Rows without advice skip the search; only the kOpens row
    // goes on to prove that nothing was added.
    if (*r.advice) {
      EXPECT_NE(text.find(r.advice), std::string::npos);
    }
    if (r.info.open == OpenCheck::kOpens) {
      // Header, one row and the summary.
      EXPECT_EQ(Lines(text).size(), 3u);  // nothing to advise
    }
  }
}

// Two nodes denied: one step each, by the device's own identifiers.
TEST(DeviceList, PermissionDeniedNamesTheRuleStepForEachDevice) {
  HidInterfaceInfo other = Info("/dev/hidraw1", OpenCheck::kPermissionDenied, ERROR_ACCESS_DENIED);
  other.productId = 0x5751;
  const std::string text =
      FormatDeviceList({Info("/dev/hidraw0", OpenCheck::kPermissionDenied, ERROR_ACCESS_DENIED),
                        other, Info("/dev/hidraw2", OpenCheck::kPermissionDenied)});
  // Searching for both commands as one string also fixes their order and that nothing stands
  // between them.
  EXPECT_NE(text.find("    sudo corvel --udev-rule 0483 5750 --install\n"
                      "    sudo corvel --udev-rule 0483 5751 --install\n"),
            std::string::npos)
      << text;
  // hidraw0 and hidraw2 share 0483:5750, so their command may appear only once. The second search
  // starts one character past the first hit and must find nothing.
  EXPECT_EQ(text.find("5750 --install", text.find("5750 --install") + 1), std::string::npos);
}

// Crafted product names in the kernel's uevent file, read back through the
// inventory and shown in the table: the kernel's identity, the name escaped.
namespace fs = std::filesystem;
class CraftedStrings : public corvel::hid::testing::SysfsFixture {};

TEST_F(CraftedStrings, KernelIdentityAndEscapedNameWhateverTheDeviceWrote) {
  const std::string longName(300, 'L');
  struct Row {
    const char* what;
    std::string name;  // as the device gave it, in HID_NAME
    std::string shown;
  } rows[] = {
      {"a second HID_ID line", "Probe\nHID_ID=0003:0000DEAD:0000BEEF",
       "Probe\\x0aHID_ID=0003:0000DEAD:0000BEEF"},
      {"title, clear screen, colour", "\x1b]0;owned\x07\x1b[2J\x1b[31mACME",
       "\\x1b]0;owned\\x07\\x1b[2J\\x1b[31mACME"},
      {"carriage return", "Probe\rX", "Probe\\x0dX"},
      {"invalid UTF-8", "\xff\xfeProbe\xe6", "\\xff\\xfeProbe\\xe6"},
      {"very long", longName, longName},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const fs::path hid = "devices/usb1/1-1/1-1:1.0/0003:0483:5750.0001";
    // Each row starts from an empty tree, so no entry or uevent text of the row before can leak
    // into this one.
    fs::remove_all(m_sys);
    fs::create_directories(m_sys / "class" / "hidraw");
    AddUsbDevice("devices/usb1/1-1", "0200");
    AddHidraw("hidraw0", hid);
    // The name goes in raw, so a newline in it starts a real line in the file. In the first row a
    // second HID_ID line follows the true one; the table must still show 0483 and 5750, with the
    // rest as part of the name.
    corvel::hid::testing::WriteFileText(
        m_sys / hid / "uevent",
        "DRIVER=hid-generic\nHID_ID=0003:00000483:00005750\n"
        "HID_NAME=" +
            r.name +
            "\nHID_PHYS=usb-0000:00:14.0-1/input0\n"
            "HID_UNIQ=\nMODALIAS=hid:b0003g0001v00000483p00005750\n");
    // Has to come before the listing, which then reads this tree instead of the machine's own
    // devices.
    corvel::hid::hidraw::testing::SetHidrawRoots(m_sys.string(), m_dev.string());
    const auto infos = corvel::hid::ListHidInterfaceInfo();
    ASSERT_EQ(infos.size(), 1u);
    const auto lines = Lines(FormatDeviceList(infos));
    ASSERT_GE(lines.size(), 2u);
    // A plain file answers no ioctl: the probe fails, the uevent speaks.
    EXPECT_EQ(lines[1], (m_dev / "hidraw0").string() + "  0483  5750  0200  USB  " +
                            DescribeOpenCheck(infos[0]) + "  " + r.shown);
    for (const auto& line : lines) {
      // Taken as unsigned, bytes from 0x80 up are not mistaken for negative values, so only
      // control characters and DEL fail. A raw newline would not show here, since Lines splits at
      // it, but it would break the exact match above.
      for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << int{c};
    }
  }
}

// An empty list gives this sentence alone, without table header or summary.
TEST(DeviceList, NoInterfaceAtAllSaysSo) {
  EXPECT_EQ(FormatDeviceList({}),
            "No HID interface present. Is the device plugged in? (corvel --simulate adds a "
            "simulated one.)\n");
}

}  // namespace
