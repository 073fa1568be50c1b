/*
 * Shows the interval and count as text and takes them back only when both are whole numbers in
 * range.
 */
#include "ui/periodic_send_dlg.h"

namespace {

// A whole decimal number from lo to hi, nothing else around it.
bool ParseWhole(const CString& text, UINT lo, UINT hi, UINT* value) {
  // Ten digits at most keep v far from overflow, so the range check below sees the true value.
  const int n = text.GetLength();
  if (n == 0 || n > 10) return false;
  unsigned long long v = 0;
  for (int i = 0; i < n; ++i) {
    const WCHAR ch = text.GetAt(i);
    if (ch < u'0' || ch > u'9') return false;
    v = v * 10 + static_cast<unsigned>(ch - u'0');
  }
  if (v < lo || v > hi) return false;
  *value = static_cast<UINT>(v);
  return true;
}

}  // namespace

void CPeriodicSendDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // Only on the way to the screen; when reading back, the user's text must survive for ParseWhole.
  if (!pDX->m_bSaveAndValidate) {
    m_strInterval.Format(u"%u", m_nIntervalMs);
    m_strCount.Format(u"%u", m_nCount);
  }
  DDX_Text(pDX, IDC_PERIODIC_INTERVAL, m_strInterval);
  DDX_Text(pDX, IDC_PERIODIC_COUNT, m_strCount);
  DDX_Text(pDX, IDC_PERIODIC_WHAT, m_strWhat);
}

void CPeriodicSendDlg::OnOK() {
  UpdateData(TRUE);
  UINT interval = 0, count = 0;
  if (!ParseWhole(m_strInterval, 1, kMaxPeriodicIntervalMs, &interval)) {
    MessageBox(u"间隔须为 1 至 3600000 之间的整数（毫秒）。");
    return;
  }
  if (!ParseWhole(m_strCount, 0, 1000000000, &count)) {
    MessageBox(u"次数须为 0 至 1000000000 之间的整数（0 表示直到停止）。");
    return;
  }
  // Assigned after both checks, so a refused entry changes neither number.
  m_nIntervalMs = interval;
  m_nCount = count;
  EndDialog(IDOK);
}
