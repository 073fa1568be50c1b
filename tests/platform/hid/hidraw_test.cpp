// The hidraw backend on what this machine offers: fixture sysfs trees for
// the enumeration and identity walk, a socket standing in for a node's fd
// for the report layout, and a real file the user may not open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/hid/hid_descriptor.h"
#include "platform/hid/hidpi.h"
#include "platform/hid/hidraw/hidraw_file.h"
#include "platform/hid/hidraw/hidraw_sysfs.h"
#include "platform/hid/report_descriptor.h"
#include "platform/win32/cstring.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"
#include "tests/platform/hid/hid_client.h"
#include "tests/platform/hid/sysfs_fixture.h"
#include "tests/support/hidraw_testing.h"

namespace corvel::hid::hidraw {
namespace {

namespace fs = std::filesystem;
using hid::testing::Event;
using hid::testing::Handle;
using hid::testing::SysfsFixture;
using hid::testing::WriteFileText;

const fs::path kBus = "devices/pci0000:00/0000:00:14.0/usb1";

TEST_F(SysfsFixture, ListsNodesInDeviceTreeOrderNotNumberOrder) {
  AddUsbDevice(kBus, "0608");  // the root hub has one too: the nearest wins
  AddUsbDevice(kBus / "1-1", "0200");
  AddUsbDevice(kBus / "1-2", "0201");
  // Plugged in together, the second port's device got the lower number.
  AddHidraw("hidraw1", kBus / "1-1/1-1:1.0/0003:0483:5750.0002");
  AddHidraw("hidraw0", kBus / "1-2/1-2:1.0/0003:0483:5750.0003");
  AddHidraw("hidraw2", "devices/virtual/misc/uhid/0005:046D:B01A.0004");
  WriteFileText(m_sys / "devices/virtual/misc/uhid/0005:046D:B01A.0004/input/input7/id/version",
                "0111\n");
  AddHidraw("hidraw3", "devices/platform/i2c/0018:06CB:7E7E.0005");  // no version anywhere

  auto nodes = ListHidrawNodes(m_sys.string(), m_dev.string());
  std::vector<std::string> names;
  for (const auto& n : nodes) names.push_back(n.name);
  EXPECT_EQ(names, (std::vector<std::string>{"hidraw1", "hidraw0", "hidraw3", "hidraw2"}));

  struct Row {
    const char* name;
    WORD version;
  } rows[] = {
      {"hidraw1", 0x0200},  // bcdDevice two levels up
      {"hidraw0", 0x0201},
      {"hidraw2", 0x0111},  // not on USB: the input device's version
      {"hidraw3", 0},       // neither: 0
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(VersionNumberOf(HidDeviceOfNode(m_sys.string(), r.name)), r.version);
  }

  // The same order through the calls, with the node paths as device paths.
  testing::SetHidrawRoots(m_sys.string(), m_dev.string());
  std::vector<std::u16string> expected;
  for (const char* n : {"hidraw1", "hidraw0", "hidraw3", "hidraw2"}) {
    expected.push_back(CString::FromUtf8((m_dev / n).string()).str());
  }
  EXPECT_EQ(hid::testing::EnumerateHidPaths(), expected);
}

TEST_F(SysfsFixture, NoHidrawClassMeansAnEmptyList) {
  fs::remove_all(m_sys / "class" / "hidraw");
  testing::SetHidrawRoots(m_sys.string(), m_dev.string());
  EXPECT_TRUE(hid::testing::EnumerateHidPaths().empty());
  testing::DisableHidraw();
  EXPECT_TRUE(hid::testing::EnumerateHidPaths().empty());
}

TEST_F(SysfsFixture, NodeTheUserMayNotOpenIsAccessDenied) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  AddHidraw("hidraw0", kBus / "1-1/1-1:1.0/0003:0483:5750.0002");
  ::chmod((m_dev / "hidraw0").c_str(), 0600);
  ::chmod(m_root.c_str(), 0755);
  testing::SetHidrawRoots(m_sys.string(), m_dev.string());
  const std::u16string path = CString::FromUtf8((m_dev / "hidraw0").string()).str();
  // A child drops to an unprivileged user and tries the program's opens.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) _exit(2);
    for (DWORD access : {GENERIC_READ | GENERIC_WRITE, DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ}}) {
      if (hid::testing::OpenShared(path, access) != INVALID_HANDLE_VALUE) _exit(3);
      if (GetLastError() != ERROR_ACCESS_DENIED) _exit(4);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A socket stands in for the node: the layout rule is the backend's.
TEST(HidrawFile, UnnumberedReportsGetALeadingZeroNumberedOnesPassAsTheyAre) {
  for (bool numbered : {false, true}) {
    SCOPED_TRACE(numbered ? "numbered" : "unnumbered");
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    Handle h(win32::InsertHandle(
        std::make_shared<HidrawFile>(fds[0], GENERIC_READ | GENERIC_WRITE,
                                     MakeVendorReportDescriptor(numbered, 2, 8, 8), "", "")));
    Event e;
    OVERLAPPED ov{};
    ov.hEvent = e.h;
    const BYTE report[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (DWORD readSize : {256u, 9u, 1u}) {
      SCOPED_TRACE(readSize);
      ASSERT_EQ(::send(fds[1], report, sizeof report, 0), 8);
      BYTE buf[256] = {};
      DWORD n = 0;
      ReadFile(h.h, buf, readSize, nullptr, &ov);
      ASSERT_TRUE(GetOverlappedResult(h.h, &ov, &n, FALSE));
      const std::vector<BYTE> whole = numbered ? std::vector<BYTE>(report, report + 8)
                                               : std::vector<BYTE>{0, 1, 2, 3, 4, 5, 6, 7, 8};
      EXPECT_EQ(std::vector<BYTE>(buf, buf + n),
                std::vector<BYTE>(whole.begin(),
                                  whole.begin() + std::min<DWORD>(readSize, whole.size())));
    }
    // Output reports pass through unchanged, report ID 0 included.
    const BYTE out[3] = {0, 0x11, 0x22};
    WriteFile(h.h, out, sizeof out, nullptr, &ov);
    DWORD n = 0;
    ASSERT_TRUE(GetOverlappedResult(h.h, &ov, &n, TRUE));
    BYTE got[8] = {};
    EXPECT_EQ(::recv(fds[1], got, sizeof got, 0), 3);
    EXPECT_EQ(std::vector<BYTE>(got, got + 3), std::vector<BYTE>(out, out + 3));
    // A socket is no hidraw node: the identity ioctl fails cleanly.
    HIDD_ATTRIBUTES attr{};
    EXPECT_FALSE(HidD_GetAttributes(h.h, &attr));
    ::close(fds[1]);
  }
}

// The layout is parsed when the node opens and shared after: the numbering
// of reads, HidP_GetCaps and the commands' checks all read that one.
TEST(HidrawFile, TheLayoutParsedAtOpenIsTheOneEveryCallReads) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  const std::vector<std::uint8_t> descriptor = MakeVendorReportDescriptor(true, 2, 12, 8);
  Handle h(win32::InsertHandle(
      std::make_shared<HidrawFile>(fds[0], GENERIC_READ | GENERIC_WRITE, descriptor, "", "")));
  std::shared_ptr<const hidparse::ReportLayout> first, again;
  ASSERT_TRUE(GetReportLayout(h.h, &first));
  ASSERT_TRUE(GetReportLayout(h.h, &again));
  EXPECT_EQ(first, again);
  EXPECT_TRUE(first->numbered);
  EXPECT_EQ(first->MaxReportBytes(hidparse::ReportKind::kInput), 13u);
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  ASSERT_TRUE(HidD_GetPreparsedData(h.h, &preparsed));
  HIDP_CAPS caps{};
  EXPECT_EQ(HidP_GetCaps(preparsed, &caps), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(caps.InputReportByteLength, 13);
  EXPECT_EQ(caps.OutputReportByteLength, 9);
  EXPECT_TRUE(HidD_FreePreparsedData(preparsed));

  EXPECT_FALSE(GetReportLayout(h.h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  Event notAFile;
  EXPECT_FALSE(GetReportLayout(notAFile.h, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  ::close(fds[1]);
}

}  // namespace
}  // namespace corvel::hid::hidraw
