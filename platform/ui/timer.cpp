// SetTimer/KillTimer. A timer is a QTimer of the UI thread; other threads
// reach it through two flags per timer, so that a burst of SetTimer calls
// from a reader costs one queued hand-over, not one per call.
#include <algorithm>
#include <atomic>

#include "platform/ui/cwnd.h"
#include "platform/ui/internal/ui_queue.h"
#include "platform/ui/internal/window_proc.h"
#include "platform/ui/internal/window_record.h"

namespace corvel::ui {

namespace {

std::atomic<long> g_queuedHandOvers{0};

void StartTimer(WindowRecord& rec, UINT_PTR id, TimerSlot& slot) {
  if (!slot.timer) {
    slot.timer = new QTimer(rec.widget);
    HWND hWnd = rec.hWnd;
    QObject::connect(slot.timer, &QTimer::timeout, slot.timer,
                     [hWnd, id] { Dispatch(hWnd, WM_TIMER, id, 0); });
  }
  slot.startedSeq = slot.seq.load();
  slot.timer->start(static_cast<int>(slot.elapse.load()));
}

// The hand-over, in the UI thread: applies the latest SetTimer, unless a
// KillTimer came after it.
void ApplyArm(HWND hWnd, UINT_PTR id) {
  auto rec = FindWindowRecord(hWnd);
  if (!rec) return;
  auto slot = rec->Timer(id, false);
  if (!slot) return;
  // Cleared first: a SetTimer after this point queues a fresh hand-over.
  slot->callPending.store(false, std::memory_order_seq_cst);
  if (!slot->armRequested.exchange(false, std::memory_order_acq_rel)) return;
  // A running timer keeps its period: a reader arming it faster than the
  // period would otherwise push WM_TIMER back for as long as reports flow.
  if (slot->timer && slot->timer->isActive()) {
    slot->startedSeq = slot->seq.load();
    return;
  }
  StartTimer(*rec, id, *slot);
}

// Stops the timer unless a SetTimer made after the KillTimer (seq above
// killSeq) has started it again.
void ApplyKill(HWND hWnd, UINT_PTR id, unsigned long long killSeq) {
  auto rec = FindWindowRecord(hWnd);
  if (!rec) return;
  if (auto slot = rec->Timer(id, false); slot && slot->timer && slot->startedSeq <= killSeq)
    slot->timer->stop();
}

}  // namespace

long QueuedTimerHandOvers() { return g_queuedHandOvers.load(); }

}  // namespace corvel::ui

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpTimerFunc) {
  using namespace corvel::ui;
  if (lpTimerFunc) return 0;
  const UINT elapse = std::max(nElapse, USER_TIMER_MINIMUM);
  if (OnUiThread()) {
    auto rec = FindWindowRecord(hWnd);
    if (!rec || !rec->widget) return 0;
    auto slot = rec->Timer(nIDEvent, true);
    slot->elapse.store(elapse);
    slot->seq.fetch_add(1);
    slot->armRequested.store(false);
    StartTimer(*rec, nIDEvent, *slot);
    return nIDEvent;
  }
  bool ok = WithWindowLocked(hWnd, [&](WindowRecord& rec) {
    auto slot = rec.Timer(nIDEvent, true);
    slot->elapse.store(elapse, std::memory_order_relaxed);
    slot->seq.fetch_add(1, std::memory_order_relaxed);
    slot->armRequested.store(true, std::memory_order_release);
    if (!slot->callPending.exchange(true, std::memory_order_seq_cst)) {
      g_queuedHandOvers.fetch_add(1, std::memory_order_relaxed);
      QueueToUiThread([hWnd, nIDEvent] { ApplyArm(hWnd, nIDEvent); });
    }
  });
  return ok ? nIDEvent : 0;
}

BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent) {
  using namespace corvel::ui;
  auto rec = FindWindowRecord(hWnd);
  if (!rec) return FALSE;
  auto slot = rec->Timer(nIDEvent, false);
  if (!slot) return FALSE;
  slot->armRequested.store(false, std::memory_order_release);
  if (OnUiThread()) {
    if (slot->timer) slot->timer->stop();
  } else {
    const unsigned long long killSeq = slot->seq.load();
    WithWindowLocked(hWnd, [&](WindowRecord&) {
      QueueToUiThread([hWnd, nIDEvent, killSeq] { ApplyKill(hWnd, nIDEvent, killSeq); });
    });
  }
  return TRUE;
}
