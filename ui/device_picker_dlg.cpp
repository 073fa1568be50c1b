/*
 * Lists the HID interfaces in a table and hands the chosen one back in the dialog's members.
 * OnDevicesChanged rebuilds m_interfaces and the rows together, at start-up and at each arrival or
 * removal, so a row number is also an index into m_interfaces; the hint and the choice rely on
 * that. OK and a double click both go through ChooseRow, which fills the path and identifiers and
 * then ends the dialog with IDOK.
 */
#include "ui/device_picker_dlg.h"

#include "codec/device_string.h"
#include "codec/hex_word.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/win32_error.h"

using corvel::hid::HidInterfaceInfo;
using corvel::hid::OpenCheck;

namespace {

// The flag says whether the value could be read at all, which a 0 alone would not show.
CString Hex4(bool known, WORD value) { return CString::FromUtf8(FormatHexWord(value, known)); }

struct ColumnLayout {
  const WCHAR* heading;
  int width;  // pixels
};
// The order must match the kCol constants, since OnInitDialog inserts each column at its index
// here and OnDevicesChanged fills cells by constant. Raising kColCount without adding an entry
// would leave a null heading and zero width.
constexpr ColumnLayout kColumns[kColCount] = {
    {u"节点", 180}, {u"UID", 40},    {u"PID", 40},       {u"PVN", 40},
    {u"总线", 62},  {u"用途页", 50}, {u"用途", 40},      {u"厂商", 64},
    {u"产品", 150}, {u"序列号", 76}, {u"能否打开", 320},
};

// A device-supplied string as a cell shows it: control characters and
// bytes that are not UTF-8 escaped, so no string can break a row.
CString Shown(const std::string& text) { return CString::FromUtf8(EscapeDeviceString(text)); }

}  // namespace

// Turns the result of the open check into the text of the last column and of the hint. Each state
// but kFailed returns from the switch; kFailed goes on to the error code below.
CString DescribeOpenState(const HidInterfaceInfo& info) {
  CString s;
  switch (info.open) {
    case OpenCheck::kOpens:
      return CString(u"可以打开");
    case OpenCheck::kPermissionDenied:
      // The one step that opens it: a rule for this device alone.
      if (info.identityKnown) {
        // The command needs the identifiers, padded to four digits: 0x483 is written as 0483. When
        // they are unknown, the shorter text below is used.
        s.Format(
            u"无权限：本用户不可读写该节点。运行 sudo corvel --udev-rule %04X %04X "
            u"--install 为此设备安装规则（见 README“权限”）",
            static_cast<unsigned>(info.vendorId), static_cast<unsigned>(info.productId));
        return s;
      }
      return CString(u"无权限：本用户不可读写该节点（见 README“权限”）");
    case OpenCheck::kBusy:
      return CString(u"正被占用：另一个程序打开了它，先关闭那个程序");
    case OpenCheck::kNoNode:
      return CString(
          u"无设备节点：/dev 下没有它的节点（udev 是否在运行？容器中须传入 /dev/hidraw*）");
    case OpenCheck::kFailed:
      break;
  }
  // An unplugged device gets its own wording; other errors are shown by number.
  if (info.openError == ERROR_DEVICE_NOT_CONNECTED) return CString(u"设备已拔出");
  s.Format(u"无法打开（错误 %u）：不是可用的 HID 接口", static_cast<unsigned>(info.openError));
  return s;
}

CDevicePickerDlg::CDevicePickerDlg(CWnd* pParent) : CDialog(CDevicePickerDlg::IDD, pParent) {}

void CDevicePickerDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DEVICE_LIST, m_listDevices);
}

BEGIN_MESSAGE_MAP(CDevicePickerDlg, CDialog)
  ON_NOTIFY(NM_DBLCLK, IDC_DEVICE_LIST, &CDevicePickerDlg::OnDblClkDeviceList)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_DEVICE_LIST, &CDevicePickerDlg::OnItemChangedDeviceList)
  ON_WM_DEVICECHANGE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CDevicePickerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int i = 0; i < kColCount; ++i)
    m_listDevices.InsertColumn(i, kColumns[i].heading, LVCFMT_LEFT, kColumns[i].width);
  // Needs the columns in place, and fills the m_interfaces that the loop below searches.
  OnDevicesChanged();
  // The first row this user may open is the likely choice.
  for (int i = 0; i < static_cast<int>(m_interfaces.size()); ++i) {
    if (m_interfaces[i].open == OpenCheck::kOpens) {
      // If no interface can be opened, no row is selected and the general hint stays.
      m_listDevices.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      break;
    }
  }
  // Registered after the first listing: a change from here on lists again.
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  HidD_GetHidGuid(&filter.dbcc_classguid);
  m_hDevNotify = RegisterDeviceNotificationW(m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  return TRUE;
}

