// What the display benchmarks measure of a receive display, the shipped one
// or a yardstick: a line counts as shown once a paint of its widget has
// followed its insertion, and its latency runs from the read's completion
// to that paint. Also the display's tick period while reports come.
#pragma once

#include <QEvent>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "device/receive_queue.h"
#include "platform/hid/sim/sim_device.h"

namespace bench {

struct RunStats {
  std::uint64_t shown = 0;  // lines painted
  std::uint64_t outOfOrder = 0;
  std::uint64_t lostLines = 0;  // reports the queue told as lost
  std::uint64_t ticks = 0;      // display ticks that added lines
  std::uint64_t paints = 0;     // paints of the display
  std::uint32_t nextSequence = 0;
  std::int64_t firstEmittedNs = 0;
  std::int64_t lastEmittedNs = 0;
  std::int64_t maxEmitGapNs = 0;   // the emitter's own longest pause
  std::vector<double> latencyUs;   // read completion -> painted
  std::vector<double> tickGapsMs;  // from one tick to the next, both adding lines
};

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1)));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

// Calls back on every paint of the widget it watches.
class PaintWatch final : public QObject {
 public:
  explicit PaintWatch(std::function<void()> onPaint) : m_onPaint(std::move(onPaint)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) m_onPaint();
    return false;
  }

 private:
  std::function<void()> m_onPaint;
};

// The accounting both displays share: Tick() around each tick's work,
// Painted() from the paint watch.
class PaintedLines {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PaintedLines(RunStats& stats) : m_stats(stats) {}

  // At the start of a tick.
  void TickStarts() {
    m_tickStart = Clock::now();
    m_paintsBefore = m_stats.paints;
    m_inTick = true;
  }
  // At its end, with the batch it showed.
  void TickEnds(const ReceivedBatch& batch) {
    m_inTick = false;
    m_stats.lostLines += batch.dropped;
    for (const ReceivedReport& r : batch.reports) {
      Unpainted u{r.completedAt, {}, false};
      u.decoded = corvel::hid::sim::DecodeEmittedReport(r.bytes, r.dwCount, &u.emitted);
      m_unpainted.push_back(u);
    }
    if (!batch.reports.empty()) {
      ++m_stats.ticks;
      if (m_lastTickAdded)
        m_stats.tickGapsMs.push_back(
            std::chrono::duration<double, std::milli>(m_tickStart - m_lastTick).count());
      m_lastTick = m_tickStart;
    }
    m_lastTickAdded = !batch.reports.empty();
    // The end of the tick when it painted, else the start of the later paint.
    if (m_stats.paints != m_paintsBefore) CountPainted(Clock::now());
  }
  void Painted() {
    ++m_stats.paints;
    if (!m_inTick) CountPainted(Clock::now());
  }
  // A new run: the tick before it is not its first tick's predecessor.
  void Restart() {
    m_lastTickAdded = false;
    m_unpainted.clear();
  }

 private:
  struct Unpainted {
    Clock::time_point completedAt;
    corvel::hid::sim::EmittedReport emitted;
    bool decoded;
  };

  void CountPainted(Clock::time_point paintedAt) {
    RunStats& stats = m_stats;
    for (const Unpainted& u : m_unpainted) {
      ++stats.shown;
      stats.latencyUs.push_back(
          std::chrono::duration<double, std::micro>(paintedAt - u.completedAt).count());
      if (!u.decoded) continue;
      if (u.emitted.sequence != stats.nextSequence) ++stats.outOfOrder;
      if (stats.lastEmittedNs != 0)
        stats.maxEmitGapNs =
            std::max(stats.maxEmitGapNs, u.emitted.emittedNs - stats.lastEmittedNs);
      if (stats.firstEmittedNs == 0) stats.firstEmittedNs = u.emitted.emittedNs;
      stats.lastEmittedNs = u.emitted.emittedNs;
      stats.nextSequence = u.emitted.sequence + 1;
    }
    m_unpainted.clear();
  }

  RunStats& m_stats;
  std::vector<Unpainted> m_unpainted;
  Clock::time_point m_tickStart, m_lastTick;
  std::uint64_t m_paintsBefore = 0;
  bool m_inTick = false;
  bool m_lastTickAdded = false;
};

}  // namespace bench
