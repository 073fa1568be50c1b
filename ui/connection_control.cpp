// The main dialog's connection handlers: open, close, exit, and ending the
// dialog, each keeping the controls in step with the connection record.
#include <cstdlib>

#include "device/device_connection.h"
#include "device/device_search.h"
#include "device/report_reader.h"
#include "platform/win32/synch.h"
#include "ui/corvel_dlg.h"

// Exit code after the reader thread could not be made: a failure, not 0.
inline constexpr int kExitNoReaderThread = 1;

void CCorvelDlg::OnOpenDevice() {
  DeviceConnection& c = g_DeviceConnection;
  if (!FindAndOpenDevice(*this)) return;

  EnableConnectionControls(TRUE);

  c.bDeviceOpen = 1;
  c.hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);

  CWinThread* pThread = AfxBeginThread(ReadThreadProc, static_cast<ReportArrivalListener*>(this),
                                       THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (pThread == nullptr) {
    AfxMessageBox(u"创建写端点2线程不成功!", MB_OK);
    std::exit(kExitNoReaderThread);
  }
  c.pReadThread = pThread;
  pThread->m_bAutoDelete = FALSE;
  pThread->ResumeThread();

  MessageBox(u"设备打开成功");
}

void CCorvelDlg::GetWantedIdentity(CString& strVendorId, CString& strProductId,
                                   CString& strVersion) {
  UpdateData(TRUE);
  strVendorId = m_strVendorId;
  strProductId = m_strProductId;
  strVersion = m_strVersion;
}

void CCorvelDlg::TellUser(const CString& strMessage) { MessageBox(strMessage); }

void CCorvelDlg::OnReportQueued() { ::SetTimer(m_hWnd, 1, 1, nullptr); }

// Open: 打开设备 off, 关闭设备 and 发送数据 on, the identifier fields locked;
// Closed: the reverse. In this order, product, vendor, version last.
void CCorvelDlg::EnableConnectionControls(BOOL bOpen) {
  GetDlgItem(IDC_OPEN_DEVICE)->EnableWindow(!bOpen);
  GetDlgItem(IDC_CLOSE_DEVICE)->EnableWindow(bOpen);
  GetDlgItem(IDC_SEND)->EnableWindow(bOpen);
  GetDlgItem(IDC_PRODUCT_ID)->EnableWindow(!bOpen);
  GetDlgItem(IDC_VENDOR_ID)->EnableWindow(!bOpen);
  GetDlgItem(IDC_VERSION)->EnableWindow(!bOpen);
}

// Every way out of Open: the flag first, so the reader starts no read once it
// has seen it; then the reader's end; only then the handles it used.
void CCorvelDlg::ReleaseDevice() {
  DeviceConnection& c = g_DeviceConnection;
  c.bDeviceOpen = 0;
  if (c.hStopEvent != nullptr) {
    SetEvent(c.hStopEvent);
    WaitForSingleObject(c.pReadThread->m_hThread, INFINITE);
    delete c.pReadThread;
    c.pReadThread = nullptr;
    CloseHandle(c.hStopEvent);
    c.hStopEvent = nullptr;
  }
  if (c.hRead != INVALID_HANDLE_VALUE) CloseHandle(c.hRead);
  c.hRead = INVALID_HANDLE_VALUE;
  if (c.hWrite != INVALID_HANDLE_VALUE) CloseHandle(c.hWrite);
  c.hWrite = INVALID_HANDLE_VALUE;
  // Closing ends a write still pending; ovWrite is free again.
  c.bWritePending = false;
}

void CCorvelDlg::OnCloseDevice() {
  ReleaseDevice();

  EnableConnectionControls(FALSE);
}

void CCorvelDlg::OnExit() { PostMessage(WM_CLOSE, 0, 0); }

void CCorvelDlg::OnClose() {
  ReleaseDevice();
  CDialog::OnClose();
}

// Enter and Esc end the dialog without OnClose; the reader must still be
// gone before the window is, or it would arm a timer on a dead window.
void CCorvelDlg::OnDestroy() {
  ReleaseDevice();  // nothing left to do after OnClose
  // No write can be pending once the device is closed.
  DeviceConnection& c = g_DeviceConnection;
  if (c.ovWrite.hEvent != nullptr) CloseHandle(c.ovWrite.hEvent);
  c.ovWrite.hEvent = nullptr;
  CDialog::OnDestroy();
}
