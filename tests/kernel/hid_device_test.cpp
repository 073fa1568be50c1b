// The program's device road on the real USB HID stack: the search, the
// reader's and the writer's calls, through the Windows-shaped layer on
// hidraw, against the gadgets the guest runner made for the case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "codec/hex_codec.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"
#include "tests/kernel/gadget/usb_gadget.h"
#include "tests/kernel/gadget_end.h"
#include "tests/kernel/guest_gadgets.h"
#include "tests/kernel/program_search.h"

namespace corvel::kernel_cases {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<BYTE>;
using hid::testing::EnumerateHidPaths;
using hid::testing::Event;
using hid::testing::Handle;
using hid::testing::OpenShared;
using kgadget::GadgetEnd;
using kgadget::GuestGadgetNamed;
using kgadget::ParseHex;

std::u16string Wide(const std::string& s) { return {s.begin(), s.end()}; }

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class KernelHid : public ::testing::Test {
 protected:
  void SetUp() override { m_handlesAtStart = win32::OpenHandleCount(); }
  void TearDown() override {
    EXPECT_EQ(win32::OpenHandleCount(), m_handlesAtStart) << "handles leaked";
  }
  std::size_t m_handlesAtStart = 0;
};

using KernelHidIdentity = KernelHid;
using KernelHidInput = KernelHid;
using KernelHidOutput = KernelHid;
using KernelHidTwins = KernelHid;
using KernelHidAccess = KernelHid;
using KernelHidRemoval = KernelHid;
using KernelHidStall = KernelHid;

TEST_F(KernelHidIdentity, ListShowsEachGadgetInOrderWithItsThreeIdentifiers) {
  const auto gadgets = kgadget::GuestGadgets();
  ASSERT_FALSE(gadgets.empty());
  std::vector<std::u16string> expected;
  for (const auto& g : gadgets) expected.push_back(Wide(g.hidraw));
  ASSERT_EQ(EnumerateHidPaths(), expected);
  for (const auto& g : gadgets) {
    SCOPED_TRACE(g.name);
    Handle probe(hid::testing::OpenProbe(Wide(g.hidraw)));
    ASSERT_TRUE(probe.valid()) << GetLastError();
    HIDD_ATTRIBUTES attr{};
    ASSERT_TRUE(HidD_GetAttributes(probe.h, &attr));
    EXPECT_EQ(attr.VendorID, g.vid);
    EXPECT_EQ(attr.ProductID, g.pid);
    EXPECT_EQ(attr.VersionNumber, g.bcd);
  }
}

TEST_F(KernelHidInput, ReportReadsAsTheProgramExpects) {
  const struct {
    const char* gadget;
    const char* sent;  // by the device
    DWORD readSize;
    const char* read;
  } rows[] = {
      // The program's 9-byte read of an unnumbered 8-byte report: a leading 0.
      {"unnum8", "4142434445464748", 9, "004142434445464748"},
      {"num2x8", "02a1a2a3a4a5a6a7a8", 9, "02a1a2a3a4a5a6a7a8"},
      {"unnum64",
       "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"
       "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
       256,
       "00"
       "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"
       "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.gadget);
    const auto g = GuestGadgetNamed(r.gadget);
    SearchResult dev;
    FindAndOpen(g.vid, g.pid, g.bcd, &dev);
    ASSERT_EQ(dev.path, Wide(g.hidraw));
    GadgetEnd end(g);
    Event e;
    OVERLAPPED ov{};
    ov.hEvent = e.h;
    Bytes buf(256, 0xEE);
    EXPECT_FALSE(ReadFile(dev.hRead.h, buf.data(), r.readSize, nullptr, &ov));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    ASSERT_TRUE(end.Send(ParseHex(r.sent)));
    ASSERT_EQ(WaitForSingleObject(e.h, 5000), WAIT_OBJECT_0);
    DWORD n = 0;
    ASSERT_TRUE(GetOverlappedResult(dev.hRead.h, &ov, &n, TRUE));
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + n), ParseHex(r.read));
  }
}

TEST_F(KernelHidOutput, HexTextReachesTheGadget) {
  const struct {
    const char* gadget;
    const char16_t* typed;  // the send field, converted as the program does
    const char* received;   // on /dev/hidgN
  } rows[] = {
      // Byte 0 is the report ID; 0 (unnumbered) does not go on the wire.
      {"unnum8", u"0011223344556677", "11223344556677"},
      {"num2x8", u"02c1c2c3c4c5c6c7c8", "02c1c2c3c4c5c6c7c8"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.gadget);
    const auto g = GuestGadgetNamed(r.gadget);
    SearchResult dev;
    FindAndOpen(g.vid, g.pid, g.bcd, &dev);
    ASSERT_EQ(dev.path, Wide(g.hidraw));
    GadgetEnd end(g);
    const CString text(r.typed);
    Bytes bytes(static_cast<size_t>(text.GetLength() / 2));
    ASSERT_TRUE(HexStringToBytes(text, bytes.data()));
    Event e;
    OVERLAPPED ov{};
    ov.hEvent = e.h;
    WriteFile(dev.hWrite.h, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &ov);
    ASSERT_EQ(WaitForSingleObject(e.h, 5000), WAIT_OBJECT_0);
    DWORD n = 0;
    EXPECT_TRUE(GetOverlappedResult(dev.hWrite.h, &ov, &n, TRUE));
    EXPECT_EQ(n, bytes.size());
    EXPECT_EQ(end.Receive(5000), ParseHex(r.received));
  }
}

