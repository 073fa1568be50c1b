// The main dialog's layout side: construction, data exchange, start-up,
// system menu, painting, and the message map of all its handlers.
#include "ui/corvel_dlg.h"

#include "device/device_connection.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/synch.h"
#include "ui/about_dlg.h"
#include "ui/system_menu_group.h"

// These values reach the controls when OnInitDialog runs the first data exchange. The three
// identifiers are hexadecimal text, not numbers, so their leading zeros count. m_bShowTimestamps
// is FALSE only until OnInitDialog reads the user's setting.
CCorvelDlg::CCorvelDlg(CWnd* pParent)
    : CDialog(CCorvelDlg::IDD, pParent),
      m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)),
      m_strSendText(u""),
      m_strVendorId(u"0483"),
      m_strProductId(u"5750"),
      m_strVersion(u"0200"),
      m_bHexReceive(1),
      m_bHexSend(1),
      m_bShowTimestamps(FALSE) {}

// Serves both directions: UpdateData(FALSE) copies the members into the controls, UpdateData(TRUE)
// reads them back. Code that sets a member, as OnPickDevice does with the identifiers, must call
// UpdateData(FALSE) before the user sees it.
void CCorvelDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_SEND_TEXT, m_strSendText);
  // The send field is bound twice: its text to m_strSendText, the control itself to m_editSend.
  // The control members are usable only after the first exchange has attached them.
  DDX_Control(pDX, IDC_SEND_TEXT, m_editSend);
  DDX_Control(pDX, IDC_RECEIVE, m_editReceive);
  DDX_Text(pDX, IDC_VENDOR_ID, m_strVendorId);
  // Each length check directly follows the exchange of its own field, because a failed check
  // returns the focus to the control exchanged last. Four characters hold one 16-bit word in
  // hexadecimal; whether they are hexadecimal digits is not checked here.
  DDV_MaxChars(pDX, m_strVendorId, 4);
  DDX_Text(pDX, IDC_PRODUCT_ID, m_strProductId);
  DDV_MaxChars(pDX, m_strProductId, 4);
  DDX_Text(pDX, IDC_VERSION, m_strVersion);
  DDV_MaxChars(pDX, m_strVersion, 4);
  DDX_Check(pDX, IDC_HEX_RECEIVE, m_bHexReceive);
  DDX_Check(pDX, IDC_HEX_SEND, m_bHexSend);
}

