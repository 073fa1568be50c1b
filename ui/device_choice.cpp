// The device picker's entry of the system menu (and F4): the interface
// chosen fills the three identifier fields and is opened through the usual
// search, narrowed to that one interface, so of identical devices the one
// chosen opens, with the usual messages.
#include "device/device_connection.h"
#include "ui/corvel_dlg.h"
#include "ui/device_picker_dlg.h"

void CCorvelDlg::OnPickDevice() {
  if (g_DeviceConnection.bDeviceOpen) {
    MessageBox(u"设备已打开。请先关闭设备，再选择其他设备。");
    return;
  }
  CDevicePickerDlg dlg(this);
  if (dlg.DoModal() != IDOK) return;

  m_strVendorId = dlg.m_strVendorId;
  m_strProductId = dlg.m_strProductId;
  m_strVersion = dlg.m_strVersion;
  UpdateData(FALSE);
  m_strPickedPath = dlg.m_strDevicePath;
  OnOpenDevice();
  m_strPickedPath = CString();
}

bool CCorvelDlg::IsWantedInterface(const WCHAR* devicePath) {
  return m_strPickedPath.IsEmpty() || m_strPickedPath == devicePath;
}
