/*
 * Delivers a window's messages: to the attached object first, or else to default handling that
 * reads and changes the Qt widget behind the handle. Both entry points look the handle up in the
 * window table and return 0 when it is gone. The default handling goes by the record's kind, which
 * decides the widget class it casts to, and it tests the widget pointer before use, since Qt may
 * have deleted the widget while the record lives on.
 */
#include "platform/ui/internal/window_proc.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/ui/internal/context_menu.h"
#include "platform/ui/internal/edit_ops.h"
#include "platform/ui/internal/window_record.h"

namespace corvel::ui {

LRESULT Dispatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The shared pointer keeps the record, and a wrapper object it owns, alive through the call even
  // if the handler removes the window from the table. An attached object the record does not own
  // gets no such protection.
  auto rec = FindWindowRecord(hWnd);
  if (!rec) return 0;
  if (rec->pWnd) return rec->pWnd->WindowProc(message, wParam, lParam);
  return DefaultWindowProc(hWnd, message, wParam, lParam);
}

namespace {

// The casts are unchecked, so a record's kind must match the class of its widget. Kinds without
// text, and a widget already deleted, give an empty string.
QString Text(const WindowRecord& rec) {
  QWidget* w = rec.widget;
  if (!w) return {};
  switch (rec.kind) {
    case WindowKind::Dialog:
      return w->windowTitle();
    case WindowKind::PushButton:
      return static_cast<QPushButton*>(w)->text();
    case WindowKind::CheckBox:
      return static_cast<QCheckBox*>(w)->text();
    case WindowKind::GroupBox:
      return static_cast<QGroupBox*>(w)->title();
    case WindowKind::Label:
      return static_cast<QLabel*>(w)->text();
    case WindowKind::Icon:
    case WindowKind::ListView:
      return {};
    case WindowKind::Edit:
      return static_cast<QLineEdit*>(w)->text();
    case WindowKind::MultiLineEdit:
      // Each break grows from one character to two, so "a\nb" gives 4 characters, the same number
      // EditTextLength counts.
      return static_cast<QPlainTextEdit*>(w)->toPlainText().replace(QChar(u'\n'),
                                                                    QStringLiteral("\r\n"));
  }
  return {};
}

void SetText(WindowRecord& rec, const QString& text) {
  QWidget* w = rec.widget;
  if (!w) return;
  switch (rec.kind) {
    case WindowKind::Dialog:
      w->setWindowTitle(text);
      break;
    case WindowKind::PushButton:
      static_cast<QPushButton*>(w)->setText(text);
      break;
    case WindowKind::CheckBox:
      static_cast<QCheckBox*>(w)->setText(text);
      break;
    case WindowKind::GroupBox:
      static_cast<QGroupBox*>(w)->setTitle(text);
      break;
    case WindowKind::Label:
      static_cast<QLabel*>(w)->setText(text);
      break;
    case WindowKind::Icon:
    case WindowKind::ListView:
      break;
    case WindowKind::Edit:
      // QLineEdit cuts the text to its maximum length, so a limit set earlier applies here too.
      static_cast<QLineEdit*>(w)->setText(text);
      break;
    case WindowKind::MultiLineEdit:
      EditSetText(static_cast<QPlainTextEdit*>(w), text);
      break;
  }
}

// Edit controls take one message here: EM_LIMITTEXT, which data exchange
// sends to a control it knows only by handle. CEdit calls its widget itself.
LRESULT LimitText(WindowRecord& rec, WPARAM nMax) {
  const int limit = nMax == 0 ? 32767 : static_cast<int>(nMax);  // QLineEdit's own maximum
  // Only single-line edits are limited; QLineEdit also cuts text it already holds down to the new
  // limit.
  if (rec.kind == WindowKind::Edit && rec.widget)
    static_cast<QLineEdit*>(rec.widget.data())->setMaxLength(limit);
  return 0;
}

}  // namespace

LRESULT DefaultWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto rec = FindWindowRecord(hWnd);
  if (!rec) return 0;
  switch (message) {
    case WM_SETTEXT:
      // A null pointer becomes an empty string and so clears the text.
      SetText(*rec, ToQString(reinterpret_cast<const WCHAR*>(lParam)));
      return TRUE;
    case WM_GETTEXTLENGTH:  // without copying a long receive area's text
      if (rec->kind == WindowKind::MultiLineEdit && rec->widget)
        return EditTextLength(static_cast<QPlainTextEdit*>(rec->widget.data()));
      return Text(*rec).size();
    case WM_GETTEXT: {
      if (wParam == 0 || lParam == 0) return 0;
      // wParam counts the buffer's characters with the closing zero: with 5, "Hello" is copied as
      // "Hell" plus the zero, and 4 is returned. That is why a size of 0 is turned away first;
      // there would be no room even for the zero.
      QString t = Text(*rec).left(static_cast<qsizetype>(wParam) - 1);
      auto* out = reinterpret_cast<WCHAR*>(lParam);
      std::copy(t.utf16(), t.utf16() + t.size(), out);
      out[t.size()] = 0;
      return t.size();
    }
    case BM_GETCHECK:
      if (rec->kind == WindowKind::CheckBox && rec->widget)
        return static_cast<QCheckBox*>(rec->widget.data())->isChecked() ? BST_CHECKED
                                                                        : BST_UNCHECKED;
      return BST_UNCHECKED;
    case BM_SETCHECK:
      // Two states only: a value other than BST_CHECKED clears the box.
      if (rec->kind == WindowKind::CheckBox && rec->widget)
        static_cast<QCheckBox*>(rec->widget.data())->setChecked(wParam == BST_CHECKED);
      return 0;
    case EM_LIMITTEXT:
      return LimitText(*rec, wParam);
    case WM_CONTEXTMENU:
      return DefaultContextMenu(*rec, wParam, lParam);
    case WM_SYSCOMMAND:
      // Windows keeps the low four bits of the command for itself, so they are masked off: 0xF063
      // closes just as 0xF060 does. WM_CLOSE goes through Dispatch so that an attached object can
      // decide what closing means.
      if ((wParam & 0xFFF0) == SC_CLOSE) Dispatch(hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SETICON: {
      HICON hIcon = reinterpret_cast<HICON>(lParam);
      HICON& slot = wParam == ICON_BIG ? rec->hIconBig : rec->hIconSmall;
      // Read before the slot is overwritten, because the caller gets the replaced handle back. The
      // record only stores handles and frees no icon here.
      HICON previous = slot;
      slot = hIcon;
      // Qt has one window icon; it holds every size, so either call sets it.
      if (auto* icon = IconFromHandle(hIcon); icon && rec->widget)
        rec->widget->setWindowIcon(icon->icon);
      return reinterpret_cast<LRESULT>(previous);
    }
    default:
      return 0;  // WM_PAINT, WM_CLOSE of a control, WM_TIMER, ...
  }
}

}  // namespace corvel::ui
