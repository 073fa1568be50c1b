/*
 * Translates Qt events on a dialog and its controls into window messages for the dialog's handle.
 * Control events enter through eventFilter, which tries a context menu, then the dialog's
 * PreTranslateMessage, then the standard dialog keys; the first to take the event stops it from
 * reaching the control. Events on the dialog itself use the overridden handlers. Every path looks
 * the record up by m_hWnd and does nothing for a window that is already gone.
 */
#include "platform/ui/internal/dialog_widget.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/ui/internal/context_menu.h"
#include "platform/ui/internal/window_proc.h"
#include "platform/ui/internal/window_record.h"

namespace corvel::ui {

void DialogWidget::paintEvent(QPaintEvent*) {
  // The background is Qt's; WM_PAINT lets the dialog draw over it (the
  // minimised icon). CPaintDC can paint only while `painting` is set.
  auto rec = FindWindowRecord(m_hWnd);
  if (!rec) return;
  rec->painting = true;
  Dispatch(m_hWnd, WM_PAINT, 0, 0);
  rec->painting = false;
}

void DialogWidget::closeEvent(QCloseEvent* event) {
  // The close box: the dialog decides through WM_CLOSE; Qt closes nothing.
  event->ignore();
  // Nothing follows this call, since the WM_CLOSE handler may destroy the dialog.
  Dispatch(m_hWnd, WM_CLOSE, 0, 0);
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* event) {
  // Reached from the background only: labels and group boxes let mouse
  // events through, other controls keep their own menus.
  if (auto rec = FindWindowRecord(m_hWnd); rec && rec->dwStyle & WS_SYSMENU) {
    ShowSystemMenu(*rec, event->globalPos());
    event->accept();
  }
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
  // No control is passed as focus, so Enter arriving here goes to the default button. Keys that a
  // control ignores also end up here, as Qt passes them on to the parent.
  if (!HandleDialogKey(nullptr, event)) QWidget::keyPressEvent(event);
}

bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  if (RouteContextMenu(m_hWnd, w, event)) return true;
  // Everything but key presses goes on to the control untouched.
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (PreTranslateKey(w, key)) return true;
  return HandleDialogKey(w, key);
}

// Offers the arrow, Enter and Escape keys to the dialog as WM_KEYDOWN before the standard
// handling, so an override can take Enter from the default button. True means the key was
// consumed.
bool DialogWidget::PreTranslateKey(QWidget* w, QKeyEvent* event) {
  // Keypad Enter carries the keypad modifier, so that one is ignored; with Shift, Ctrl or Alt held
  // the key is not offered.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  WPARAM vk = 0;
  switch (event->key()) {
    case Qt::Key_Up:
      vk = VK_UP;
      break;
    case Qt::Key_Down:
      vk = VK_DOWN;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      vk = VK_RETURN;
      break;
    case Qt::Key_Escape:
      vk = VK_ESCAPE;
      break;
    default:
      return false;
  }
  auto rec = FindWindowRecord(m_hWnd);
  if (!rec || !rec->pWnd) return false;
  HWND hCtrl = nullptr;
  // Maps the widget to its control's handle; the ancestor test covers a viewport inside a scroll
  // area.
  for (HWND hChild : rec->children) {
    auto child = FindWindowRecord(hChild);
    if (child && child->widget && (child->widget == w || child->widget->isAncestorOf(w)))
      hCtrl = hChild;
  }
  if (!hCtrl) return false;
  MSG msg{hCtrl, WM_KEYDOWN, vk, 0};
  return rec->pWnd->PreTranslateMessage(&msg) != FALSE;
}

// Combinations with modifiers are tested first; past the check for plain keys only Enter and
// Escape remain. True swallows the key, false lets the control or Qt have it.
bool DialogWidget::HandleDialogKey(QWidget* focus, QKeyEvent* event) {
  auto rec = FindWindowRecord(m_hWnd);
  if (!rec) return false;
  const int key = event->key();
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  if (key == Qt::Key_Space && mods == Qt::AltModifier) {
    if (rec->dwStyle & WS_SYSMENU) ShowSystemMenu(*rec, mapToGlobal(QPoint(0, 0)));
    // Swallowed even when the dialog has no system menu.
    return true;
  }
  if (key == Qt::Key_F4 && mods == Qt::AltModifier) {
    Dispatch(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  if (TriggerSystemMenuKey(*rec, QKeyCombination(mods, static_cast<Qt::Key>(key)))) return true;
  if (key == Qt::Key_F1 && mods == Qt::NoModifier) {
    Dispatch(m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_HELP), 0), 0);
    return true;
  }
  if (mods != Qt::NoModifier) return false;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // The cast of a null focus gives null, so without a focused control both tests fail and Enter
    // falls through to the default button.
    if (auto* button = qobject_cast<QPushButton*>(focus)) {
      button->click();  // Enter on a focused push button presses it
      return true;
    }
    if (auto* multi = qobject_cast<QPlainTextEdit*>(focus)) {
      // ES_WANTRETURN: the edit keeps Enter; a read-only one does nothing.
      return multi->isReadOnly();
    }
    // lParam is 0 because no control sent this; the handler sees the same ID and BN_CLICKED code
    // as for a real click.
    Dispatch(m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(rec->defaultId), BN_CLICKED), 0);
    return true;
  }
  if (key == Qt::Key_Escape) {
    Dispatch(m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED), 0);
    return true;
  }
  return false;
}

}  // namespace corvel::ui
