// The send field's history in the dialog: Up and Down step through it, the
// send field's menu recalls an entry, and "记住发送历史(&K)" keeps it in the
// user's settings (off at first; switching it off removes what was kept).
#include "ui/send_history.h"

#include "ui/corvel_dlg.h"

namespace {

constexpr const WCHAR* kProfileRememberHistory = u"RememberHistory";
constexpr const WCHAR* kProfileHistoryCount = u"HistoryCount";

// Keys count from 1 and entries from 0: the newest entry, index 0, is kept as "History1".
CString HistoryKey(int i) {
  CString key;
  key.Format(u"History%d", i + 1);
  return key;
}

}  // namespace

// Takes Up and Down before the edit control sees them. Returning TRUE ends the message here, so
// neither key moves the caret; the window check leaves the arrows of other controls alone.
BOOL CCorvelDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_UP || pMsg->wParam == VK_DOWN) &&
      pMsg->hwnd == GetDlgItem(IDC_SEND_TEXT)->m_hWnd) {
    StepHistory(pMsg->wParam == VK_UP);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CCorvelDlg::StepHistory(bool bOlder) {
  const SendHistoryEntry* entry = nullptr;
  if (bOlder) {
    CString text;
    GetDlgItem(IDC_SEND_TEXT)->GetWindowText(text);
    const BOOL bHex = GetDlgItem(IDC_HEX_SEND)->SendMessage(BM_GETCHECK) == BST_CHECKED;
    // The field's present text and mode go along on every Up, but the history stores them as the
    // draft only on the first step, so entries shown later never replace what was typed.
    entry = m_history.Older(text, bHex);
  } else if (m_history.Browsing()) {
    entry = m_history.Newer();
    if (entry == nullptr) entry = &m_history.Draft();  // past the newest: what was typed
  }
  // Null here means Up at the oldest entry or Down while not stepping; the field then stays as it
  // is.
  if (entry != nullptr) ShowHistoryEntry(*entry);
}

void CCorvelDlg::ShowHistoryEntry(const SendHistoryEntry& entry) {
  const SendHistoryEntry shown = entry;  // entry may be the history's own
  m_editSend.SetWindowText(shown.text);
  m_editSend.SetSel(shown.text.GetLength(), shown.text.GetLength());
  GetDlgItem(IDC_HEX_SEND)->SendMessage(BM_SETCHECK, shown.bHex ? BST_CHECKED : BST_UNCHECKED);
}

void CCorvelDlg::RememberSent(const CString& text, BOOL bHex) {
  m_history.Add(text, bHex);
  if (m_bRememberHistory) SaveHistory();
}

BOOL CCorvelDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int nID = LOWORD(wParam);
  // Menu IDs run on from ID_SEND_HISTORY_FIRST in the order of Entries(), so ID_SEND_HISTORY_FIRST
  // + 2 recalls the third newest. IDs below the range give a negative index, and those past the
  // list fall through to the base class.
  const int index = nID - ID_SEND_HISTORY_FIRST;
  if (index >= 0 && index < kHistoryMenuEntries &&
      index < static_cast<int>(m_history.Entries().size())) {
    ShowHistoryEntry(m_history.Entries()[static_cast<std::size_t>(index)]);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CCorvelDlg::OnSendRememberHistory() {
  // Flipped before the write, so the choice holds for this run even if the settings can't be
  // written.
  m_bRememberHistory = !m_bRememberHistory;
  CWinApp* pApp = AfxGetApp();
  if (pApp == nullptr) return;
  if (!pApp->WriteProfileInt(kProfileSend, kProfileRememberHistory, m_bRememberHistory)) {
    MessageBox(u"无法写入设置文件（配置文件夹不可写）：此选择只在本次运行有效。");
    return;
  }
  SaveHistory();  // switched off: what was kept goes
}

void CCorvelDlg::LoadHistory() {
  CWinApp* pApp = AfxGetApp();
  if (pApp == nullptr) return;
  m_bRememberHistory = pApp->GetProfileInt(kProfileSend, kProfileRememberHistory, 0) != 0;
  if (!m_bRememberHistory) return;
  const int n = static_cast<int>(pApp->GetProfileInt(kProfileSend, kProfileHistoryCount, 0));
  // Oldest first, so that the newest ends first.
  for (int i = std::min(n, CSendHistory::kMaxEntries) - 1; i >= 0; --i) {
    const CString kept = pApp->GetProfileString(kProfileSend, HistoryKey(i), u"");
    // A kept value is a mode letter, a colon and the text: "H:00FF" is the hex entry 00FF. Blank
    // or malformed values are skipped, and the length test must come first so that index 1 exists.
    if (kept.GetLength() < 2 || kept.GetAt(1) != u':') continue;
    m_history.Add(kept.Mid(2), kept.GetAt(0) == u'H');
  }
}

// Writes the whole list, then blanks keys left over from a longer one. With remembering off n is
// 0, so the same loop blanks every key counted before.
void CCorvelDlg::SaveHistory() {
  CWinApp* pApp = AfxGetApp();
  if (pApp == nullptr) return;
  const std::vector<SendHistoryEntry>& entries = m_history.Entries();
  const int n = m_bRememberHistory ? static_cast<int>(entries.size()) : 0;
  // Must be read before the last line overwrites the count; it tells how many old keys may still
  // hold text.
  const int before = static_cast<int>(pApp->GetProfileInt(kProfileSend, kProfileHistoryCount, 0));
  for (int i = 0; i < n; ++i) {
    const SendHistoryEntry& e = entries[static_cast<std::size_t>(i)];
    pApp->WriteProfileString(kProfileSend, HistoryKey(i), (e.bHex ? u"H:" : u"P:") + e.text);
  }
  // With 5 kept before and 3 now, "History4" and "History5" are blanked.
  for (int i = n; i < before; ++i) pApp->WriteProfileString(kProfileSend, HistoryKey(i), u"");
  pApp->WriteProfileInt(kProfileSend, kProfileHistoryCount, n);
}