void CDevicePickerDlg::OnDevicesChanged() {
  // The selection is remembered by path, because row numbers shift as devices come and go: when
  // row 0 disappears, the interface chosen in row 2 is found again in row 1. The path has to be
  // taken before m_interfaces is replaced.
  const int selected = m_listDevices.GetNextItem(-1, LVNI_SELECTED);
  const std::string keep = selected >= 0 && selected < static_cast<int>(m_interfaces.size())
                               ? m_interfaces[selected].path
                               : std::string();
  m_interfaces = corvel::hid::ListHidInterfaceInfo();

  m_listDevices.DeleteAllItems();
  // Stays -1 when nothing was selected or the selected interface has gone.
  int reselect = -1;
  for (int i = 0; i < static_cast<int>(m_interfaces.size()); ++i) {
    const HidInterfaceInfo& info = m_interfaces[i];
    // The path and bus are the program's own words, not the device's.
    m_listDevices.InsertItem(i, CString::FromUtf8(info.path));
    m_listDevices.SetItemText(i, kColVendorId, Hex4(info.identityKnown, info.vendorId));
    m_listDevices.SetItemText(i, kColProductId, Hex4(info.identityKnown, info.productId));
    m_listDevices.SetItemText(i, kColVersion, Hex4(info.identityKnown, info.versionNumber));
    m_listDevices.SetItemText(i, kColBus, CString::FromUtf8(info.bus.empty() ? "?" : info.bus));
    m_listDevices.SetItemText(i, kColUsagePage, Hex4(info.usageKnown, info.usagePage));
    m_listDevices.SetItemText(i, kColUsage, Hex4(info.usageKnown, info.usage));
    m_listDevices.SetItemText(i, kColManufacturer, Shown(info.manufacturer));
    // The USB product string is preferred, with productName filling in when it is empty.
    m_listDevices.SetItemText(i, kColProduct,
                              Shown(info.usbProduct.empty() ? info.productName : info.usbProduct));
    m_listDevices.SetItemText(i, kColSerial, Shown(info.serialNumber));
    m_listDevices.SetItemText(i, kColOpen, DescribeOpenState(info));
    if (!keep.empty() && info.path == keep) reselect = i;
  }
  if (reselect >= 0)
    m_listDevices.SetItemState(reselect, LVIS_SELECTED | LVIS_FOCUSED,
                               LVIS_SELECTED | LVIS_FOCUSED);
  // Called even without a selection, when no selection notice would refresh the hint and the old
  // one might name an interface that has gone.
  ShowHint(reselect);
}

BOOL CDevicePickerDlg::OnDeviceChange(UINT nEventType, DWORD_PTR) {
  // The notice's data is not looked at; the whole list is read afresh whichever interface changed.
  if (nEventType == DBT_DEVICEARRIVAL || nEventType == DBT_DEVICEREMOVECOMPLETE) OnDevicesChanged();
  return TRUE;
}

void CDevicePickerDlg::OnDestroy() {
  // The handle is null if registration failed or was never reached. Clearing it prevents a second
  // unregistration.
  if (m_hDevNotify != nullptr) UnregisterDeviceNotification(m_hDevNotify);
  m_hDevNotify = nullptr;
  CDialog::OnDestroy();
}

void CDevicePickerDlg::ShowHint(int nItem) {
  CString hint;
  // Tested before the range, because with an empty list every row number would be out of range and
  // the user would be asked to select a row that does not exist.
  if (m_interfaces.empty()) {
    hint = u"没有找到 HID 接口。设备插好了吗？（用 --simulate 启动可加入模拟设备。）";
  } else if (nItem < 0 || nItem >= static_cast<int>(m_interfaces.size())) {
    hint = u"选择一行，按“确定”打开该接口。";
  } else {
    const HidInterfaceInfo& info = m_interfaces[nItem];
    hint = CString::FromUtf8(info.path) + u"：" + DescribeOpenState(info);
  }
  if (CWnd* pHint = GetDlgItem(IDC_DEVICE_HINT)) pHint->SetWindowText(hint);
}

void CDevicePickerDlg::OnItemChangedDeviceList(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* pNM = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
  // This notice also comes for the row that loses the selection; only the one gaining it may set
  // the hint.
  if (pNM->uNewState & LVIS_SELECTED) ShowHint(pNM->iItem);
  *pResult = 0;
}

void CDevicePickerDlg::OnDblClkDeviceList(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* pNM = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
  // A double click on the empty part of the list reports row -1.
  if (pNM->iItem >= 0) ChooseRow(pNM->iItem);
  *pResult = 0;
}

// Does not call the base class, which would close the dialog without a choice. With no row
// selected, the user is told and the dialog stays open.
void CDevicePickerDlg::OnOK() {
  const int nItem = m_listDevices.GetNextItem(-1, LVNI_SELECTED);
  if (nItem < 0) {
    MessageBox(m_interfaces.empty() ? u"没有可选的设备。" : u"请先在列表中选择一个设备。");
    return;
  }
  ChooseRow(nItem);
}

// Refuses an interface with unknown identifiers, because OnPickDevice puts them in the main
// dialog's fields and opens through the search by identity. On a refusal the dialog stays open and
// its result members are untouched.
void CDevicePickerDlg::ChooseRow(int nItem) {
  if (nItem < 0 || nItem >= static_cast<int>(m_interfaces.size())) return;
  const HidInterfaceInfo& info = m_interfaces[nItem];
  if (!info.identityKnown) {
    MessageBox(u"读不出该接口的标识（UID/PID/PVN），无法按标识打开它。");
    return;
  }
  // The path goes along with the identifiers because identical devices share those;
  // IsWantedInterface compares it to pick the right one.
  m_strDevicePath = CString::FromUtf8(info.path);
  m_strVendorId = Hex4(true, info.vendorId);
  m_strProductId = Hex4(true, info.productId);
  m_strVersion = Hex4(true, info.versionNumber);
  EndDialog(IDOK);
}
