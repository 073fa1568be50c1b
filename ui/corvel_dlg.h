// The main dialog (template 102). Its layout side is in corvel_dlg.cpp, its
// device handlers in connection_control.cpp, send_action.cpp and
// receive_display.cpp, the device picker's entry in device_choice.cpp and
// the receive area's menu in receive_menu.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/user_fields.h"
#include "device/device_search.h"
#include "device/receive_queue.h"
#include "device/report_reader.h"
#include "device/report_writer.h"
#include "platform/hid/hid_inventory.h"
#include "platform/ui/afxwin.h"
#include "platform/ui/dbt.h"
#include "platform/ui/plot_window.h"
#include "res/resource.h"
#include "ui/periodic_send.h"
#include "ui/receive_recording.h"
#include "ui/report_field_view.h"
#include "ui/send_history.h"
#include "ui/send_pacer.h"
#include "ui/status_band.h"

// The receive area keeps this many report lines, and at most this many
// characters (a line break counts 2: long reports make long lines); older
// lines leave first.
inline constexpr int kMaxReceiveLines = 100000;
inline constexpr int kMaxReceiveChars = 32 * 1024 * 1024;
// Timer 1 shows the queued reports, every millisecond tick while they come.
inline constexpr UINT_PTR kReceiveTimer = 1;
inline constexpr UINT kReceivePeriodMs = 1;
// Timer 3 looks for the end of a write still pending after its 50 ms.
inline constexpr UINT_PTR kPendingWriteTimer = 3;
inline constexpr UINT kPendingWritePeriodMs = 20;
// Timer 4 refreshes the status band while it is shown.
inline constexpr UINT_PTR kStatusBandTimer = 4;
// Posted by the reader thread when the device has gone; wParam is the
// connection it belonged to.
inline constexpr UINT WM_DEVICE_REMOVED = WM_APP + 1;
// Posted by the search's worker thread: wParam points to a call to run in
// the UI thread, lParam is the event to signal when it has run.
inline constexpr UINT WM_SEARCH_CALL = WM_APP + 2;
// Posted by the periodic send's pacer when sends are due; wParam: its run.
inline constexpr UINT WM_PERIODIC_TICK = WM_APP + 3;

class CCorvelDlg : public CDialog, private DeviceSearchHost, private ReportArrivalListener {
 public:
  explicit CCorvelDlg(CWnd* pParent = nullptr);

  enum { IDD = IDD_CORVEL_DIALOG };

  // Dialog data, exchanged with the controls by DoDataExchange.
  HICON m_hIcon;
  CString m_strSendText;
  CEdit m_editSend;
  CEdit m_editReceive;
  CString m_strVendorId;
  CString m_strProductId;
  CString m_strVersion;
  int m_bHexReceive;
  int m_bHexSend;
  // Whether new receive lines carry the time they were received; kept in
  // the user's settings (off at first).
  BOOL m_bShowTimestamps;
  // Whether each report sent is shown as a line "<-----…" among the
  // received ones; kept in the user's settings (off at first).
  BOOL m_bShowSent = FALSE;
  // Whether the status band is shown; kept in the user's settings (off).
  BOOL m_bShowStatusBand = FALSE;
  // Whether each new receive line is followed by its decoded fields; kept
  // in the user's settings (off at first).
  BOOL m_bShowFields = FALSE;

  // The data plot (数据曲线), modeless while the dialog runs.
  CPlotWindow m_plotWindow;

  // Appends every queued report to the receive area (timer 1).
  void ShowReceivedReport();

