// Three points where a caller may stand in for the screen, to drive the
// dialogs without anyone at it: message boxes, file dialogs, and the start
// of each modal loop. The program itself installs none.
#pragma once

#include <functional>

#include "platform/ui/win_types.h"
#include "platform/win32/cstring.h"

class CDialog;

namespace corvel::ui {

struct MessageBoxCall {
  HWND hWndOwner;  // nullptr for a box without owner
  CString caption;
  CString text;
  UINT nType;
};

// While set, every message box goes to the handler instead of the screen;
// the handler's result is the box's answer. An empty function restores real
// boxes. Any thread.
using MessageBoxHandler = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// What a file dialog would propose, and the handler's answer.
struct FileDialogCall {
  BOOL bOpenFileDialog;
  CString proposedName;
  CString initialDir;
  CString defaultExt;
  CString chosenPath;  // set by the handler when it answers IDOK
};

// While set, CFileDialog::DoModal asks the handler instead of showing a
// file dialog: IDOK with chosenPath set, or IDCANCEL. An empty function
// restores real dialogs. Any thread.
using FileDialogHandler = std::function<int(FileDialogCall&)>;
void SetFileDialogHandler(FileDialogHandler handler);

// While set, runs once for every dialog that DoModal shows, from inside that
// dialog's modal loop, as soon as the loop runs. Returns the observer it
// replaces. UI thread.
using ModalObserver = std::function<void(CDialog&)>;
ModalObserver SetModalObserver(ModalObserver observer);

}  // namespace corvel::ui
