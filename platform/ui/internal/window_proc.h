// Where a window's messages go. Private to platform/ui.
#pragma once

#include "platform/ui/win_types.h"

namespace corvel::ui {

// Sends the message to the window's object, or to the default handling when
// no object is attached. UI thread.
LRESULT Dispatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling of the window's kind (controls: text, the check
// state and EM_LIMITTEXT; dialogs: WM_SYSCOMMAND, WM_SETICON, ...).
LRESULT DefaultWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace corvel::ui
