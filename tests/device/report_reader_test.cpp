// The reader thread on a simulated device: every report reaches the queue,
// and its listener is told once per drain, not once per report.
#include "device/report_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "device/device_connection.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/synch.h"

namespace {

using namespace std::chrono_literals;
using corvel::hid::sim::SimDevice;
using corvel::hid::sim::SimDeviceConfig;

struct CountingListener final : ReportArrivalListener {
  std::atomic<int> notices{0};
  void OnReportQueued() override { ++notices; }
};

TEST(ReportReader, TellsItsListenerOnlyWhenTheQueueWasEmpty) {
  constexpr unsigned kReports = 3000;
  SimDeviceConfig config;
  config.inputReportLength = 16;
  config.inputQueueLimit = kReports;  // the simulator's buffer never drops here
  auto device = SimDevice::Add(config);
  DeviceConnection& c = g_DeviceConnection;
  c.hRead = CreateFileW(device->Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(c.hRead, INVALID_HANDLE_VALUE);
  c.hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  c.bDeviceOpen = 1;
  CountingListener listener;
  std::thread reader([&] { ReadThreadProc(&listener); });
  ASSERT_TRUE(device->StartEmitting(20000, kReports));

  // A display that drains every 2 ms, as its timer would.
  unsigned received = 0;
  int drainsWithReports = 0;
  ReceivedBatch batch;
  const auto deadline = std::chrono::steady_clock::now() + 30s;  // hang guard only
  while (received < kReports && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(2ms);
    c.RecvQueue.Drain(batch);
    received += static_cast<unsigned>(batch.reports.size());
    if (!batch.reports.empty()) ++drainsWithReports;
  }
  SetEvent(c.hStopEvent);
  reader.join();
  device->StopEmitting();
  CloseHandle(c.hStopEvent);
  CloseHandle(c.hRead);
  c.hStopEvent = nullptr;
  c.hRead = INVALID_HANDLE_VALUE;
  c.bDeviceOpen = 0;
  device->Remove();

  EXPECT_EQ(received, kReports);
  // Each notice is followed by exactly one drain that finds reports.
  EXPECT_EQ(listener.notices.load(), drainsWithReports);
  EXPECT_LT(drainsWithReports, static_cast<int>(kReports));
}

}  // namespace
