// The periodic send: the send field's text, checked and built once, sent
// again and again at the pace of a clock (CSendPacer) until its count is
// reached, the user stops it, or the device fails, goes or is closed. Each
// end leaves one line in the receive area.
#include "ui/periodic_send.h"

#include <chrono>

#include "device/device_connection.h"
#include "ui/corvel_dlg.h"
#include "ui/periodic_send_dlg.h"

namespace {

// The entry's text for the state: "定时发送(&M)..." or "停止定时发送(&M)".
CString PeriodicEntryText(BOOL bRunning) {
  CString text;
  AfxLoadString(bRunning ? IDS_PERIODIC_STOP : IDS_PERIODIC_SEND, text);
  return text;
}

}  // namespace

void CCorvelDlg::AppendBenchLoopMenu(CMenu& sysMenu) {
  sysMenu.AppendMenu(MF_SEPARATOR);
  sysMenu.AppendMenu(MF_STRING, IDM_PERIODIC_SEND, PeriodicEntryText(FALSE));
}

void CCorvelDlg::OnPeriodicSend() {
  if (m_periodic.bRunning) {
    StopPeriodicSend(u"已手动停止");
    return;
  }
  if (!g_DeviceConnection.bDeviceOpen) {
    MessageBox(u"设备未打开。请先打开设备，再定时发送。");
    return;
  }
  UpdateData(TRUE);
  std::vector<BYTE> report;
  if (const CString problem = BuildSendReport(report); !problem.IsEmpty()) {
    MessageBox(problem);
    return;
  }
  CWinApp* pApp = AfxGetApp();
  CPeriodicSendDlg dlg(this);
  if (pApp) {
    dlg.m_nIntervalMs = pApp->GetProfileInt(kProfileSend, kProfilePeriodicInterval, 100);
    dlg.m_nCount = pApp->GetProfileInt(kProfileSend, kProfilePeriodicCount, 0);
    if (dlg.m_nIntervalMs < 1 || dlg.m_nIntervalMs > kMaxPeriodicIntervalMs)
      dlg.m_nIntervalMs = 100;
  }
  dlg.m_strWhat =
      (m_bHexSend == 1 ? CString(u"发送内容（16进制）：") : CString(u"发送内容（纯文本）：")) +
      (m_strSendText.IsEmpty() ? CString(u"（空）") : m_strSendText);
  if (dlg.DoModal() != IDOK) return;
  // The device may have gone while the dialog was open.
  if (!g_DeviceConnection.bDeviceOpen) return;
  if (pApp) {
    pApp->WriteProfileInt(kProfileSend, kProfilePeriodicInterval,
                          static_cast<int>(dlg.m_nIntervalMs));
    pApp->WriteProfileInt(kProfileSend, kProfilePeriodicCount, static_cast<int>(dlg.m_nCount));
  }

  PeriodicSendState& p = m_periodic;
  p.report = std::move(report);
  p.nIntervalMs = dlg.m_nIntervalMs;
  p.nCount = dlg.m_nCount;
  p.nTicks = p.nSent = p.nSkipped = 0;
  p.bRunning = TRUE;
  ++p.nRun;
  if (CMenu* pSysMenu = GetSystemMenu(FALSE))
    pSysMenu->ModifyMenu(IDM_PERIODIC_SEND, MF_STRING, IDM_PERIODIC_SEND, PeriodicEntryText(TRUE));
  m_pacer.Start(m_hWnd, WM_PERIODIC_TICK, p.nRun, std::chrono::milliseconds(p.nIntervalMs));
}

LRESULT CCorvelDlg::OnPeriodicTick(WPARAM wParam, LPARAM) {
  PeriodicSendState& p = m_periodic;
  if (!p.bRunning || wParam != p.nRun) return 0;
  for (std::uint64_t due = m_pacer.TakeDue(); due != 0 && p.bRunning; --due) {
    ++p.nTicks;
    // The previous write still on its way: this send is skipped, and the
    // tick does not wait for it as 发送数据 would.
    const WriteResult earlier = CheckPendingWrite();
    if (earlier.outcome == WriteOutcome::kPending) {
      ++p.nSkipped;
    } else if (earlier.outcome == WriteOutcome::kFailed) {
      KillTimer(kPendingWriteTimer);
      TellWriteFailure(earlier.dwError);
      StopPeriodicSend(DescribeWriteError(earlier.dwError));
      return 0;
    } else if (const WriteOutcome outcome = SendReport(p.report);
               outcome == WriteOutcome::kFailed) {
      StopPeriodicSend(DescribeWriteError(m_dwLastWriteError));
      return 0;
    } else if (outcome == WriteOutcome::kBusy) {
      ++p.nSkipped;
    } else {
      ++p.nSent;
    }
    if (p.nCount != 0 && p.nTicks >= p.nCount) StopPeriodicSend(CString());
  }
  return 0;
}

void CCorvelDlg::StopPeriodicSend(const CString& strReason) {
  PeriodicSendState& p = m_periodic;
  if (!p.bRunning) return;
  p.bRunning = FALSE;
  const BOOL bCompleted = strReason.IsEmpty();
  m_pacer.Stop();
  if (CMenu* pSysMenu = GetSystemMenu(FALSE))
    pSysMenu->ModifyMenu(IDM_PERIODIC_SEND, MF_STRING, IDM_PERIODIC_SEND, PeriodicEntryText(FALSE));
  CString line;
  if (bCompleted) {
    line.Format(u"[定时发送已完成: 已发送 %llu 次，跳过 %llu 次]", p.nSent, p.nSkipped);
  } else {
    line.Format(u"[定时发送已停止: %s（已发送 %llu 次，跳过 %llu 次）]", strReason.GetString(),
                p.nSent, p.nSkipped);
  }
  AddReceiveNotice(line);
}
