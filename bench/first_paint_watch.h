// The start-up benchmark's watch: in a child started for it
// (CORVEL_STARTUP_CHILD set), once the first paint of its first window has
// ended, print the CPU spent so far and the clock, and leave at once. Used by
// startup_bench itself and, preloaded, in the shipped program.
#pragma once

#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// In a child: once the first paint of its window has ended, report the CPU
// spent so far and the clock, and leave at once.
class FirstPaintWatch final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The first window either program shows is its dialog.
    if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType()) {
      m_seen = true;
      QTimer::singleShot(0, [] {
        std::printf("%.3f %lld\n", CpuMs(),
                    static_cast<long long>(Clock::now().time_since_epoch().count()));
        std::fflush(stdout);
        std::_Exit(0);
      });
    }
    return false;
  }

 private:
  bool m_seen = false;
};

void InstallFirstPaintWatch() {
  if (std::getenv("CORVEL_STARTUP_CHILD")) qApp->installEventFilter(new FirstPaintWatch);
}
Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintWatch)

}  // namespace