// The clear button and the menu's clear command share OnClearReceive. System menu entries are not
// listed here, since they arrive as WM_SYSCOMMAND and are sorted out in OnSysCommand.
BEGIN_MESSAGE_MAP(CCorvelDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(IDC_OPEN_DEVICE, &CCorvelDlg::OnOpenDevice)
  ON_BN_CLICKED(IDC_CLOSE_DEVICE, &CCorvelDlg::OnCloseDevice)
  ON_BN_CLICKED(IDC_SEND, &CCorvelDlg::OnSendData)
  ON_WM_TIMER()
  ON_WM_CLOSE()
  ON_BN_CLICKED(IDC_CLEAR_RECEIVE, &CCorvelDlg::OnClearReceive)
  ON_EN_CHANGE(IDC_RECEIVE, &CCorvelDlg::OnChangeReceive)
  ON_BN_CLICKED(IDC_EXIT, &CCorvelDlg::OnExit)
  ON_WM_DESTROY()
  ON_WM_DEVICECHANGE()
  ON_MESSAGE(WM_DEVICE_REMOVED, &CCorvelDlg::OnDeviceRemovedMessage)
  ON_MESSAGE(WM_SEARCH_CALL, &CCorvelDlg::OnSearchCall)
  ON_WM_CONTEXTMENU()
  ON_COMMAND(ID_RECEIVE_COPY, &CCorvelDlg::OnReceiveCopy)
  ON_COMMAND(ID_RECEIVE_SELECT_ALL, &CCorvelDlg::OnReceiveSelectAll)
  ON_COMMAND(ID_RECEIVE_SAVE, &CCorvelDlg::OnReceiveSave)
  ON_COMMAND(ID_RECEIVE_TIMESTAMPS, &CCorvelDlg::OnReceiveTimestamps)
  ON_COMMAND(ID_RECEIVE_FIELDS, &CCorvelDlg::OnReceiveFields)
  ON_COMMAND(ID_RECEIVE_CLEAR, &CCorvelDlg::OnClearReceive)
  ON_COMMAND(ID_SEND_PERIODIC, &CCorvelDlg::OnPeriodicSend)
  ON_COMMAND(ID_RECEIVE_SHOW_SENT, &CCorvelDlg::OnReceiveShowSent)
  ON_COMMAND(ID_RECEIVE_RECORD, &CCorvelDlg::OnReceiveRecord)
  ON_COMMAND(ID_SEND_REMEMBER_HISTORY, &CCorvelDlg::OnSendRememberHistory)
  ON_MESSAGE(WM_PERIODIC_TICK, &CCorvelDlg::OnPeriodicTick)
  ON_COMMAND(ID_SEND_CUT, &CCorvelDlg::OnSendCut)
  ON_COMMAND(ID_SEND_COPY, &CCorvelDlg::OnSendCopy)
  ON_COMMAND(ID_SEND_PASTE, &CCorvelDlg::OnSendPaste)
  ON_COMMAND(ID_SEND_SELECT_ALL, &CCorvelDlg::OnSendSelectAll)
END_MESSAGE_MAP()

BOOL CCorvelDlg::OnInitDialog() {
  // 1. Fills the controls from the members.
  CDialog::OnInitDialog();

  // 2. The About entry of the system menu, the device picker's entry before
  // its separator, so that the menu still ends with the two.
  if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
    CString strPickMenu;
    AfxLoadString(IDS_PICK_DEVICE, strPickMenu);
    // An entry whose text comes back empty is left out, so no blank line appears in the menu.
    if (!strPickMenu.IsEmpty()) pSysMenu->AppendMenu(MF_STRING, IDM_PICK_DEVICE, strPickMenu);
    CString strAboutMenu;
    AfxLoadString(IDS_ABOUTBOX, strAboutMenu);
    if (!strAboutMenu.IsEmpty()) {
      pSysMenu->AppendMenu(MF_SEPARATOR);
      pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
    }
    AddSystemMenuGroup(pSysMenu, {{IDM_REPORT_DESCRIPTOR, u"报告描述符(&R)..."},
                                  {IDM_FEATURE_REPORT, u"特征报告(&F)..."}});
    AppendBenchLoopMenu(*pSysMenu);
    AddSystemMenuGroup(pSysMenu, {{IDM_FIELD_DEFINITIONS, u"字段定义(&L)..."},
                                  {IDM_PLOT_WINDOW, u"数据曲线(&G)..."}});
  }

  // 3. Big icon, then small icon.
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  // 4. Closed state: only "打开设备" of the three device buttons.
  EnableConnectionControls(FALSE);

  // 5. The write event: manual reset, not signalled, unnamed.
  g_DeviceConnection.ovWrite.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);

  // HID interfaces coming and going: a removal closes, a return reopens.
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  // The structure's size has to be filled in before registration, and the interface class GUID
  // limits the notices to HID interfaces.
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  HidD_GetHidGuid(&filter.dbcc_classguid);
  // The notices come to this window as WM_DEVICECHANGE and end up in OnDeviceChange, so the window
  // must already exist here.
  m_hDeviceNotify = RegisterDeviceNotificationW(m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  // The receive area's remembered choices.
  if (CWinApp* pApp = AfxGetApp()) {
    // A missing entry reads as 0, which is off. The comparison turns any other stored number into
    // a plain TRUE.
    m_bShowTimestamps = pApp->GetProfileInt(kProfileReceive, kProfileTimestamps, 0) != 0;
    m_bShowFields = pApp->GetProfileInt(kProfileReceive, kProfileFields, 0) != 0;
    m_bShowSent = pApp->GetProfileInt(kProfileReceive, kProfileShowSent, 0) != 0;
    m_bShowStatusBand = pApp->GetProfileInt(kProfileWindow, kProfileStatusBand, 0) != 0;
  }
  LoadHistory();
  // The check mark waits until here because m_bShowStatusBand has only just been read, and the
  // entry itself was added by AppendBenchLoopMenu above.
  if (CMenu* pSysMenu = GetSystemMenu(FALSE))
    pSysMenu->CheckMenuItem(IDM_STATUS_BAND, m_bShowStatusBand ? MF_CHECKED : MF_UNCHECKED);
  // Comes after the settings, as the band's timer depends on the choice just read.
  StartStatusBand();

  // 6. The framework puts the focus on the first control.
  return TRUE;
}

// The system uses the low four bits of nID for itself, so they are masked off before comparing:
// 0x0013 is treated as 0x0010. Each IDM_ value handled here must therefore have those bits clear,
// and two values that differ only in them could not be told apart.
void CCorvelDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
  } else if ((nID & 0xFFF0) == IDM_PICK_DEVICE) {
    OnPickDevice();
  } else if ((nID & 0xFFF0) == IDM_PLOT_WINDOW) {
    OnPlotWindow();
  } else if ((nID & 0xFFF0) == IDM_FIELD_DEFINITIONS) {
    OnFieldDefinitions();
  } else if ((nID & 0xFFF0) == IDM_REPORT_DESCRIPTOR) {
    OnReportDescriptor();
  } else if ((nID & 0xFFF0) == IDM_FEATURE_REPORT) {
    OnFeatureReport();
  } else if ((nID & 0xFFF0) == IDM_PERIODIC_SEND) {
    OnPeriodicSend();
  } else if ((nID & 0xFFF0) == IDM_STATUS_BAND) {
    OnStatusBand();
  } else {
    // Moving, sizing, minimising and closing also arrive here as system commands; without this
    // call the window would stop answering them.
    CDialog::OnSysCommand(nID, lParam);
  }
}

// Only the minimised window is painted by hand. The paint DC is made inside that branch because
// creating it validates the update region; made earlier, it would leave CDialog::OnPaint nothing
// to paint.
void CCorvelDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // Centres the icon, the added 1 rounding an odd remainder up: a width of 37 with a 32-pixel
    // icon gives (37 - 32 + 1) / 2 = 3.
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
  } else {
    CDialog::OnPaint();
  }
}

// Asked for when a minimised window is dragged. Icon and cursor handles are interchangeable in
// Win32, hence the plain cast.
HCURSOR CCorvelDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

// EN_CHANGE of the receive area: routed, and deliberately does nothing.
void CCorvelDlg::OnChangeReceive() {}
