// The reader thread on a simulated device: every report reaches the queue,
// and its listener is told once per drain, not once per report.
#include "device/report_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "device/device_connection.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/win32/fileapi.h"
#include "tests/device/device_road.h"

namespace {

using namespace std::chrono_literals;
using corvel::device_testing::ReaderThread;
using corvel::hid::sim::SimDevice;
using corvel::hid::sim::SimDeviceConfig;

struct CountingListener final : ReportArrivalListener {
  std::atomic<int> notices{0};
  void OnReportQueued() override { ++notices; }
  void OnDeviceRemoved() override {}
};

// A simulated device opened for reading into g_DeviceConnection.hRead.
class ReportReader : public ::testing::Test {
 protected:
  void SetUp() override {
    SimDeviceConfig config;
    config.inputReportLength = 16;
    config.inputQueueLimit = 4000;  // the simulator's buffer never drops here
    m_device = SimDevice::Add(config);
    g_DeviceConnection.hRead =
        CreateFileW(m_device->Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(g_DeviceConnection.hRead, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    m_device->StopEmitting();
    corvel::device_testing::CloseDeviceHandles();
    m_device->Remove();
    ReceivedBatch leftOver;
    g_DeviceConnection.RecvQueue.Drain(leftOver);
  }
  std::shared_ptr<SimDevice> m_device;
};

TEST_F(ReportReader, TellsItsListenerOnlyWhenTheQueueWasEmpty) {
  constexpr unsigned kReports = 3000;
  CountingListener listener;
  ReaderThread reader(listener);
  ASSERT_TRUE(m_device->StartEmitting(20000, kReports));
  // A display that drains every 2 ms, as its timer would.
  unsigned received = 0;
  int drainsWithReports = 0;
  ReceivedBatch batch;
  const auto deadline = std::chrono::steady_clock::now() + 30s;  // hang guard only
  while (received < kReports && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(2ms);
    g_DeviceConnection.RecvQueue.Drain(batch);
    received += static_cast<unsigned>(batch.reports.size());
    if (!batch.reports.empty()) ++drainsWithReports;
  }
  reader.Stop();
  EXPECT_EQ(received, kReports);
  // Each notice is followed by exactly one drain that finds reports.
  EXPECT_EQ(listener.notices.load(), drainsWithReports);
  EXPECT_LT(drainsWithReports, static_cast<int>(kReports));
}

TEST_F(ReportReader, ReportsLeftInTheQueueAreToldAtTheStart) {
  const BYTE leftOver[9] = {0, 1, 2};
  g_DeviceConnection.RecvQueue.Push(leftOver, sizeof leftOver);
  CountingListener listener;
  ReaderThread reader(listener);
  const auto deadline = std::chrono::steady_clock::now() + 10s;  // hang guard only
  while (listener.notices == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  reader.Stop();
  EXPECT_EQ(listener.notices.load(), 1);
}

// Before every read the reader clears what the last one wrote: once it waits
// on its next read, the bytes of the report it took are zero again, at any
// length (short reports are cleared without a call, longer ones with one).
TEST(ReportReaderBuffer, IsClearedBeforeEveryRead) {
  DeviceConnection& c = g_DeviceConnection;
  for (const DWORD length : {1u, 2u, 3u, 5u, 7u, 8u, 12u, 15u, 16u, 40u}) {
    SCOPED_TRACE(length);
    SimDeviceConfig config;
    config.inputReportLength = length;
    const auto device = SimDevice::Add(config);
    c.hRead = CreateFileW(device->Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(c.hRead, INVALID_HANDLE_VALUE);
    CountingListener listener;
    c.bDeviceOpen = 1;
    c.hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread reader(ReadThreadProc, static_cast<LPVOID>(&listener));
    device->EmitInputReport(std::vector<BYTE>(length, 0xA5));
    ReceivedBatch batch;
    const auto deadline = std::chrono::steady_clock::now() + 10s;  // hang guard only
    while (batch.reports.empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
      c.RecvQueue.Drain(batch);
    }
    ASSERT_EQ(batch.reports.size(), 1u);
    EXPECT_EQ(batch.reports[0].dwCount, length + 1);  // with the leading 0
    // Still open: the reader starts its next read, then sees the stop.
    SetEvent(c.hStopEvent);
    reader.join();
    c.bDeviceOpen = 0;
    CloseHandle(c.hStopEvent);
    c.hStopEvent = nullptr;
    EXPECT_EQ(static_cast<std::size_t>(std::count(c.ReadBuffer.begin(), c.ReadBuffer.end(), 0)),
              c.ReadBuffer.size());
    corvel::device_testing::CloseDeviceHandles();
    device->Remove();
  }
}

}  // namespace
