/*
 * Carries a context-menu request from a Qt event to a dialog's message handling and back to a
 * default menu. RouteContextMenu finds the control under the event and dispatches WM_CONTEXTMENU
 * to it. DefaultContextMenu passes a control's message up to its dialog, and for a dialog it pops
 * up the edit's standard menu. The lParam carries either the screen position or the keyboard
 * marker through the whole trip.
 */
#include "platform/ui/internal/context_menu.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include "platform/ui/internal/window_proc.h"

namespace corvel::ui {
namespace {

// The control of hDlg that w is, or lies inside (a scroll area's viewport).
HWND ControlOf(HWND hDlg, QWidget* w) {
  // Works from window records, so a viewport inside an edit resolves to the edit's handle; a
  // widget outside every child control gives nullptr.
  auto dlg = FindWindowRecord(hDlg);
  if (!dlg) return nullptr;
  for (HWND hChild : dlg->children) {
    auto child = FindWindowRecord(hChild);
    if (child && child->widget && (child->widget == w || child->widget->isAncestorOf(w)))
      return hChild;
  }
  return nullptr;
}

// The keypad modifier is masked off first, so it cannot make an otherwise plain key fail the test.
bool IsMenuKey(const QKeyEvent* k) {
  const auto mods = k->modifiers() & ~Qt::KeypadModifier;
  return (k->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
         (k->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
}

}  // namespace

QPoint KeyboardMenuPosition(QWidget* w) {
  if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) {
    QRect caret = multi->cursorRect();
    // A caret scrolled out of view would open the menu away from the edit, so the viewport's top
    // left pixel stands in for it.
    if (!multi->viewport()->rect().contains(caret.center())) caret = QRect(0, 0, 1, 1);
    return multi->viewport()->mapToGlobal(caret.bottomLeft());
  }
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line->mapToGlobal(QPoint(0, line->height()));
  return w->mapToGlobal(QPoint(0, 0));
}

bool RouteContextMenu(HWND hDlg, QWidget* watched, QEvent* event) {
  LPARAM pos = 0;
  if (event->type() == QEvent::ContextMenu) {
    auto* e = static_cast<QContextMenuEvent*>(event);
    // Each coordinate is cut to 16 bits here and sign-extended again by GET_X_LPARAM and
    // GET_Y_LPARAM: x = -5 travels as 0xFFFB and comes back as -5.
    pos = e->reason() == QContextMenuEvent::Keyboard
              ? kKeyboardContextMenu
              : MAKELPARAM(static_cast<WORD>(e->globalPos().x()),
                           static_cast<WORD>(e->globalPos().y()));
  } else if (event->type() == QEvent::KeyPress && IsMenuKey(static_cast<QKeyEvent*>(event))) {
    pos = kKeyboardContextMenu;
  } else {
    return false;
  }
  HWND hCtrl = ControlOf(hDlg, watched);
  if (!hCtrl) return false;
  Dispatch(hCtrl, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hCtrl), pos);
  return true;
}

LRESULT DefaultContextMenu(WindowRecord& rec, WPARAM wParam, LPARAM lParam) {
  // wParam still names the control, so the dialog's handler, and this function when called again
  // for the dialog, know whose menu is wanted.
  if (rec.kind != WindowKind::Dialog) return Dispatch(rec.hParent, WM_CONTEXTMENU, wParam, lParam);
  auto ctrl = FindWindowRecord(reinterpret_cast<HWND>(wParam));
  if (!ctrl || ctrl->hParent != rec.hWnd || !ctrl->widget) return 0;
  QMenu* menu = nullptr;
  if (auto* multi = qobject_cast<QPlainTextEdit*>(ctrl->widget.data()))
    menu = multi->createStandardContextMenu();
  else if (auto* line = qobject_cast<QLineEdit*>(ctrl->widget.data()))
    menu = line->createStandardContextMenu();
  if (!menu) return 0;
  // popup() returns at once while the menu is still open, so the menu has to delete itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(lParam == kKeyboardContextMenu ? KeyboardMenuPosition(ctrl->widget)
                                             : QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
  return 0;
}

}  // namespace corvel::ui
