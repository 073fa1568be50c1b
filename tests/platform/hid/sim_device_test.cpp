// The simulator's own controls: refusals, attributes failure, echo, the
// bounded input queue, the emitter, stall and release; its feature report,
// input get-report and report descriptor through the HidD_ calls.
#include "platform/hid/sim/sim_device.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/hid/hid_descriptor.h"
#include "platform/hid/hidparse/report_layout.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"
#include "tests/platform/hid/hid_client.h"
#include "tests/support/hidraw_testing.h"

namespace corvel::hid::sim {
namespace {

using hid::testing::Event;
using hid::testing::Handle;
using hid::testing::OpenProbe;
using hid::testing::OpenShared;

// Fixture for the tests below. hidraw is off while a test runs, and each test has to end with as
// many open handles as it began with. gtest calls TearDown after the test body has returned, so
// the body's local Handle and Event objects are already destroyed when the count is compared.
class SimDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hidraw::testing::DisableHidraw();
    // The baseline for TearDown, read before the test body opens anything.
    m_handles = win32::OpenHandleCount();
  }
  void TearDown() override {
    // The devices go before the count is compared, so a handle still kept on a device's behalf
    // after its removal shows up as a mismatch.
    RemoveAllSimDevices();
    hidraw::testing::RestoreHidrawDefaults();
    EXPECT_EQ(win32::OpenHandleCount(), m_handles);
  }
  std::size_t m_handles = 0;
};

