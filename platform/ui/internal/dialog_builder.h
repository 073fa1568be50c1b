// Builds a dialog's widgets from its template.
#pragma once

#include <QFont>

#include "platform/ui/internal/window_record.h"

namespace corvel::ui {

// The template's font, its face name mapped (kShellDlgFace ->
// kShellDlgSubstitute); the size is fixed in pixels as Windows has it at
// 96 dpi (9 pt = 12 px), so layouts do not change with a screen's DPI.
QFont DialogFont(const DialogTemplate& t);
// The dialog base units of a font: average character width (of the 52 Latin
// letters, rounded as Windows does) and character height, in pixels.
void DialogBaseUnits(const QFont& font, int& baseX, int& baseY);
// round(a * b / c), as Windows' MulDiv.
int MulDiv(int a, int b, int c);
RECT MapDialogUnits(const RECT& du, int baseX, int baseY);

// Makes the dialog window and its controls (hidden) for pDlg, owned by
// owner (may be nullptr); returns its handle.
HWND BuildDialog(const DialogTemplate& t, CWnd* pDlg, QWidget* owner);
// Destroys the dialog's window and controls; detaches attached objects.
void DestroyDialog(HWND hWnd);

}  // namespace corvel::ui
