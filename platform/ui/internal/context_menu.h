// WM_CONTEXTMENU: from Qt's context-menu requests on a dialog's controls to
// the dialog's handler, and the default (the control's standard menu).
#pragma once

#include <QPoint>

#include "platform/ui/internal/window_record.h"

class QEvent;
class QWidget;

namespace corvel::ui {

// The WM_CONTEXTMENU lParam of a menu asked for by keyboard.
inline constexpr LPARAM kKeyboardContextMenu = -1;

// True when event asks for a context menu on a control of hDlg (a right
// click, the menu key, Shift+F10): the control has been sent WM_CONTEXTMENU
// and Qt should do nothing more with the event.
bool RouteContextMenu(HWND hDlg, QWidget* watched, QEvent* event);

// DefaultWindowProc's WM_CONTEXTMENU: a control passes it to its dialog; a
// dialog shows the standard menu of the control in wParam, if it has one.
LRESULT DefaultContextMenu(WindowRecord& rec, WPARAM wParam, LPARAM lParam);

// Where a menu asked for by keyboard opens on w: at an edit's caret, else at
// the control's top left corner.
QPoint KeyboardMenuPosition(QWidget* w);

}  // namespace corvel::ui
