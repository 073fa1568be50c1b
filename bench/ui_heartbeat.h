// The UI thread's responsiveness as a figure: a 5 ms heartbeat timer on the
// event loop; the longest gap between two beats is the longest time the
// thread was held (by a handler, a wait or a kernel call) plus one period.
#pragma once

#include <time.h>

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
      const double cpu = ThreadCpuMs();
      if (now - m_last > m_longest) {
        m_longest = now - m_last;
        m_longestCpuMs = cpu - m_lastCpuMs;
      }
      m_last = now;
      m_lastCpuMs = cpu;
    });
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.start(kPeriodMs);
    Reset();
  }
  // Starts a new measurement from now.
  void Reset() {
    m_last = Clock::now();
    m_lastCpuMs = ThreadCpuMs();
    m_longest = {};
    m_longestCpuMs = 0;
  }
  // The longest gap so far, counting the one still open.
  double LongestGapMs() const {
    const auto open = Clock::now() - m_last;
    return std::chrono::duration<double, std::milli>(std::max(m_longest, open)).count();
  }
  // The UI thread's own CPU time within the longest closed gap: near the gap
  // itself, the thread was working (our handlers or Qt's); far below it, the
  // thread was ready but waited for a CPU of the loaded machine.
  double LongestGapCpuMs() const { return m_longestCpuMs; }

 private:
  QTimer m_timer;
  Clock::time_point m_last;
  Clock::duration m_longest{};
  double m_lastCpuMs = 0;
  double m_longestCpuMs = 0;

  static double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
  }
};
