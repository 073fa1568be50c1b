/*
 * Plays a recorded device's input reports through a simulated device, on a thread that each player
 * owns. Opening a read handle runs the onReadOpen callback, which counts a start in the shared
 * State and wakes the thread, and the thread then emits the reports at their times. The mutex in
 * State guards its counters and the stop flag. One condition variable announces both starts and
 * stop, so either one also cuts short a wait between reports.
 */
#include "platform/hid/rec/recording_player.h"

#include <algorithm>
#include <chrono>

#include "platform/hid/hid_inventory.h"
#include "platform/hid/hidparse/report_layout.h"
#include "platform/hid/rec/rec_backend.h"

namespace corvel::hid::rec {

sim::SimDeviceConfig RecordedDeviceConfig(const RecordedDevice& device) {
  using hidparse::ReportKind;
  const hidparse::ReportLayout layout =
      hidparse::ParseReportLayout(device.descriptor.data(), device.descriptor.size());
  // Lengths as sim_device.h counts them: the ID byte only when numbered.
  const auto length = [&](std::uint32_t bytes) -> DWORD {
    // The layout's lengths count an ID byte: 65 becomes 64 for an unnumbered device and stays 65
    // for a numbered one. Zero is returned first, as 0 - 1 would wrap around.
    if (bytes == 0) return 0;
    return device.numbered ? bytes : bytes - 1;
  };
  sim::SimDeviceConfig c;
  c.vendorId = device.vendorId;
  c.productId = device.productId;
  c.versionNumber = 0;  // the format has none
  c.numbered = device.numbered;
  c.inputReportLength = length(layout.MaxReportBytes(ReportKind::kInput));
  c.outputReportLength = length(layout.MaxReportBytes(ReportKind::kOutput));
  // Stays 0 even when the descriptor declares feature reports.
  c.featureReportLength = 0;
  c.reportDescriptor = device.descriptor;
  c.echo = false;
  c.answersGetInput = false;
  c.productName = device.name;
  c.manufacturer = "";
  c.usagePage = layout.UsagePage();
  c.usage = layout.Usage();
  c.nodePrefix = std::u16string(kRecPathPrefix);
  c.bus = device.identityKnown ? BusName(device.bus) : "";
  c.busNumber = device.bus;
  c.phys = device.phys;
  return c;
}

std::unique_ptr<RecordingPlayer> RecordingPlayer::Add(const RecordedDevice& device,
                                                      PlayOptions options) {
  return std::unique_ptr<RecordingPlayer>(new RecordingPlayer(device, options));
}

RecordingPlayer::RecordingPlayer(const RecordedDevice& device, PlayOptions options)
    : m_reports(device.reports), m_numbered(device.numbered), m_options(options) {
  sim::SimDeviceConfig config = RecordedDeviceConfig(device);
  // The state outlives the player for a handle opening meanwhile.
  config.onReadOpen = [state = m_state] {
    std::lock_guard lock(state->mutex);
    ++state->starts;
    state->wake.notify_all();
  };
  m_device = sim::SimDevice::Add(config);
  // Started last, because PlayLoop uses m_device. An open that comes before the thread runs is not
  // lost: it stays counted in starts.
  m_thread = std::thread([this] { PlayLoop(); });
}

RecordingPlayer::~RecordingPlayer() {
  {
    // Setting stop under the mutex keeps the thread from missing it between testing its condition
    // and going to sleep.
    std::lock_guard lock(m_state->mutex);
    m_state->stop = true;
  }
  m_state->wake.notify_all();
  // Joined before Remove, since the thread emits through m_device.
  m_thread.join();
  m_device->Remove();
}

std::uint64_t RecordingPlayer::PlayedCount() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->played;
}

void RecordingPlayer::PlayLoop() {
  std::unique_lock lock(m_state->mutex);
  for (;;) {
    m_state->wake.wait(lock, [this] { return m_state->stop || m_state->starts > 0; });
    if (m_state->stop) return;
    // Cleared rather than decremented: three opens before the thread wakes give one play, not
    // three.
    m_state->starts = 0;
    // After a restart PlayOnce returns false with starts above 0, so the wait above passes at once
    // and play begins again from the first report.
    while (PlayOnce(lock) && m_options.loop && !m_reports.empty()) {
    }
  }
}

bool RecordingPlayer::PlayOnce(std::unique_lock<std::mutex>& lock) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (const RecordedReport& r : m_reports) {
    // Counted from the start of the play, not from the previous report, so delays do not add up.
    // At speed 2, a report at 3000 us is due 1500 us after the start.
    const auto due =
        start + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double, std::micro>(r.timeUs / m_options.speed));
    if (m_state->wake.wait_until(lock, due,
                                 [this] { return m_state->stop || m_state->starts > 0; }))
      return false;
    // The device's own layout: an unnumbered device sends no leading 0.
    const std::size_t skip = m_numbered ? 0 : 1;
    // Runs with the mutex held, so PlayedCount and onReadOpen wait until the report is handed
    // over.
    m_device->EmitInputReport(std::vector<BYTE>(r.bytes.begin() + skip, r.bytes.end()));
    ++m_state->played;
  }
  // A loop of a short recording waits a little, rather than spin.
  if (m_options.loop) {
    const std::uint64_t last = m_reports.empty() ? 0 : m_reports.back().timeUs;
    // If all reports are at time 0, a pass lasts 1000 us, or 500 us at speed 2. If the last is at
    // 50000 us, this moment has already come and the next pass follows directly.
    const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double, std::micro>(
                                     std::max<std::uint64_t>(last, 1000) / m_options.speed));
    if (m_state->wake.wait_until(lock, end,
                                 [this] { return m_state->stop || m_state->starts > 0; }))
      return false;
  }
  return true;
}

}  // namespace corvel::hid::rec
