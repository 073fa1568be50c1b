// What the real Linux USB HID stack does on hidraw, seen with plain POSIX
// calls against configfs gadgets in the guest. The hidraw backend relies on
// each of these facts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/kernel/gadget/usb_gadget.h"
#include "tests/kernel/guest_gadgets.h"

using kgadget::GuestGadgetNamed;
using kgadget::ParseHex;
using Bytes = std::vector<uint8_t>;

namespace {

class Fd {
 public:
  explicit Fd(const std::string& path, int flags = O_RDWR) : m_fd(open(path.c_str(), flags)) {}
  ~Fd() {
    if (m_fd >= 0) close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd = -1;
};

// One report within ms, or nothing.
Bytes ReadWithin(int fd, int ms, size_t size = 4096) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) != 1 || !(p.revents & POLLIN)) return {};
  Bytes buf(size);
  const ssize_t n = read(fd, buf.data(), buf.size());
  if (n < 0) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

bool WriteBytes(int fd, const Bytes& b) {
  return write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size());
}

std::string SysfsLine(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::string s;
  std::getline(f, s);
  return s;
}

std::filesystem::path UsbDeviceOf(const std::string& hidraw) {
  // hidrawN/device is the HID device; its parent the interface, then the USB device.
  const auto node = std::filesystem::path(hidraw).filename();
  return std::filesystem::canonical("/sys/class/hidraw" / node / "device/../..");
}

TEST(HidrawIdentity, RawInfoAndUsbDeviceShowTheGadgetIdentifiers) {
  for (const char* name : {"unnum8", "num2x8", "unnum64"}) {
    SCOPED_TRACE(name);
    const auto g = GuestGadgetNamed(name);
    Fd fd(g.hidraw);
    ASSERT_GE(fd.get(), 0) << g.hidraw << ": " << std::strerror(errno);
    hidraw_devinfo info{};
    ASSERT_EQ(ioctl(fd.get(), HIDIOCGRAWINFO, &info), 0);
    EXPECT_EQ(info.bustype, BUS_USB);
    EXPECT_EQ(static_cast<uint16_t>(info.vendor), g.vid);
    EXPECT_EQ(static_cast<uint16_t>(info.product), g.pid);
    // The version is not in HIDIOCGRAWINFO; only the USB device's sysfs has it.
    const auto usb = UsbDeviceOf(g.hidraw);
    EXPECT_EQ(std::stoul(SysfsLine(usb / "bcdDevice"), nullptr, 16), g.bcd) << usb;
    EXPECT_EQ(std::stoul(SysfsLine(usb / "idVendor"), nullptr, 16), g.vid) << usb;
  }
}

struct InputRow {
  const char* gadget;
  std::string sent;      // written to /dev/hidgN
  size_t readSize;       // the reader's buffer
  std::string expected;  // what read() on hidraw returns
};

TEST(HidrawInput, ReportArrivesAsTheDeviceSentIt) {
  const InputRow rows[] = {
      // Unnumbered: no report-ID byte in front; a 9-byte read returns 8.
      {"unnum8", "0102030405060708", 9, "0102030405060708"},
      // Numbered: the ID stays the first byte.
      {"num2x8", "02a1a2a3a4a5a6a7a8", 9, "02a1a2a3a4a5a6a7a8"},
      // A report longer than the reader's buffer is cut, the rest lost.
      {"num2x8", "02b1b2b3b4b5b6b7b8", 4, "02b1b2b3"},
      {"unnum64", std::string(128, '5'), 256, std::string(128, '5')},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.gadget) + " " + r.sent);
    const auto g = GuestGadgetNamed(r.gadget);
    Fd host(g.hidraw);
    Fd dev(g.hidg);
    ASSERT_GE(host.get(), 0);
    ASSERT_GE(dev.get(), 0);
    ASSERT_TRUE(WriteBytes(dev.get(), ParseHex(r.sent)));
    EXPECT_EQ(ReadWithin(host.get(), 5000, r.readSize), ParseHex(r.expected));
  }
}

TEST(HidrawInput, KernelDropsReportsWithUnknownIdOrWrongLength) {
  const struct {
    const char* gadget;
    const char* bad;
  } rows[] = {
      {"num2x8", "05a1a2a3a4a5a6a7a8"},  // no report 5 in the descriptor
      {"unnum8", "01020304"},            // shorter than the 8-byte report
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.gadget) + " " + r.bad);
    const auto g = GuestGadgetNamed(r.gadget);
    Fd host(g.hidraw);
    Fd dev(g.hidg);
    Bytes good(g.reportLength, 0xee);
    if (g.reportId) good[0] = g.reportId;
    ASSERT_TRUE(WriteBytes(dev.get(), ParseHex(r.bad)));
    ASSERT_TRUE(WriteBytes(dev.get(), good));
    // The good report that followed is the first one the host sees.
    EXPECT_EQ(ReadWithin(host.get(), 5000), good);
    EXPECT_EQ(ReadWithin(host.get(), 300), Bytes{});
  }
}

