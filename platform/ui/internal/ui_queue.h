// Calls handed to the UI thread from any thread. Private to platform/ui.
#pragma once

#include <functional>

namespace corvel::ui {

bool OnUiThread();
// Queues fn to run in the UI thread, in order. Any thread; never blocks
// (beyond a short mutex). Runs once StartUiQueue has been called.
void QueueToUiThread(std::function<void()> fn);
// Makes the UI thread watch the queue; UI thread, after the QApplication.
void StartUiQueue();

}  // namespace corvel::ui
