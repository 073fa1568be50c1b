// The system menu's report windows: the open device's report descriptor,
// and its feature reports. Both need an open device; its descriptor was
// read when it was opened, so showing it never waits for the device.
#include <vector>

#include "device/device_connection.h"
#include "platform/hid/hid_descriptor.h"
#include "ui/corvel_dlg.h"
#include "ui/descriptor_dlg.h"
#include "ui/feature_report_dlg.h"

namespace {

// The open device's descriptor; false (the user told) when none is open.
bool OpenDeviceDescriptor(CWnd& wnd, std::vector<BYTE>& descriptor) {
  const DeviceConnection& c = g_DeviceConnection;
  if (!c.bDeviceOpen || !corvel::hid::GetReportDescriptor(c.hRead, &descriptor)) {
    wnd.MessageBox(u"设备未打开。请先打开设备。");
    return false;
  }
  return true;
}

}  // namespace

void CCorvelDlg::OnReportDescriptor() {
  std::vector<BYTE> descriptor;
  if (!OpenDeviceDescriptor(*this, descriptor)) return;
  CDescriptorDlg dlg(std::move(descriptor), g_DeviceConnection.strDevicePath, this);
  dlg.DoModal();
}

void CCorvelDlg::OnFeatureReport() {
  std::vector<BYTE> descriptor;
  if (!OpenDeviceDescriptor(*this, descriptor)) return;
  CFeatureReportDlg dlg(descriptor, this);
  dlg.DoModal();
}