TEST_F(SimDeviceTest, EachOpenAndTheAttributesQueryCanBeRefusedSeparately) {
  struct Row {
    const char* what;
    SimDeviceConfig config;
    // Expected outcome of each open and of the attributes query. Refusing any one of the three
    // opens also makes bothWays false, even in the probe row, where the separate write and read
    // opens still succeed.
    bool probe, write, read, attributes;
    bool bothWays;  // the commands' one shared open: as a node's permissions
  } rows[] = {
      {"nothing refused", {}, true, true, true, true, true},
      {"probe open", {.refuseProbeOpen = true}, false, true, true, true, false},
      {"write open", {.refuseWriteOpen = true}, true, false, true, true, false},
      {"read open", {.refuseReadOpen = true}, true, true, false, true, false},
      {"attributes", {.failAttributes = true}, true, true, true, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto dev = SimDevice::Add(r.config);
    Handle probe(OpenProbe(dev->Path()));
    EXPECT_EQ(probe.valid(), r.probe);
    if (!r.probe) {
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    // The query goes through the probe handle, so the attributes column is not checked in the row
    // that refuses the probe open.
    if (probe.valid()) {
      HIDD_ATTRIBUTES a{};
      EXPECT_EQ(HidD_GetAttributes(probe.h, &a) != FALSE, r.attributes);
    }
    probe.Close();
    Handle wr(OpenShared(dev->Path(), GENERIC_WRITE));
    EXPECT_EQ(wr.valid(), r.write);
    Handle rd(OpenShared(dev->Path(), GENERIC_READ));
    EXPECT_EQ(rd.valid(), r.read);
    Handle both(OpenShared(dev->Path(), GENERIC_READ | GENERIC_WRITE));
    EXPECT_EQ(both.valid(), r.bothWays);
    dev->Remove();
  }
}

TEST_F(SimDeviceTest, EchoSendsEachOutputReportBackAsAnInputReport) {
  auto dev = SimDevice::Add({.echo = true});
  Handle wr(OpenShared(dev->Path(), GENERIC_WRITE));
  Handle rd(OpenShared(dev->Path(), GENERIC_READ));
  Event we, re;
  OVERLAPPED wov{}, rov{};
  wov.hEvent = we.h;
  rov.hEvent = re.h;
  BYTE in[256];
  // The read is started before the write, so the echo has to complete a read that is already
  // pending.
  ASSERT_FALSE(ReadFile(rd.h, in, sizeof in, nullptr, &rov));
  // Byte 0 is the report ID slot, 0 on an unnumbered device; the 8 data bytes follow, which makes
  // 9 bytes both written and echoed.
  const BYTE out[9] = {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  EXPECT_TRUE(WriteFile(wr.h, out, sizeof out, nullptr, &wov));  // taken at once
  DWORD n = 0;
  // Waits until the echo has completed the read. The vectors compared next also check n, which
  // must be 9.
  ASSERT_TRUE(GetOverlappedResult(rd.h, &rov, &n, TRUE));
  EXPECT_EQ(std::vector<BYTE>(in, in + n), std::vector<BYTE>(out, out + 9));
  EXPECT_EQ(dev->WrittenReports(), (std::vector<std::vector<BYTE>>{{out, out + 9}}));

  // Shorter than 2 bytes: refused as hidraw refuses it, and still counted.
  EXPECT_FALSE(WriteFile(wr.h, out, 1, nullptr, &wov));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(dev->WriteCallCount(), 2u);
  EXPECT_EQ(dev->WrittenReports().size(), 1u);
}

TEST_F(SimDeviceTest, UnreadReportsAreBoundedPerHandleAndDropsCounted) {
  auto dev = SimDevice::Add({});
  Handle rd(OpenShared(dev->Path(), GENERIC_READ));
  // Ten reports more than a handle's queue holds, with the handle already open and no read
  // outstanding to take any of them.
  for (int i = 0; i < static_cast<int>(kInputQueueLimit) + 10; ++i) {
    // The first data byte carries the report's number. It wraps at 256, so the comparison with i
    // further down works only while kInputQueueLimit is at most 256.
    dev->EmitInputReport({static_cast<BYTE>(i), 0, 0, 0, 0, 0, 0, 0});
  }
  EXPECT_EQ(dev->DroppedInputReports(), 10u);
  Event e;
  OVERLAPPED ov{};
  ov.hEvent = e.h;
  BYTE buf[16];
  DWORD n = 0;
  for (int i = 0; i < static_cast<int>(kInputQueueLimit); ++i) {  // the oldest are kept
    // A queued report completes the read at once, so ReadFile returns TRUE and n is valid without
    // waiting. The report comes back behind an ID byte of 0, which puts its number at buf[1].
    ASSERT_TRUE(ReadFile(rd.h, buf, sizeof buf, &n, &ov));
    ASSERT_EQ(buf[1], i);
  }
  // Exactly the limit was kept: the next read finds nothing queued and stays pending, so the ten
  // dropped reports were the newest ones.
  EXPECT_FALSE(ReadFile(rd.h, buf, sizeof buf, nullptr, &ov));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
}

TEST_F(SimDeviceTest, EmitterSendsCountReportsWithSequenceAndTime) {
  // For a numbered device the 64 bytes include the report ID, so a read returns n == 64 with 3 in
  // buf[0].
  auto dev = SimDevice::Add({.numbered = true, .reportId = 3, .inputReportLength = 64});
  Handle rd(OpenShared(dev->Path(), GENERIC_READ));
  Event e;
  OVERLAPPED ov{};
  ov.hEvent = e.h;
  EXPECT_FALSE(SimDevice::Add({.inputReportLength = 8})->StartEmitting(1000));  // no room
  EXPECT_FALSE(dev->StartEmitting(0));
  const auto before = std::chrono::steady_clock::now().time_since_epoch();
  // The second argument is the number of reports: the loop reads 200, and EmittedCount must say
  // 200 afterwards.
  ASSERT_TRUE(dev->StartEmitting(2000, 200));
  BYTE buf[256];
  // Seeded with the time just before the start, so even the first report is checked against
  // something. This holds only if the emitter stamps its reports from the same steady clock.
  std::int64_t lastNs = std::chrono::duration_cast<std::chrono::nanoseconds>(before).count();
  for (std::uint32_t i = 0; i < 200; ++i) {
    // A report may already be queued (TRUE) or still to come (pending). GetOverlappedResult below
    // covers both cases, so any other error is a failure.
    if (!ReadFile(rd.h, buf, sizeof buf, nullptr, &ov)) {
      ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    }
    DWORD n = 0;
    ASSERT_TRUE(GetOverlappedResult(rd.h, &ov, &n, TRUE));
    ASSERT_EQ(n, 64u);
    EXPECT_EQ(buf[0], 3);
    EmittedReport r;
    ASSERT_TRUE(DecodeEmittedReport(buf, n, &r));
    EXPECT_EQ(r.sequence, i);
    // Equal times are allowed, since two reports may fall on the same clock reading; only going
    // backwards fails.
    EXPECT_GE(r.emittedNs, lastNs);
    lastNs = r.emittedNs;
  }
  // Stopped before the counters are read, so they can no longer change. No drops means the reader
  // kept up with the emitter.
  dev->StopEmitting();
  EXPECT_EQ(dev->EmittedCount(), 200u);
  EXPECT_EQ(dev->DroppedInputReports(), 0u);
}

TEST_F(SimDeviceTest, UnstallingTakesPendingWritesInOrder) {
  auto dev = SimDevice::Add({.stallWrites = true});
  Handle wr(OpenShared(dev->Path(), GENERIC_WRITE));
  Event e1, e2;
  // Each pending write needs its own OVERLAPPED and event, and these and the buffers must stay
  // alive until the writes have completed.
  OVERLAPPED ov1{}, ov2{};
  ov1.hEvent = e1.h;
  ov2.hEvent = e2.h;
  const BYTE a[2] = {0, 1}, b[2] = {0, 2};
  EXPECT_FALSE(WriteFile(wr.h, a, 2, nullptr, &ov1));
  EXPECT_FALSE(WriteFile(wr.h, b, 2, nullptr, &ov2));
  // A report is recorded when the device takes it, not when WriteFile is called, so two pending
  // writes leave the list empty.
  EXPECT_TRUE(dev->WrittenReports().empty());
  dev->SetStalled(false);
  DWORD n = 0;
  EXPECT_TRUE(GetOverlappedResult(wr.h, &ov1, &n, TRUE));
  EXPECT_TRUE(GetOverlappedResult(wr.h, &ov2, &n, TRUE));
  // The waits above only show that both writes ended. The order in which the device took them is
  // proved here.
  EXPECT_EQ(dev->WrittenReports(), (std::vector<std::vector<BYTE>>{{0, 1}, {0, 2}}));
}

TEST_F(SimDeviceTest, RemovalWhileAWriteIsStalledEndsIt) {
  auto dev = SimDevice::Add({.stallWrites = true});
  Handle wr(OpenShared(dev->Path(), GENERIC_WRITE));
  Event e;
  OVERLAPPED ov{};
  ov.hEvent = e.h;
  const BYTE a[2] = {0, 1};
  EXPECT_FALSE(WriteFile(wr.h, a, 2, nullptr, &ov));
  dev->Remove();
  DWORD n = 0;
  // Removal completes the pending write with an error, so this wait returns instead of blocking
  // forever.
  EXPECT_FALSE(GetOverlappedResult(wr.h, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  // The handle itself stays open after the removal, but a new request on it fails with the same
  // error.
  HIDD_ATTRIBUTES attr{};
  EXPECT_FALSE(HidD_GetAttributes(wr.h, &attr));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}

TEST_F(SimDeviceTest, FeatureReportsRoundTripAndInputReportsAnswerGetReport) {
  struct Row {
    const char* what;
    // Both configurations come to 5 bytes in a caller's buffer: the unnumbered length of 4 leaves
    // out the ID byte, the numbered length of 5 counts it.
    SimDeviceConfig config;
    BYTE id;  // the device's report ID byte
  } rows[] = {
      {"unnumbered", {.featureReportLength = 4}, 0},
      {"numbered 7", {.numbered = true, .reportId = 7, .featureReportLength = 5}, 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto dev = SimDevice::Add(r.config);
    Handle h(OpenShared(dev->Path(), GENERIC_WRITE));  // any access will do
    // The first byte tells the call which report is wanted. The 0xAA filling shows that the zeros
    // expected afterwards were written by the call and were not there before.
    BYTE feature[5] = {r.id, 0xAA, 0xAA, 0xAA, 0xAA};
    ASSERT_TRUE(HidD_GetFeature(h.h, feature, 5));
    EXPECT_EQ(std::vector<BYTE>(feature, feature + 5), (std::vector<BYTE>{r.id, 0, 0, 0, 0}));

    BYTE set[3] = {r.id, 0x11, 0x22};  // shorter than the report: the rest is zeroed
    ASSERT_TRUE(HidD_SetFeature(h.h, set, 3));
    BYTE got[6] = {r.id, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};  // longer: zero-padded
    ASSERT_TRUE(HidD_GetFeature(h.h, got, 6));
    // Bytes 3 and 4 are 0 because the short set cleared the rest of the report; byte 5 is 0
    // because the buffer is one byte longer than the report.
    EXPECT_EQ(std::vector<BYTE>(got, got + 6), (std::vector<BYTE>{r.id, 0x11, 0x22, 0, 0, 0}));

    // Get-report for input hands over the last input report sent.
    dev->EmitInputReport(r.id == 0 ? std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}
                                   : std::vector<BYTE>{r.id, 1, 2, 3, 4, 5, 6, 7});
    // The ID goes in as the selector, as for a feature report. Both reports emitted above have 1
    // as their first data byte, so input[1] is 1 in either row.
    BYTE input[9] = {r.id};
    ASSERT_TRUE(HidD_GetInputReport(h.h, input, 9));
    EXPECT_EQ(input[1], 1);
    EXPECT_EQ(input[0], r.id);
  }
}

TEST_F(SimDeviceTest, ReportRequestsFailAsTheHeaderSays) {
  auto dev = SimDevice::Add({.featureReportLength = 4});
  auto bare = SimDevice::Add({});  // no feature report
  Handle h(OpenShared(dev->Path(), GENERIC_READ));
  Handle hb(OpenShared(bare->Path(), GENERIC_READ));
  // One byte more than the largest report, so the row that is too long still passes a buffer of
  // the length it claims.
  BYTE buf[kMaxHidReportBytes + 1] = {};
  struct Row {
    const char* what;
    HANDLE handle;
    BYTE id;
    PVOID buffer;
    ULONG length;
    DWORD error;
  } rows[] = {
      {"not a HID handle", reinterpret_cast<HANDLE>(0x1234), 0, buf, 5, ERROR_INVALID_HANDLE},
      {"no buffer", h.h, 0, nullptr, 5, ERROR_INVALID_PARAMETER},
      {"length 0", h.h, 0, buf, 0, ERROR_INVALID_PARAMETER},
      {"longer than the kernel's largest report", h.h, 0, buf, kMaxHidReportBytes + 1,
       ERROR_INVALID_PARAMETER},
      // The device stalls a report it does not have.
      {"a report ID the device lacks", h.h, 3, buf, 5, ERROR_BROKEN_PIPE},
      {"a device without feature reports", hb.h, 0, buf, 5, ERROR_BROKEN_PIPE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    buf[0] = r.id;
    // Cleared so that an error left by the previous row cannot pass for this one's.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(HidD_GetFeature(r.handle, r.buffer, r.length));
    EXPECT_EQ(GetLastError(), r.error);
    // The rows share buf and the get call was handed it as output, so the ID is put back before
    // the set call reads it.
    buf[0] = r.id;
    EXPECT_FALSE(HidD_SetFeature(r.handle, r.buffer, r.length));
    EXPECT_EQ(GetLastError(), r.error);
  }
  dev->Remove();
  buf[0] = 0;
  EXPECT_FALSE(HidD_GetFeature(h.h, buf, 5));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(HidD_GetInputReport(h.h, buf, 5));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  std::vector<BYTE> descriptor;
  EXPECT_FALSE(GetReportDescriptor(reinterpret_cast<HANDLE>(0x1234), &descriptor));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GetReportDescriptor(h.h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SimDeviceTest, TheDescriptorDeclaresTheConfiguredReports) {
  struct Row {
    const char* what;
    SimDeviceConfig config;
    // Expected ID, input, output and feature bytes, with the ID byte not counted. A numbered input
    // length of 65 therefore gives 64 and an output length of 9 gives 8, while unnumbered lengths
    // come out unchanged.
    hidparse::ReportByteCounts sizes;
  } rows[] = {
      {"the --simulate shape", {.featureReportLength = 8}, {0, 8, 8, 8}},
      {"numbered, report ID counted in the lengths",
       {.numbered = true, .reportId = 2, .inputReportLength = 65, .outputReportLength = 9},
       {2, 64, 8, 0}},
      {"a 4096-byte input report needs a two-byte count",
       {.inputReportLength = 4096, .outputReportLength = 0},
       {0, 4096, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto dev = SimDevice::Add(r.config);
    Handle h(OpenShared(dev->Path(), GENERIC_READ));
    std::vector<BYTE> d;
    ASSERT_TRUE(GetReportDescriptor(h.h, &d));
    const hidparse::ReportLayout layout = hidparse::ParseReportLayout(d.data(), d.size());
    EXPECT_TRUE(layout.problems.empty());
    // The input, output and feature reports share one report ID, so they make one row of the
    // table. The check is an ASSERT because that row is read next.
    ASSERT_EQ(layout.ReportTable().size(), 1u);
    const hidparse::ReportByteCounts s = layout.ReportTable()[0];
    EXPECT_EQ(s.reportId, r.sizes.reportId);
    EXPECT_EQ(s.inputBytes, r.sizes.inputBytes);
    EXPECT_EQ(s.outputBytes, r.sizes.outputBytes);
    EXPECT_EQ(s.featureBytes, r.sizes.featureBytes);
  }
  // A configured descriptor is handed over as it is.
  auto own = SimDevice::Add({.reportDescriptor = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xC0}});
  Handle h(OpenShared(own->Path(), GENERIC_READ));
  std::vector<BYTE> d;
  ASSERT_TRUE(GetReportDescriptor(h.h, &d));
  EXPECT_EQ(d, own->Config().reportDescriptor);
}

}  // namespace
}  // namespace corvel::hid::sim
