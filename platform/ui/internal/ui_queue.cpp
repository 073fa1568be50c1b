#include "platform/ui/internal/ui_queue.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <mutex>
#include <vector>

#include "platform/win32/signal.h"

namespace corvel::ui {

bool OnUiThread() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

namespace {

// Calls for the UI thread. They travel through this mutex-guarded queue, and
// the UI thread is woken by an eventfd it watches: Qt's own cross-thread
// hand-off (postEvent) synchronises through code ThreadSanitizer cannot see,
// this one through a std::mutex it can. No limit: at most one timer
// hand-over per timer is ever queued, and posted messages are rare.
struct UiQueue {
  std::mutex lock;
  std::vector<std::function<void()>> calls;
  corvel::win32::Signal wake;
  QSocketNotifier* notifier = nullptr;  // UI thread
};

UiQueue& Queue() {
  static UiQueue* queue = new UiQueue;  // lives until exit: other threads may post late
  return *queue;
}

void DrainUiQueue() {
  UiQueue& q = Queue();
  q.wake.Reset();  // before taking the calls: a later push wakes again
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(q.lock);
    calls.swap(q.calls);
  }
  for (auto& call : calls) call();
}

}  // namespace

void StartUiQueue() {
  UiQueue& q = Queue();
  if (q.notifier || !QCoreApplication::instance()) return;
  q.notifier =
      new QSocketNotifier(q.wake.PollFd(), QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(q.notifier, &QSocketNotifier::activated, q.notifier, [] { DrainUiQueue(); });
  QObject::connect(q.notifier, &QObject::destroyed, [] { Queue().notifier = nullptr; });
}

void QueueToUiThread(std::function<void()> fn) {
  UiQueue& q = Queue();
  {
    std::lock_guard lock(q.lock);
    q.calls.push_back(std::move(fn));
  }
  q.wake.Set();
}

}  // namespace corvel::ui
