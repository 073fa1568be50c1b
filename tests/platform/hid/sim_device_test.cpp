// The simulator's own controls: refusals, attributes failure, echo, the
// bounded input queue, the emitter, stall and release.
#include "platform/hid/sim/sim_device.h"

#include <gtest/gtest.h>

#include <chrono>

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

class SimDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hidraw::testing::DisableHidraw();
    m_handles = win32::OpenHandleCount();
  }
  void TearDown() override {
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
    bool probe, write, read, attributes;
  } rows[] = {
      {"nothing refused", {}, true, true, true, true},
      {"probe open", {.refuseProbeOpen = true}, false, true, true, true},
      {"write open", {.refuseWriteOpen = true}, true, false, true, true},
      {"read open", {.refuseReadOpen = true}, true, true, false, true},
      {"attributes", {.failAttributes = true}, true, true, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto dev = SimDevice::Add(r.config);
    Handle probe(OpenProbe(dev->Path()));
    EXPECT_EQ(probe.valid(), r.probe);
    if (!r.probe) {
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    if (probe.valid()) {
      HIDD_ATTRIBUTES a{};
      EXPECT_EQ(HidD_GetAttributes(probe.h, &a) != FALSE, r.attributes);
    }
    probe.Close();
    Handle wr(OpenShared(dev->Path(), GENERIC_WRITE));
    EXPECT_EQ(wr.valid(), r.write);
    Handle rd(OpenShared(dev->Path(), GENERIC_READ));
    EXPECT_EQ(rd.valid(), r.read);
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
  ASSERT_FALSE(ReadFile(rd.h, in, sizeof in, nullptr, &rov));
  const BYTE out[9] = {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  EXPECT_TRUE(WriteFile(wr.h, out, sizeof out, nullptr, &wov));  // taken at once
  DWORD n = 0;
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
  for (int i = 0; i < static_cast<int>(kInputQueueLimit) + 10; ++i) {
    dev->EmitInputReport({static_cast<BYTE>(i), 0, 0, 0, 0, 0, 0, 0});
  }
  EXPECT_EQ(dev->DroppedInputReports(), 10u);
  Event e;
  OVERLAPPED ov{};
  ov.hEvent = e.h;
  BYTE buf[16];
  DWORD n = 0;
  for (int i = 0; i < static_cast<int>(kInputQueueLimit); ++i) {  // the oldest are kept
    ASSERT_TRUE(ReadFile(rd.h, buf, sizeof buf, &n, &ov));
    ASSERT_EQ(buf[1], i);
  }
  EXPECT_FALSE(ReadFile(rd.h, buf, sizeof buf, nullptr, &ov));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
}

TEST_F(SimDeviceTest, EmitterSendsCountReportsWithSequenceAndTime) {
  auto dev = SimDevice::Add({.numbered = true, .reportId = 3, .inputReportLength = 64});
  Handle rd(OpenShared(dev->Path(), GENERIC_READ));
  Event e;
  OVERLAPPED ov{};
  ov.hEvent = e.h;
  EXPECT_FALSE(SimDevice::Add({.inputReportLength = 8})->StartEmitting(1000));  // no room
  EXPECT_FALSE(dev->StartEmitting(0));
  const auto before = std::chrono::steady_clock::now().time_since_epoch();
  ASSERT_TRUE(dev->StartEmitting(2000, 200));
  BYTE buf[256];
  std::int64_t lastNs = std::chrono::duration_cast<std::chrono::nanoseconds>(before).count();
  for (std::uint32_t i = 0; i < 200; ++i) {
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
    EXPECT_GE(r.emittedNs, lastNs);
    lastNs = r.emittedNs;
  }
  dev->StopEmitting();
  EXPECT_EQ(dev->EmittedCount(), 200u);
  EXPECT_EQ(dev->DroppedInputReports(), 0u);
}

TEST_F(SimDeviceTest, UnstallingTakesPendingWritesInOrder) {
  auto dev = SimDevice::Add({.stallWrites = true});
  Handle wr(OpenShared(dev->Path(), GENERIC_WRITE));
  Event e1, e2;
  OVERLAPPED ov1{}, ov2{};
  ov1.hEvent = e1.h;
  ov2.hEvent = e2.h;
  const BYTE a[2] = {0, 1}, b[2] = {0, 2};
  EXPECT_FALSE(WriteFile(wr.h, a, 2, nullptr, &ov1));
  EXPECT_FALSE(WriteFile(wr.h, b, 2, nullptr, &ov2));
  EXPECT_TRUE(dev->WrittenReports().empty());
  dev->SetStalled(false);
  DWORD n = 0;
  EXPECT_TRUE(GetOverlappedResult(wr.h, &ov1, &n, TRUE));
  EXPECT_TRUE(GetOverlappedResult(wr.h, &ov2, &n, TRUE));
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
  EXPECT_FALSE(GetOverlappedResult(wr.h, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  HIDD_ATTRIBUTES attr{};
  EXPECT_FALSE(HidD_GetAttributes(wr.h, &attr));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}

}  // namespace
}  // namespace corvel::hid::sim