  // The periodic send, as it runs or last ran.
  const PeriodicSendState& PeriodicSend() const { return m_periodic; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Enter: sends from the send field; elsewhere, as Esc, ends the dialog
  // once unsaved report lines are confirmed lost (end_keys.cpp).
  void OnOK() override;
  void OnCancel() override;
  // Up and Down in the send field step through the send history.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The send field's menu's history entries (send_history.cpp).
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnOpenDevice();
  afx_msg void OnCloseDevice();
  afx_msg void OnSendData();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnClose();
  afx_msg void OnClearReceive();
  afx_msg void OnChangeReceive();
  afx_msg void OnExit();
  afx_msg void OnDestroy();
  afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
  afx_msg LRESULT OnDeviceRemovedMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSearchCall(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPickDevice();
  // The report windows of the system menu (report_windows.cpp).
  afx_msg void OnReportDescriptor();
  afx_msg void OnFeatureReport();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnReceiveCopy();
  afx_msg void OnReceiveSelectAll();
  afx_msg void OnReceiveSave();
  afx_msg void OnReceiveTimestamps();
  afx_msg void OnReceiveShowSent();
  // 录制到文件 / 停止录制 (receive_recording.cpp).
  afx_msg void OnReceiveRecord();
  afx_msg void OnSendRememberHistory();
  afx_msg void OnStatusBand();
  afx_msg void OnPlotWindow();
  afx_msg void OnFieldDefinitions();
  afx_msg void OnReceiveFields();
  afx_msg void OnPeriodicSend();
  afx_msg LRESULT OnPeriodicTick(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSendCut();
  afx_msg void OnSendCopy();
  afx_msg void OnSendPaste();
  afx_msg void OnSendSelectAll();

  // Report lines put in the receive area in this run, and how many of them
  // the last save or clear took care of; status lines count in neither.
  unsigned long long m_nReportLinesShown = 0;
  unsigned long long m_nReportLinesSaved = 0;

  // The batch the last tick of timer 1 took from the receive queue and
  // showed; reused, so steady traffic allocates nothing.
  ReceivedBatch m_recvBatch;
  CString m_recvText;  // a tick's lines; its memory kept for the next tick's
  // The open device's report layout (StartConnection).
  ReportFieldView m_reportView;

  DECLARE_MESSAGE_MAP()

 private:
  // DeviceSearchHost: the identifier fields, refreshed from the controls.
  void GetWantedIdentity(CString& strVendorId, CString& strProductId, CString& strVersion) override;
  void TellUser(SearchMessage message) override;
  // Only the interface picked in the device picker, while it is being opened.
  bool IsWantedInterface(const WCHAR* devicePath) override;
  // ReportArrivalListener, on the reader thread: arms timer 1; posts
  // WM_DEVICE_REMOVED.
  void OnReportQueued() override;
  void OnDeviceRemoved() override;

  // TRUE when no report line would be lost, or the user agrees to lose them.
  BOOL ConfirmEndWithUnsavedLines();

  // Enables the controls of the Open state (bOpen) or of the Closed state.
  void EnableConnectionControls(BOOL bOpen);

  // Ends the connection, whatever of it exists: stops and waits for the
  // reader, then closes the device handles; a write still pending ends
  // with them and its end is told.
  void ReleaseDevice();
  // FindAndOpenDevice on a worker thread, the UI thread's message loop
  // running meanwhile: an open the kernel holds up (seconds, while a write
  // to any hidraw device is stuck) never freezes the window. The host is
  // asked and its messages shown in the UI thread, as before.
  BOOL RunSearch(DeviceSearchHost& host);
  // The Open state once the search has opened the device: controls, flag,
  // stop event, reader thread.
  void StartConnection();
  // The open device has gone: closed as 关闭设备 leaves it, told in the
  // receive area, and its identity kept for its return.
  void HandleRemoval();
  // A device arrived while one is awaited: opened if it is the lost one.
  void TryReconnect(const WCHAR* devicePath);

  // One line of the program's own ("[设备已断开]") behind the reports shown
  // so far; no message box, as it may come from a background event.
  void AddReceiveNotice(const CString& strNotice);
  // Adds text (whole lines) to the receive area, keeps the line cap,
  // paints and scrolls to the end.
  void AppendToReceiveArea(const CString& text);
  // The send field's text as one report, in the mode 16进制发送 sets (the
  // members as UpdateData left them); the reason when it makes none.
  CString BuildSendReport(std::vector<BYTE>& report) const;
  // Writes it, and tells a failure in the receive area (a removal excepted:
  // it has its own line); m_dwLastWriteError says why kFailed.
  WriteOutcome SendReport(const std::vector<BYTE>& report);
  DWORD m_dwLastWriteError = 0;
  // Ends a running periodic send with its line ("[定时发送已停止: reason]";
  // an empty reason: its count is reached, "[定时发送已完成: …]").
  void StopPeriodicSend(const CString& strReason);
  // The send history: one step older or newer into the send field.
  void StepHistory(bool bOlder);
  void ShowHistoryEntry(const SendHistoryEntry& entry);
  // A text whose report went to the device joins the history.
  void RememberSent(const CString& text, BOOL bHex);
  void LoadHistory();
  void SaveHistory();
  // The line of a report sent, when "显示发送数据" is on.
  void ShowSentReport(const std::vector<BYTE>& report);

  // The recording (receive_recording.cpp), while one runs: each step of the
  // road tells it; a failed write ends it with a line in the receive area.
  CReceiveRecorder m_recorder;
  void RecordReceived(const ReceivedBatch& batch);
  void RecordSent(const std::vector<BYTE>& report, BOOL bFailed);
  void RecordRemoval();
  void RecordConnection();
  void FlushRecording();
  void TellRecordingFailure();
  // Ends it with the reports queued so far; as the dialog ends (no receive
  // area to tell a failure in: a message box then).
  void EndRecording(BOOL bDialogEnds);

  // The status band (status_band.cpp): its timer as the choice says, its
  // figures afresh for each connection, its line now.
  void StartStatusBand();
  void ResetStatusFigures();
  void RefreshStatusBand();
  StatusBandFigures m_status;
  CString m_strSaveNote;  // "已保存 N 行到 …" after a save

  // The system menu's group of the bench loop (periodic send, status band).
  void AppendBenchLoopMenu(CMenu& sysMenu);
  // The send field's context menu: edit commands, periodic send, history.
  void ShowSendMenu(CPoint point);

  // "[发送失败: reason]" for a write that ended with dwError.
  void TellWriteFailure(DWORD dwError);
  // Timer 3: the pending write's end, told if it failed.
  void CheckWriteOutcome();

  // Arrivals and removals of HID interfaces, as WM_DEVICECHANGE.
  HDEVNOTIFY m_hDeviceNotify = nullptr;
  // A search runs (RunSearch): another open, a reconnect and the dialog's
  // end wait for it; an end asked for meanwhile comes after it.
  BOOL m_bSearching = FALSE;
  BOOL m_bCloseAfterSearch = FALSE;
  // Counts the connections; a removal notice of an earlier one is stale.
  WPARAM m_nConnection = 0;
  // After a removal, until the user opens by hand or the dialog ends: the
  // identity to reopen when an interface arrives.
  BOOL m_bAwaitingReplug = FALSE;
  CString m_strReplugVendorId;
  CString m_strReplugProductId;
  CString m_strReplugVersion;
  // The interface open now, or the one awaited: as the device list
  // describes it, so that its twin is told apart. The twin's arrival is
  // told once per wait.
  corvel::hid::HidInterfaceInfo m_openInterface;
  BOOL m_bTwinTold = FALSE;

  CSendHistory m_history;
  BOOL m_bRememberHistory = FALSE;

  // For each field the plot window offers, where that is read: the user's
  // fields for the identifiers in the fields.
  corvel::fields::FieldSet m_userFields;
  // A plotted field: the user's (field), else the element of the decoded
  // report's field at that index.
  struct PlotSource {
    std::uint8_t reportId = 0;
    const corvel::fields::UserField* field = nullptr;  // into m_userFields
    int decodedField = -1;
    int element = 0;
  };
  std::vector<PlotSource> m_plotSources;
  // Reads the user's fields of the device named in the identifier fields
  // afresh, for the field view and the plot.
  void ReloadUserFields();
  // Offers the plot the descriptor's numeric fields and the user's.
  void OfferPlotFields(WORD wVendorId, WORD wProductId, WORD wVersion);
  // Every plotted field of every report in the batch.
  void FeedPlot(const ReceivedBatch& batch);
  PeriodicSendState m_periodic;
  CSendPacer m_pacer;

  // The device path chosen in the picker, while OnPickDevice opens it.
  CString m_strPickedPath;
};

// The settings the dialog keeps: section and entries.
inline constexpr const WCHAR* kProfileReceive = u"Receive";
inline constexpr const WCHAR* kProfileTimestamps = u"ShowTimestamps";
inline constexpr const WCHAR* kProfileFields = u"ShowFields";
inline constexpr const WCHAR* kProfileSaveFolder = u"SaveFolder";
inline constexpr const WCHAR* kProfileShowSent = u"ShowSent";
inline constexpr const WCHAR* kProfileSend = u"Send";
inline constexpr const WCHAR* kProfileWindow = u"Window";
inline constexpr const WCHAR* kProfileStatusBand = u"ShowStatusBand";
// The send field's menu lists this many of the newest texts sent.
inline constexpr int kHistoryMenuEntries = 10;
inline constexpr const WCHAR* kProfilePeriodicInterval = u"PeriodicIntervalMs";
inline constexpr const WCHAR* kProfilePeriodicCount = u"PeriodicCount";

// A write's error in the user's words ("设备已断开", "错误代码 50").
CString DescribeWriteError(DWORD dwError);
// Its line in the receive area: "[发送失败: …]".
CString WriteFailureLine(DWORD dwError);
// Why a file could not be written, in the user's words (receive_menu.cpp).
CString DescribeSaveError(DWORD dwError);
// "hid-20261225-101502.EXT": the name a save dialog proposes, from now.
CString ProposedFileName(const WCHAR* extension);
