// The Qt half of the start-up probe (first_paint_probe.cpp loads it): when
// the first paint of the program's first window has ended, writes the CPU
// the process has spent and the steady clock to stdout, and ends the
// process at once.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

class FirstPaintWatch final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType()) {
      m_seen = true;
      QTimer::singleShot(0, [] {
        std::printf(
            "%.3f %lld\n", CpuMs(),
            static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::fflush(stdout);
        std::_Exit(0);
      });
    }
    return false;
  }

 private:
  bool m_seen = false;
};

void InstallFirstPaintWatch() { qApp->installEventFilter(new FirstPaintWatch); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintWatch)
