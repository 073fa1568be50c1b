// The main dialog's connection handlers: open, close, exit, and ending the
// dialog, each keeping the controls in step with the connection record.
#include <cstdlib>
#include <functional>
#include <thread>

#include "device/device_connection.h"
#include "device/device_search.h"
#include "device/report_reader.h"
#include "device/report_writer.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"
#include "ui/corvel_dlg.h"

// Exit code after the reader thread could not be made: a failure, not 0.
inline constexpr int kExitNoReaderThread = 1;

namespace {

// The search's host as the worker thread sees it: every question and every
// message goes to the UI thread, and the worker waits for its answer.
class CrossThreadSearchHost final : public DeviceSearchHost {
 public:
  CrossThreadSearchHost(DeviceSearchHost& inner, HWND hWnd)
      : m_inner(inner), m_hWnd(hWnd), m_hAnswered(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~CrossThreadSearchHost() { CloseHandle(m_hAnswered); }

  void GetWantedIdentity(CString& strVendorId, CString& strProductId,
                         CString& strVersion) override {
    InUiThread([&] { m_inner.GetWantedIdentity(strVendorId, strProductId, strVersion); });
  }
  void TellUser(SearchMessage message) override {
    const DWORD dwError = GetLastError();  // the UI thread's own is another
    InUiThread([&] {
      SetLastError(dwError);
      m_inner.TellUser(message);
    });
  }
  bool IsWantedInterface(const WCHAR* devicePath) override {
    bool bWanted = false;
    InUiThread([&] { bWanted = m_inner.IsWantedInterface(devicePath); });
    return bWanted;
  }

 private:
  void InUiThread(const std::function<void()>& call) {
    ResetEvent(m_hAnswered);
    // The window outlives the search: the UI thread waits for it in RunSearch.
    if (::PostMessage(m_hWnd, WM_SEARCH_CALL, reinterpret_cast<WPARAM>(&call),
                      reinterpret_cast<LPARAM>(m_hAnswered)))
      WaitForSingleObject(m_hAnswered, INFINITE);
  }

  DeviceSearchHost& m_inner;
  const HWND m_hWnd;
  const HANDLE m_hAnswered;
};

}  // namespace

BOOL CCorvelDlg::RunSearch(DeviceSearchHost& host) {
  ShowReceivedReport();  // the search lays the receive queue out afresh
  m_bSearching = TRUE;
  CrossThreadSearchHost crossHost(host, m_hWnd);
  const HANDLE hDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  BOOL bFound = FALSE;
  std::thread worker([&] {
    bFound = FindAndOpenDevice(crossHost);
    SetEvent(hDone);
  });
  AfxPumpMessagesUntilSignalled(hDone);
  worker.join();
  CloseHandle(hDone);
  m_bSearching = FALSE;
  if (m_bCloseAfterSearch) {
    m_bCloseAfterSearch = FALSE;
    PostMessage(WM_CLOSE, 0, 0);
  }
  return bFound;
}

LRESULT CCorvelDlg::OnSearchCall(WPARAM wParam, LPARAM lParam) {
  (*reinterpret_cast<const std::function<void()>*>(wParam))();
  SetEvent(reinterpret_cast<HANDLE>(lParam));
  return 0;
}

void CCorvelDlg::OnOpenDevice() {
  if (m_bSearching) return;  // pressed again while its search runs
  // Opening by hand ends the wait for a removed device to come back.
  m_bAwaitingReplug = FALSE;
  if (!RunSearch(*this)) return;

  StartConnection();

  MessageBox(u"设备打开成功");
}

void CCorvelDlg::StartConnection() {
  DeviceConnection& c = g_DeviceConnection;
  EnableConnectionControls(TRUE);

  c.bDeviceOpen = 1;
  ResetStatusFigures();
  m_reportView.Load(c.hRead);
  // The field view and the plot follow the device opened.
  ReloadUserFields();
  // Told apart from a twin if it goes and something like it comes back.
  m_openInterface = corvel::hid::HidInterfaceInfo{};
  corvel::hid::DescribeHidInterface(c.strDevicePath.ToUtf8(), &m_openInterface);
  c.hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ++m_nConnection;  // before the reader exists, which reads it

  CWinThread* pThread = AfxBeginThread(ReadThreadProc, static_cast<ReportArrivalListener*>(this),
                                       THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (pThread == nullptr) {
    AfxMessageBox(u"创建写端点2线程不成功!", MB_OK);
    std::exit(kExitNoReaderThread);
  }
  c.pReadThread = pThread;
  pThread->m_bAutoDelete = FALSE;
  pThread->ResumeThread();
  RecordConnection();  // a recording going on across a removal
  RefreshStatusBand();
}

void CCorvelDlg::GetWantedIdentity(CString& strVendorId, CString& strProductId,
                                   CString& strVersion) {
  UpdateData(TRUE);
  strVendorId = m_strVendorId;
  strProductId = m_strProductId;
  strVersion = m_strVersion;
}

void CCorvelDlg::TellUser(SearchMessage message) { MessageBox(SearchMessageText(message)); }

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
  StopPeriodicSend(u"设备已关闭");  // no send without the device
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
  // Closing has ended a write still pending (aborted, unless the device
  // went first); the user hears how.
  KillTimer(kPendingWriteTimer);
  if (const WriteResult result = CheckPendingWrite(); result.outcome == WriteOutcome::kFailed)
    TellWriteFailure(result.dwError);
  c.bWritePending = false;
}

void CCorvelDlg::OnCloseDevice() {
  ReleaseDevice();
  EndRecording(FALSE);

  EnableConnectionControls(FALSE);
  RefreshStatusBand();  // blank while closed
}

void CCorvelDlg::OnExit() { PostMessage(WM_CLOSE, 0, 0); }

void CCorvelDlg::OnClose() {
  if (m_bSearching) {  // the search's worker uses the connection record
    m_bCloseAfterSearch = TRUE;
    return;
  }
  StopPeriodicSend(u"程序退出");
  ReleaseDevice();
  CDialog::OnClose();
}

// Enter and Esc end the dialog without OnClose; the reader must still be
// gone before the window is, or it would arm a timer on a dead window.
void CCorvelDlg::OnDestroy() {
  StopPeriodicSend(u"程序退出");  // its pacer posts to this window
  ReleaseDevice();                // nothing left to do after OnClose
  EndRecording(TRUE);
  // No device is awaited once the dialog ends.
  m_bAwaitingReplug = FALSE;
  if (m_hDeviceNotify != nullptr) UnregisterDeviceNotification(m_hDeviceNotify);
  m_hDeviceNotify = nullptr;
  // No write can be pending once the device is closed.
  DeviceConnection& c = g_DeviceConnection;
  if (c.ovWrite.hEvent != nullptr) CloseHandle(c.ovWrite.hEvent);
  c.ovWrite.hEvent = nullptr;
  CDialog::OnDestroy();
}