TEST_F(KernelHidTwins, SameIdsTwoVersionsStableOrderAndTheMatchingVersionOpens) {
  const auto v1 = GuestGadgetNamed("twin0100");
  const auto v2 = GuestGadgetNamed("twin0200");
  ASSERT_EQ(v1.vid, v2.vid);
  ASSERT_EQ(v1.pid, v2.pid);
  const std::vector<std::u16string> order = {Wide(v1.hidraw), Wide(v2.hidraw)};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(EnumerateHidPaths(), order) << "enumeration " << i;

  for (const auto& want : {v2, v1}) {
    SCOPED_TRACE(want.name);
    SearchResult dev;
    FindAndOpen(want.vid, want.pid, want.bcd, &dev);
    ASSERT_EQ(dev.path, Wide(want.hidraw));
    // The handle reaches that gadget, not its twin.
    GadgetEnd end(want);
    Event e;
    OVERLAPPED ov{};
    ov.hEvent = e.h;
    BYTE report[] = {0, 0x5A, 0xA5};
    WriteFile(dev.hWrite.h, report, sizeof report, nullptr, &ov);
    ASSERT_EQ(WaitForSingleObject(e.h, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(end.Receive(5000), Bytes({0x5A, 0xA5}));
  }
  SearchResult none;
  FindAndOpen(v1.vid, v1.pid, 0x0300, &none);
  EXPECT_TRUE(none.path.empty());
  EXPECT_FALSE(none.hWrite.valid() || none.hRead.valid());
}

TEST_F(KernelHidAccess, DeniedNodeFailsWithAccessDeniedAndTheSearchGoesOn) {
  ASSERT_NE(geteuid(), 0u) << "run this case with USER set to a non-root user";
  const auto denied = GuestGadgetNamed("unnum8");  // root:root 0600
  const auto open = GuestGadgetNamed("echo8");     // same identifiers, made 0666
  ASSERT_EQ(denied.vid, open.vid);
  ASSERT_EQ(denied.bcd, open.bcd);
  for (DWORD access : {GENERIC_READ | GENERIC_WRITE, DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ}}) {
    SCOPED_TRACE(access);
    EXPECT_EQ(OpenShared(Wide(denied.hidraw), access), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  SearchResult dev;
  FindAndOpen(open.vid, open.pid, open.bcd, &dev);
  EXPECT_EQ(dev.probeFailures, std::vector<DWORD>{ERROR_ACCESS_DENIED});
  ASSERT_EQ(dev.path, Wide(open.hidraw));
  // The echo player answers: the exchange works on the interface found.
  Event re, we;
  OVERLAPPED rov{}, wov{};
  rov.hEvent = re.h;
  wov.hEvent = we.h;
  BYTE in[256] = {};
  ReadFile(dev.hRead.h, in, 9, nullptr, &rov);
  BYTE out[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  WriteFile(dev.hWrite.h, out, sizeof out, nullptr, &wov);
  ASSERT_EQ(WaitForSingleObject(re.h, 5000), WAIT_OBJECT_0);
  DWORD n = 0;
  ASSERT_TRUE(GetOverlappedResult(dev.hRead.h, &rov, &n, TRUE));
  EXPECT_EQ(Bytes(in, in + n), ParseHex("001122334455667700"));
  ASSERT_EQ(WaitForSingleObject(we.h, 5000), WAIT_OBJECT_0);
}

TEST_F(KernelHidRemoval, PendingReadEndsTheReaderWaitsWithoutSpinningCloseWorks) {
  const auto g = GuestGadgetNamed("gone8");
  SearchResult dev;
  FindAndOpen(g.vid, g.pid, g.bcd, &dev);
  ASSERT_EQ(dev.path, Wide(g.hidraw));

  // The reader's loop: one 9-byte read pending, waiting on read and stop.
  Event stop;
  std::atomic<int> passes{0}, reports{0}, emptyCompletions{0};
  std::thread reader([&] {
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE waits[] = {ov.hEvent, stop.h};
    BYTE buf[256];
    for (;;) {
      ++passes;
      ResetEvent(ov.hEvent);
      std::fill(std::begin(buf), std::end(buf), 0);
      ReadFile(dev.hRead.h, buf, 9, nullptr, &ov);
      const DWORD w = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (w == WAIT_OBJECT_0 + 1) break;
      if (w != WAIT_OBJECT_0) continue;
      DWORD n = 0;
      GetOverlappedResult(dev.hRead.h, &ov, &n, TRUE);
      ++(n ? reports : emptyCompletions);
    }
    CloseHandle(ov.hEvent);
  });
  std::this_thread::sleep_for(200ms);  // the read is pending
  ASSERT_EQ(passes, 1);
  std::ofstream(g.configfs + "/UDC") << "\n";  // unplugged

  const auto deadline = Clock::now() + 5s;
  while (emptyCompletions == 0 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(emptyCompletions, 1) << "the pending read did not end with 0 bytes";
  EXPECT_EQ(reports, 0);
  const double cpu0 = CpuSeconds();
  const int passes0 = passes;
  std::this_thread::sleep_for(1s);
  const double cpu = CpuSeconds() - cpu0;
  std::printf("after removal: %d reader passes, %.3f s CPU in 1 s\n", passes - passes0, cpu);
  EXPECT_LT(cpu, 0.2) << "the reader spins";
  EXPECT_EQ(passes, passes0);

  SetEvent(stop.h);
  reader.join();
  const auto t0 = Clock::now();
  EXPECT_TRUE(CloseHandle(dev.hRead.h));
  EXPECT_TRUE(CloseHandle(dev.hWrite.h));
  dev.hRead.h = dev.hWrite.h = INVALID_HANDLE_VALUE;
  EXPECT_LT(Clock::now() - t0, 1s);

  // The host drops the node a moment after the read has ended.
  const auto listed = [&] {
    for (const auto& p : EnumerateHidPaths())
      if (p == Wide(g.hidraw)) return true;
    return false;
  };
  for (const auto until = Clock::now() + 2s; listed() && Clock::now() < until;)
    std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(listed());
  SearchResult again;
  FindAndOpen(g.vid, g.pid, g.bcd, &again);
  EXPECT_TRUE(again.path.empty());
}

TEST_F(KernelHidStall, NoSendHoldsTheCallerAndClosingDoesNotHang) {
  const auto g = GuestGadgetNamed("stall8");  // nothing reads its /dev/hidgN
  SearchResult dev;
  FindAndOpen(g.vid, g.pid, g.bcd, &dev);
  ASSERT_EQ(dev.path, Wide(g.hidraw));

  // Sends as the writer makes them: start the write, wait at most 50 ms.
  constexpr int kSends = 6;
  Event events[kSends];
  OVERLAPPED ov[kSends] = {};
  BYTE report[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (int i = 0; i < kSends; ++i) {
    SCOPED_TRACE(i);
    ov[i].hEvent = events[i].h;
    const auto t0 = Clock::now();
    if (!WriteFile(dev.hWrite.h, report, sizeof report, nullptr, &ov[i])) {
      EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
      WaitForSingleObject(ov[i].hEvent, 50);
    }
    EXPECT_LT(Clock::now() - t0, 1s);
  }
  // The gadget queued four reports; the fifth is stuck in the kernel.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(WaitForSingleObject(events[i].h, 2000), WAIT_OBJECT_0);
  EXPECT_FALSE(events[4].IsSet());

  auto t0 = Clock::now();
  EXPECT_TRUE(CloseHandle(dev.hWrite.h));
  dev.hWrite.h = INVALID_HANDLE_VALUE;
  EXPECT_LT(Clock::now() - t0, 1s);
  for (int i = 4; i < kSends; ++i) {
    DWORD n = 9;
    EXPECT_FALSE(GetOverlappedResult(INVALID_HANDLE_VALUE, &ov[i], &n, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_EQ(n, 0u);
  }
  // While that write is still in the kernel (it gives up after 5 s): the
  // other handle, then another device's open, which the kernel holds up.
  const auto seconds = [](auto since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  };
  t0 = Clock::now();
  HIDD_ATTRIBUTES attr{};
  const BOOL attrOk = HidD_GetAttributes(dev.hRead.h, &attr);
  const double attrS = seconds(t0);
  t0 = Clock::now();
  dev.hRead.Close();
  const double closeS = seconds(t0);
  t0 = Clock::now();
  Handle probe(hid::testing::OpenProbe(Wide(GuestGadgetNamed("unnum8").hidraw)));
  const double openS = seconds(t0);
  EXPECT_TRUE(probe.valid());
  // The program closes both handles on the UI thread.
  EXPECT_LT(closeS, 1.0) << "closing the read handle waited for the stuck write";
  std::printf(
      "with a write stuck in the kernel: HidD_GetAttributes on the read handle %.3f s (%s), "
      "closing the read handle %.3f s, opening another device %.3f s\n",
      attrS, attrOk ? "ok" : "failed", closeS, openS);
}

}  // namespace
}  // namespace corvel::kernel_cases
