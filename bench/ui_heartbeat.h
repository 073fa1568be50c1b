// The UI thread's responsiveness as a figure: a 5 ms heartbeat timer on the
// event loop; the longest gap between two beats is the longest time the
// thread was held (by a handler, a wait or a kernel call) plus one period.
#pragma once

#include <QTimer>
#include <algorithm>
#include <chrono>

class UiHeartbeat {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kPeriodMs = 5;

  UiHeartbeat() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const auto now = Clock::now();
      m_longest = std::max(m_longest, now - m_last);
      m_last = now;
    });
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.start(kPeriodMs);
    Reset();
  }
  // Starts a new measurement from now.
  void Reset() {
    m_last = Clock::now();
    m_longest = {};
  }
  // The longest gap so far, counting the one still open.
  double LongestGapMs() const {
    const auto open = Clock::now() - m_last;
    return std::chrono::duration<double, std::milli>(std::max(m_longest, open)).count();
  }

 private:
  QTimer m_timer;
  Clock::time_point m_last;
  Clock::duration m_longest{};
};
