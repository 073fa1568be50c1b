// The program's device road on the real USB HID stack: the shipped search,
// reader and writer, through the Windows-shaped layer on hidraw, against
// the gadgets the guest runner made for the case.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "codec/hex_codec.h"
#include "device/device_connection.h"
#include "device/device_search.h"
#include "device/report_writer.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"
#include "tests/device/device_road.h"
#include "tests/kernel/gadget/usb_gadget.h"
#include "tests/kernel/gadget_end.h"
#include "tests/kernel/guest_gadgets.h"
#include "tests/platform/hid/hid_client.h"

namespace corvel::kernel_cases {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<BYTE>;
using device_testing::CloseDeviceHandles;
using device_testing::FixedIdentityHost;
using device_testing::ReaderThread;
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

// The shipped search for one identity, as if typed into the fields; what it
// opened stays in g_DeviceConnection until this goes.
struct Search {
  Search(WORD vid, WORD pid, WORD version) : host(vid, pid, version) {
    if (FindAndOpenDevice(host)) path = host.Candidates().back();
  }
  ~Search() { CloseDeviceHandles(); }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  FixedIdentityHost host;
  std::u16string path;  // of the interface opened; empty: none found
};

// Told by the shipped reader of each report it has queued.
// A write that went out or is on its way (its end told later).
bool Issued(const WriteResult& r) {
  return r.outcome == WriteOutcome::kDone || r.outcome == WriteOutcome::kPending;
}

class ArrivalCounter final : public ReportArrivalListener {
 public:
  void OnReportQueued() override {
    ++m_queued;
    SetEvent(m_arrived.h);
  }
  void OnDeviceRemoved() override {}  // the removal case looks at the read itself
  // Whether a report was queued within ms since the last call.
  bool WaitForReport(DWORD ms) {
    const bool arrived = WaitForSingleObject(m_arrived.h, ms) == WAIT_OBJECT_0;
    ResetEvent(m_arrived.h);
    return arrived;
  }
  int Queued() const { return m_queued; }

