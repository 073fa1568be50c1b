// The device picker (template 130): the present HID interfaces, one row
// each, with whether this user may open them and how to fix it when not.
// The list follows devices that come and go while it is open. 确定 or a
// double-click on a row ends it with that interface chosen.
#pragma once

#include <string>
#include <vector>

#include "platform/hid/hid_inventory.h"
#include "platform/ui/afxwin.h"
#include "platform/ui/dbt.h"
#include "res/resource.h"

// The picker's columns, in order.
enum DevicePickerColumn {
  kColNode,
  kColVendorId,
  kColProductId,
  kColVersion,
  kColBus,
  kColUsagePage,
  kColUsage,
  kColManufacturer,
  kColProduct,
  kColSerial,
  kColOpen,
  kColCount
};

class CDevicePickerDlg : public CDialog {
 public:
  explicit CDevicePickerDlg(CWnd* pParent = nullptr);

  enum { IDD = IDD_DEVICE_PICKER };

  CListCtrl m_listDevices;

  // The choice, once DoModal returned IDOK: the device path and the three
  // identifiers as the dialog's fields take them (four uppercase hex digits).
  CString m_strDevicePath;
  CString m_strVendorId;
  CString m_strProductId;
  CString m_strVersion;

  // Lists the interfaces afresh, keeping the selected one selected while it
  // is there. Runs whenever the set of devices changes.
  void OnDevicesChanged();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  afx_msg void OnDblClkDeviceList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnItemChangedDeviceList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  void ShowHint(int nItem);
  // Takes the row as the choice and ends the dialog; tells the user when
  // the row cannot be opened by its identifiers.
  void ChooseRow(int nItem);

  std::vector<corvel::hid::HidInterfaceInfo> m_interfaces;  // the rows, in order
  HDEVNOTIFY m_hDevNotify = nullptr;  // HID interfaces coming and going, while open
};

// The open check in the user's words, with the step that fixes it.
CString DescribeOpenState(const corvel::hid::HidInterfaceInfo& info);
