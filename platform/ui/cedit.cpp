/*
 * Turns each edit call into an operation on the Qt widget behind the window handle. WidgetOf looks
 * the widget up anew on every call, so nothing is cached here and a call on a handle that is no
 * edit does nothing or returns a neutral value. Multi-line work goes mostly to the helpers in
 * edit_ops.h, while single-line edits use QLineEdit directly or get fixed answers.
 */
#include "platform/ui/cedit.h"

#include <QFont>

#include "platform/ui/internal/edit_ops.h"
#include "platform/ui/internal/window_record.h"

using namespace corvel::ui;

namespace {

// The widget behind an edit control: one of the two is set, or neither
// when hWnd is no edit control.
struct EditWidget {
  QPlainTextEdit* multi = nullptr;
  QLineEdit* line = nullptr;
  // Set for both kinds from the record alone, so it holds even if the widget pointer is null.
  bool isEdit = false;
};

// The casts are unchecked and rely on the record's kind matching the widget's real class.
EditWidget WidgetOf(HWND hWnd) {
  EditWidget w;
  auto rec = FindWindowRecord(hWnd);
  if (!rec) return w;
  if (rec->kind == WindowKind::MultiLineEdit) {
    w.multi = static_cast<QPlainTextEdit*>(rec->widget.data());
    w.isEdit = true;
  } else if (rec->kind == WindowKind::Edit) {
    w.line = static_cast<QLineEdit*>(rec->widget.data());
    w.isEdit = true;
  }
  return w;
}

}  // namespace

void CEdit::ReplaceSel(const WCHAR* lpszNewText, BOOL) {
  const EditWidget w = WidgetOf(m_hWnd);
  if (w.multi) EditReplaceSel(w.multi, ToQString(lpszNewText));
  // QLineEdit's insert replaces a selection itself, so both kinds behave alike.
  if (w.line) w.line->insert(ToQString(lpszNewText));
}

int CEdit::GetLineCount() const {
  const EditWidget w = WidgetOf(m_hWnd);
  if (w.multi) return EditLineCount(w.multi);
  return w.isEdit ? 1 : 0;
}

void CEdit::LineScroll(int nLines, int) {
  if (auto* e = WidgetOf(m_hWnd).multi) EditLineScroll(e, nLines);
}

int CEdit::LineFromChar(int nIndex) const {
  const EditWidget w = WidgetOf(m_hWnd);
  if (w.multi) return EditLineFromChar(w.multi, nIndex);
  return 0;
}

int CEdit::LineIndex(int nLine) const {
  const EditWidget w = WidgetOf(m_hWnd);
  if (w.multi) return EditLineIndex(w.multi, nLine);
  return w.isEdit && nLine == 0 ? 0 : -1;
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
  const EditWidget w = WidgetOf(m_hWnd);
  if (w.multi) EditSetSel(w.multi, nStartChar, nEndChar);
  if (w.line) LineEditSetSel(w.line, nStartChar, nEndChar);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  // Zeroed first, so the caller gets an empty selection at 0 when there is no widget to ask.
  nStartChar = nEndChar = 0;
  const EditWidget w = WidgetOf(m_hWnd);
  if (w.multi) EditGetSel(w.multi, nStartChar, nEndChar);
  if (w.line) LineEditGetSel(w.line, nStartChar, nEndChar);
}

void CEdit::AppendText(const WCHAR* lpszText) {
  // Null appends as empty text. The view copies nothing, so lpszText must stay valid during the
  // call; single-line edits ignore it.
  if (auto* e = WidgetOf(m_hWnd).multi) EditAppend(e, QStringView(lpszText ? lpszText : u""));
}

void CEdit::AppendText(const CString& text) {
  if (auto* e = WidgetOf(m_hWnd).multi) EditAppend(e, QStringView(text.str()));
}

void CEdit::RemoveFirstLines(int nLines) {
  if (auto* e = WidgetOf(m_hWnd).multi) EditRemoveFirstLines(e, nLines);
}

void CEdit::Copy() {
  const EditWidget w = WidgetOf(m_hWnd);
  if (w.multi) w.multi->copy();
  if (w.line) w.line->copy();
}

void CEdit::Cut() {
  const EditWidget w = WidgetOf(m_hWnd);
  if (w.multi) w.multi->cut();
  if (w.line) w.line->cut();
}

void CEdit::Paste() {
  const EditWidget w = WidgetOf(m_hWnd);
  if (w.multi) w.multi->paste();
  if (w.line) w.line->paste();
}

void CEdit::SetFixedPitchFont() {
  const EditWidget w = WidgetOf(m_hWnd);
  QWidget* widget = w.multi ? static_cast<QWidget*>(w.multi) : w.line;
  if (!widget) return;
  // Starts from a copy of the current font, which keeps its size. The families are tried in order,
  // and the style hint guides Qt's choice when neither is installed.
  QFont font = widget->font();
  font.setFamilies(
      {QStringLiteral("WenQuanYi Micro Hei Mono"), QStringLiteral("DejaVu Sans Mono")});
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  widget->setFont(font);
}
