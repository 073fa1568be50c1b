// What a benchmark does to the dialog from outside, as a user would: waits
// in the real event loop, clicks a button.
#pragma once

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "platform/ui/afxwin.h"
#include "tests/support/ui_testing.h"

namespace bench {

// Runs the real event loop (no polling of our own in the UI thread) until
// pred() holds or timeoutMs pass; pred is looked at ten times a second.
inline void RunEventLoopUntil(const std::function<bool()>& pred, int timeoutMs) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (pred()) loop.quit();
  });
  check.start(100);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  if (!pred()) loop.exec();
}

inline void Click(CDialog& dlg, int id) {
  qobject_cast<QPushButton*>(corvel::ui::testing::WidgetFromHandle(dlg.GetDlgItem(id)->m_hWnd))
      ->click();
}

}  // namespace bench
