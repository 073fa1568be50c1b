#include "platform/ui/cedit.h"

#include "platform/ui/internal/edit_ops.h"
#include "platform/ui/internal/window_record.h"

namespace {

QPlainTextEdit* MultiLine(HWND hWnd) {
  auto rec = corvel::ui::FindWindowRecord(hWnd);
  if (!rec || rec->kind != corvel::ui::WindowKind::MultiLineEdit) return nullptr;
  return static_cast<QPlainTextEdit*>(rec->widget.data());
}

}  // namespace

void CEdit::ReplaceSel(const WCHAR* lpszNewText, BOOL bCanUndo) {
  SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
}

int CEdit::GetLineCount() const {
  return static_cast<int>(::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0));
}

void CEdit::LineScroll(int nLines, int nChars) {
  SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), static_cast<LPARAM>(nLines));
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
  SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), static_cast<LPARAM>(nEndChar));
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  DWORD start = 0, end = 0;
  ::SendMessage(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                reinterpret_cast<LPARAM>(&end));
  nStartChar = static_cast<int>(start);
  nEndChar = static_cast<int>(end);
}

void CEdit::SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax, 0); }

void CEdit::AppendText(const WCHAR* lpszText) {
  if (auto* e = MultiLine(m_hWnd)) corvel::ui::EditAppend(e, corvel::ui::ToQString(lpszText));
}

void CEdit::RemoveFirstLines(int nLines) {
  if (auto* e = MultiLine(m_hWnd)) corvel::ui::EditRemoveFirstLines(e, nLines);
}

void CEdit::ScrollToEnd() {
  if (auto* e = MultiLine(m_hWnd)) corvel::ui::EditScrollToEnd(e);
}
