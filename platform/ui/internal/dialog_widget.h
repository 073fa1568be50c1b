// The top-level widget of a dialog: turns Qt's events into the dialog's
// messages and gives the keyboard the Windows dialog behaviour.
#pragma once

#include <QWidget>

#include "platform/ui/win_types.h"

namespace corvel::ui {

class DialogWidget : public QWidget {
 public:
  DialogWidget(QWidget* owner, Qt::WindowFlags flags) : QWidget(owner, flags) {}
  HWND m_hWnd = nullptr;

  // Watches the controls' keys (installed on each control).
  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Offers the key to the dialog's PreTranslateMessage; true when taken.
  bool PreTranslateKey(QWidget* w, QKeyEvent* event);
  // true when the key was the dialog's (Enter, Esc, Alt+Space, ...).
  bool HandleDialogKey(QWidget* focus, QKeyEvent* event);
};

}  // namespace corvel::ui