TEST(HidrawOutput, WriteArrivesOnTheGadgetWithoutReportIdZero) {
  const struct {
    const char* gadget;
    const char* written;   // to hidraw
    const char* received;  // on /dev/hidgN
  } rows[] = {
      {"unnum8", "0011223344556677", "11223344556677"},
      {"unnum8", "00a1a2a3a4a5a6a7a8", "a1a2a3a4a5a6a7a8"},
      {"num2x8", "02c1c2c3c4c5c6c7c8", "02c1c2c3c4c5c6c7c8"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.gadget) + " " + r.written);
    const auto g = GuestGadgetNamed(r.gadget);
    Fd host(g.hidraw);
    Fd dev(g.hidg);
    ASSERT_TRUE(WriteBytes(host.get(), ParseHex(r.written))) << std::strerror(errno);
    EXPECT_EQ(ReadWithin(dev.get(), 5000), ParseHex(r.received));
  }
}

TEST(HidrawStall, FourWritesQueueThenWriteTimesOut) {
  // Nothing reads stall8's /dev/hidgN: the gadget keeps 4 output reports.
  const auto g = GuestGadgetNamed("stall8");
  Fd host(g.hidraw);
  const Bytes report = ParseHex("000102030405060708");
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(WriteBytes(host.get(), report)) << "write " << i;
  const auto t0 = std::chrono::steady_clock::now();
  errno = 0;
  EXPECT_EQ(write(host.get(), report.data(), report.size()), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
  std::printf("fifth write blocked %.2f s\n", took.count());
}

TEST(HidrawRemoval, UnbindWakesPollWithErrorThenReadsAndWritesFail) {
  const auto g = GuestGadgetNamed("gone8");
  Fd host(g.hidraw);
  ASSERT_GE(host.get(), 0);
  short revents = 0;
  std::thread waiter([&] {
    pollfd p{host.get(), POLLIN, 0};
    if (poll(&p, 1, 10000) == 1) revents = p.revents;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::ofstream(g.configfs + "/UDC") << "\n";
  waiter.join();
  EXPECT_EQ(revents & (POLLERR | POLLHUP), POLLERR | POLLHUP) << "revents " << revents;
  // Every read fails at once with EIO (it does not block); a write says ENODEV.
  uint8_t buf[9] = {};
  for (int i = 0; i < 2; ++i) {
    errno = 0;
    EXPECT_EQ(read(host.get(), buf, sizeof buf), -1);
    EXPECT_EQ(errno, EIO);
  }
  errno = 0;
  EXPECT_EQ(write(host.get(), buf, sizeof buf), -1);
  EXPECT_EQ(errno, ENODEV);
  // The node is gone for new opens; the old descriptor still closes.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(open(g.hidraw.c_str(), O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(HidrawTwins, SameIdsTwoVersionsListedInAStableOrder) {
  const auto a = GuestGadgetNamed("twin0100");
  const auto b = GuestGadgetNamed("twin0200");
  ASSERT_EQ(a.vid, b.vid);
  ASSERT_EQ(a.pid, b.pid);
  auto list = [] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("/sys/class/hidraw"))
      names.push_back(e.path().filename());
    return names;
  };
  const auto first = list();
  EXPECT_EQ(first.size(), 2u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list(), first);
  for (const auto& g : {a, b}) {
    SCOPED_TRACE(g.name);
    EXPECT_EQ(std::stoul(SysfsLine(UsbDeviceOf(g.hidraw) / "bcdDevice"), nullptr, 16), g.bcd);
  }
}

TEST(HidrawNonRoot, OpenIsDeniedWithEacces) {
  ASSERT_NE(geteuid(), 0u) << "run this case with USER set to a non-root user";
  const auto g = GuestGadgetNamed("unnum8");
  for (int flags : {O_RDWR, O_RDONLY, O_WRONLY}) {
    SCOPED_TRACE(flags);
    errno = 0;
    EXPECT_EQ(open(g.hidraw.c_str(), flags), -1);
    EXPECT_EQ(errno, EACCES);
  }
}

}  // namespace