 private:
  std::atomic<int> m_queued{0};
  Event m_arrived;
};

// The reports the reader has queued, oldest first, taken off the queue.
std::vector<Bytes> TakeQueued() {
  ReceivedBatch batch;
  g_DeviceConnection.RecvQueue.Drain(batch);
  EXPECT_EQ(batch.dropped, 0u);
  std::vector<Bytes> reports;
  for (const ReceivedReport& r : batch.reports) reports.emplace_back(r.bytes, r.bytes + r.dwCount);
  return reports;
}

// The write event is the dialog's (made at start-up, closed with the window).
class KernelHid : public ::testing::Test {
 protected:
  void SetUp() override {
    m_handlesAtStart = win32::OpenHandleCount();
    g_DeviceConnection.ovWrite.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override {
    CloseDeviceHandles();
    TakeQueued();
    CloseHandle(g_DeviceConnection.ovWrite.hEvent);
    g_DeviceConnection.ovWrite.hEvent = nullptr;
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
  for (std::size_t i = 0; i < gadgets.size(); ++i) {
    const auto& g = gadgets[i];
    SCOPED_TRACE(g.name);
    Handle probe(hid::testing::OpenProbe(Wide(g.hidraw)));
    ASSERT_TRUE(probe.valid()) << GetLastError();
    HIDD_ATTRIBUTES attr{};
    ASSERT_TRUE(HidD_GetAttributes(probe.h, &attr));
    EXPECT_EQ(attr.VendorID, g.vid);
    EXPECT_EQ(attr.ProductID, g.pid);
    EXPECT_EQ(attr.VersionNumber, g.bcd);
    probe.Close();
    // The case's gadgets differ in their identity: each opens by its own,
    // after the search has passed over the ones listed before it.
    Search dev(g.vid, g.pid, g.bcd);
    EXPECT_EQ(dev.path, Wide(g.hidraw));
    EXPECT_EQ(dev.host.Candidates(),
              std::vector<std::u16string>(expected.begin(), expected.begin() + i + 1));
    EXPECT_TRUE(dev.host.Told().empty());
  }
}

TEST_F(KernelHidInput, ReportReadsAsTheProgramExpects) {
  const struct {
    const char* gadget;
    const char* sent;  // by the device
    const char* read;  // queued by the reader
  } rows[] = {
      // An unnumbered report reads with a leading 0 in place of the report ID.
      {"unnum8", "4142434445464748", "004142434445464748"},
      {"num2x8", "02a1a2a3a4a5a6a7a8", "02a1a2a3a4a5a6a7a8"},
      {"unnum64",
       "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"
       "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
       "00"
       "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"
       "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.gadget);
    const auto g = GuestGadgetNamed(r.gadget);
    Search dev(g.vid, g.pid, g.bcd);
    ASSERT_EQ(dev.path, Wide(g.hidraw));
    GadgetEnd end(g);
    ArrivalCounter arrivals;
    ReaderThread reader(arrivals);
    EXPECT_FALSE(arrivals.WaitForReport(50)) << "a report before the device sent one";
    ASSERT_TRUE(end.Send(ParseHex(r.sent)));
    ASSERT_TRUE(arrivals.WaitForReport(5000));
    reader.Stop();
    EXPECT_EQ(TakeQueued(), std::vector<Bytes>{ParseHex(r.read)});
    EXPECT_EQ(arrivals.Queued(), 1);
  }
}

TEST_F(KernelHidInput, EveryReportIsQueuedOnceAndInOrder) {
  const auto g = GuestGadgetNamed("unnum8");
  Search dev(g.vid, g.pid, g.bcd);
  ASSERT_EQ(dev.path, Wide(g.hidraw));
  GadgetEnd end(g);
  ArrivalCounter arrivals;
  ReaderThread reader(arrivals);
  constexpr int kReports = 20;  // well within the 64 hidraw keeps unread
  std::vector<Bytes> expected;
  for (int i = 0; i < kReports; ++i) {
    const Bytes sent(8, static_cast<BYTE>(i + 1));
    ASSERT_TRUE(end.Send(sent));
    expected.push_back(Bytes{0});
    expected.back().insert(expected.back().end(), sent.begin(), sent.end());
  }
  for (const auto until = Clock::now() + 5s; arrivals.Queued() < kReports && Clock::now() < until;)
    arrivals.WaitForReport(100);
  reader.Stop();
  EXPECT_EQ(TakeQueued(), expected);
}

// Waits for the shipped writer's last write and gives its byte count, or
// -1 when it did not complete within ms or failed.
long WrittenWithin(DWORD ms) {
  DeviceConnection& c = g_DeviceConnection;
  if (WaitForSingleObject(c.ovWrite.hEvent, ms) != WAIT_OBJECT_0) return -1;
  DWORD n = 0;
  return GetOverlappedResult(c.hWrite, &c.ovWrite, &n, TRUE) ? static_cast<long>(n) : -1;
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
    Search dev(g.vid, g.pid, g.bcd);
    ASSERT_EQ(dev.path, Wide(g.hidraw));
    GadgetEnd end(g);
    const CString text(r.typed);
    Bytes bytes(static_cast<size_t>(text.GetLength() / 2));
    ASSERT_TRUE(HexStringToBytes(text, bytes.data()));
    ASSERT_TRUE(Issued(WriteReport(bytes.data(), static_cast<DWORD>(bytes.size()))));
    EXPECT_EQ(WrittenWithin(5000), static_cast<long>(bytes.size()));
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
    Search dev(want.vid, want.pid, want.bcd);
    ASSERT_EQ(dev.path, Wide(want.hidraw));
    // The handle reaches that gadget, not its twin.
    GadgetEnd end(want);
    BYTE report[] = {0, 0x5A, 0xA5};
    ASSERT_TRUE(Issued(WriteReport(report, sizeof report)));
    ASSERT_EQ(WrittenWithin(5000), 3);
    EXPECT_EQ(end.Receive(5000), Bytes({0x5A, 0xA5}));
  }
  Search none(v1.vid, v1.pid, 0x0300);
  EXPECT_TRUE(none.path.empty());
  EXPECT_EQ(none.host.Told(), std::vector<std::u16string>{u"没有找到适合的设备"});
  EXPECT_FALSE(g_DeviceConnection.hWrite != INVALID_HANDLE_VALUE ||
               g_DeviceConnection.hRead != INVALID_HANDLE_VALUE);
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
  // The search's exclusive probe open meets the same refusal.
  EXPECT_EQ(hid::testing::OpenProbe(Wide(denied.hidraw)), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  Search dev(open.vid, open.pid, open.bcd);
  EXPECT_EQ(dev.host.ProbeFailures(), std::vector<std::u16string>{Wide(denied.hidraw)});
  EXPECT_TRUE(dev.host.Told().empty());
  ASSERT_EQ(dev.path, Wide(open.hidraw));
  // The echo player answers: the exchange works on the interface found.
  ArrivalCounter arrivals;
  ReaderThread reader(arrivals);
  BYTE out[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  ASSERT_TRUE(Issued(WriteReport(out, sizeof out)));
  ASSERT_TRUE(arrivals.WaitForReport(5000));
  reader.Stop();
  EXPECT_EQ(TakeQueued(), std::vector<Bytes>{ParseHex("001122334455667700")});
  EXPECT_EQ(WrittenWithin(5000), static_cast<long>(sizeof out));
}

TEST_F(KernelHidRemoval, PendingReadEndsTheReaderWaitsWithoutSpinningCloseWorks) {
  const auto g = GuestGadgetNamed("gone8");
  Search dev(g.vid, g.pid, g.bcd);
  ASSERT_EQ(dev.path, Wide(g.hidraw));
  const auto listed = [&] {
    for (const auto& p : EnumerateHidPaths())
      if (p == Wide(g.hidraw)) return true;
    return false;
  };

  // The shipped reader, its read pending; then the device is unplugged.
  ArrivalCounter arrivals;
  ReaderThread reader(arrivals);
  std::this_thread::sleep_for(200ms);
  const double cpuPending = CpuSeconds();
  std::this_thread::sleep_for(200ms);
  EXPECT_LT(CpuSeconds() - cpuPending, 0.1) << "the reader spins while its read is pending";
  std::ofstream(g.configfs + "/UDC") << "\n";  // unplugged

  // The host drops the node a moment after the pending read has ended.
  for (const auto until = Clock::now() + 5s; listed() && Clock::now() < until;)
    std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(listed());
  std::this_thread::sleep_for(100ms);
  const double cpu0 = CpuSeconds();
  std::this_thread::sleep_for(1s);
  const double cpu = CpuSeconds() - cpu0;
  std::printf("after removal: %.3f s CPU in 1 s\n", cpu);
  EXPECT_LT(cpu, 0.2) << "the reader spins";
  EXPECT_EQ(arrivals.Queued(), 0) << "the ended read was queued as a report";

  const auto t0 = Clock::now();
  reader.Stop();
  EXPECT_TRUE(TakeQueued().empty());
  DeviceConnection& c = g_DeviceConnection;
  EXPECT_TRUE(CloseHandle(c.hRead));
  EXPECT_TRUE(CloseHandle(c.hWrite));
  c.hRead = c.hWrite = INVALID_HANDLE_VALUE;
  EXPECT_LT(Clock::now() - t0, 1s);

  Search again(g.vid, g.pid, g.bcd);
  EXPECT_TRUE(again.path.empty());
  EXPECT_EQ(again.host.Told(), std::vector<std::u16string>{u"没有找到适合的设备"});
}

TEST_F(KernelHidStall, NoSendHoldsTheCallerAndClosingDoesNotHang) {
  const auto g = GuestGadgetNamed("stall8");  // nothing reads its /dev/hidgN
  Search dev(g.vid, g.pid, g.bcd);
  ASSERT_EQ(dev.path, Wide(g.hidraw));
  DeviceConnection& c = g_DeviceConnection;

  // Sends through the shipped writer (at most 50 ms each) until one stays
  // in the kernel; a slow completion under emulation is waited for.
  BYTE report[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  int taken = 0;
  bool stuck = false;
  for (int i = 0; i < 8 && !stuck; ++i) {
    SCOPED_TRACE(i);
    const auto t0 = Clock::now();
    EXPECT_TRUE(Issued(WriteReport(report, sizeof report)));
    EXPECT_LT(Clock::now() - t0, 1s);
    if (WaitForSingleObject(c.ovWrite.hEvent, 2000) == WAIT_OBJECT_0) {
      ++taken;
    } else {
      stuck = true;
    }
  }
  // The gadget queued four reports; the fifth is stuck in the kernel, and
  // the next send is refused without waiting for it.
  EXPECT_EQ(taken, 4);
  ASSERT_TRUE(stuck);
  EXPECT_TRUE(c.bWritePending);
  auto t0 = Clock::now();
  EXPECT_EQ(WriteReport(report, sizeof report).outcome, WriteOutcome::kBusy);
  EXPECT_LT(Clock::now() - t0, 1s);

  t0 = Clock::now();
  EXPECT_TRUE(CloseHandle(c.hWrite));
  c.hWrite = INVALID_HANDLE_VALUE;
  EXPECT_LT(Clock::now() - t0, 1s);
  DWORD n = 9;
  EXPECT_FALSE(GetOverlappedResult(INVALID_HANDLE_VALUE, &c.ovWrite, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  EXPECT_EQ(n, 0u);
  // While that write is still in the kernel (it gives up after 5 s): the
  // other handle, then another device's open, which the kernel holds up.
  const auto seconds = [](auto since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  };
  t0 = Clock::now();
  HIDD_ATTRIBUTES attr{};
  const BOOL attrOk = HidD_GetAttributes(c.hRead, &attr);
  const double attrS = seconds(t0);
  t0 = Clock::now();
  CloseHandle(c.hRead);
  c.hRead = INVALID_HANDLE_VALUE;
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
