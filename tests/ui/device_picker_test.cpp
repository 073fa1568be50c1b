// The device picker: what it lists (simulated devices and a fixture sysfs
// tree) with each interface's open state, how it follows devices coming and
// going, and that choosing a row opens exactly that interface.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

#include "app/simulated_device.h"
#include "tests/platform/hid/hid_client.h"
#include "tests/platform/hid/sysfs_fixture.h"
#include "tests/ui/exchange_fixture.h"
#include "ui/device_picker_dlg.h"

namespace exchange_test {
namespace {

namespace fs = std::filesystem;

QTreeWidget* ListOf(CDialog& picker) { return Control<QTreeWidget>(picker, IDC_DEVICE_LIST); }

QString Cell(CDialog& picker, int row, int column) {
  auto& dlg = dynamic_cast<CDevicePickerDlg&>(picker);
  return QString::fromUtf16(dlg.m_listDevices.GetItemText(row, column).GetString());
}

// A real double-click on the row, as the user makes it.
void DoubleClickRow(CDialog& picker, int row) {
  QTreeWidget* list = ListOf(picker);
  ProcessEventsFor(10);  // the rows are laid out once the list has been shown
  const QRect r = list->visualItemRect(list->topLevelItem(row));
  ASSERT_TRUE(r.isValid());
  // The second press of a double-click arrives as MouseButtonDblClick.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, r.center());
  const QPointF at = r.center();
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &dbl);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, r.center());
}

// Opens the picker from the main dialog with F4, its shortcut.
void PressF4(CDialog& dlg) {
  QTest::keyClick(WidgetFromHandle(dlg.m_hWnd)->focusWidget(), Qt::Key_F4);
}

class PickerTest : public corvel::hid::testing::SysfsFixture {
 protected:
  void SetUp() override {
    SysfsFixture::SetUp();
    corvel::hid::hidraw::testing::DisableHidraw();
    corvel::hid::sim::RemoveAllSimDevices();
  }
  void TearDown() override {
    EXPECT_EQ(g_DeviceConnection.hRead, INVALID_HANDLE_VALUE);
    EXPECT_EQ(g_DeviceConnection.hWrite, INVALID_HANDLE_VALUE);
    corvel::hid::sim::RemoveAllSimDevices();
    SysfsFixture::TearDown();
  }
  // Runs the main dialog; picker(d) runs inside the picker once it shows.
  void Run(const std::function<void(CCorvelDlg&)>& body,
           const std::function<void(CDialog&)>& picker) {
    CCorvelDlg dlg;
    RunModal(
        dlg, [&](CDialog&) { body(dlg); }, picker);
  }
  MessageBoxRecorder m_boxes;
};

TEST_F(PickerTest, ListsEveryInterfaceWithItsOpenStateAndTheFixStep) {
  const fs::path usb = "devices/pci0000:00/0000:00:14.0/usb1/1-1";
  AddUsbDevice(usb, "0110");
  corvel::hid::testing::WriteFileText(m_sys / usb / "manufacturer", "Bench Co\n");
  corvel::hid::testing::WriteFileText(m_sys / usb / "serial", "B\x01X\n");  // a control character
  AddHidraw("hidraw0", usb / "1-1:1.0/0003:0483:5750.0001");
  corvel::hid::testing::WriteFileText(m_sys / usb / "1-1:1.0/0003:0483:5750.0001/uevent",
                                      "HID_ID=0003:00000483:00005750\nHID_NAME=Bench board\n");
  AddHidraw("hidraw1", "devices/platform/i2c/0018:06CB:7E7E.0002");
  fs::remove(m_dev / "hidraw1");  // listed by the kernel, no node under /dev
  corvel::hid::hidraw::testing::SetHidrawRoots(m_sys.string(), m_dev.string());
  auto plain = SimDevice::Add({.serialNumber = "S-1", .usagePage = 0xFF00, .usage = 1});
  auto refused = SimDevice::Add({.vendorId = 0x1234, .refuseProbeOpen = true});
  auto held = SimDevice::Add({.productId = 0x0001});
  corvel::hid::testing::Handle handle(corvel::hid::testing::OpenShared(held->Path(), GENERIC_READ));

  struct Row {
    QString node, uid, pid, pvn, bus, manufacturer, serial, open;
  };
  const Row rows[] = {
      {QString::fromStdString((m_dev / "hidraw0").string()), "0483", "5750", "0110", "USB",
       "Bench Co", "B\\x01X", QString::fromUtf16(u"无法打开（错误 31）：不是可用的 HID 接口")},
      // No uevent: the identity is not known.
      {QString::fromStdString((m_dev / "hidraw1").string()), "????", "????", "????", "?", "", "",
       QString::fromUtf16(u"无设备节点：/dev 下没有它的节点（udev 是否在运行？容器中须传入 "
                          u"/dev/hidraw*）")},
      {QString::fromUtf16(plain->Path().c_str()), "0483", "5750", "0200", "simulated", "corvel",
       "S-1", QString::fromUtf16(u"可以打开")},
      {QString::fromUtf16(refused->Path().c_str()), "1234", "5750", "0200", "simulated", "corvel",
       "",
       // The one step that opens it, for this device's identifiers.
       QString::fromUtf16(u"无权限：本用户不可读写该节点。运行 sudo corvel --udev-rule 1234 5750 "
                          u"--install 为此设备安装规则（见 man corvel 的 PERMISSIONS 一节）")},
      {QString::fromUtf16(held->Path().c_str()), "0483", "0001", "0200", "simulated", "corvel", "",
       QString::fromUtf16(u"正被占用：另一个程序打开了它，先关闭那个程序")},
  };
  bool shown = false;
  Run(
      [&](CCorvelDlg& dlg) {
        PressF4(dlg);
        EXPECT_TRUE(ProcessEventsUntil([&] { return shown; }));
      },
      [&](CDialog& picker) {
        shown = true;
        ASSERT_EQ(ListOf(picker)->topLevelItemCount(), static_cast<int>(std::size(rows)));
        for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
          const Row& r = rows[i];
          SCOPED_TRACE(r.node.toStdString());
          EXPECT_EQ(Cell(picker, i, kColNode), r.node);
          EXPECT_EQ(Cell(picker, i, kColVendorId), r.uid);
          EXPECT_EQ(Cell(picker, i, kColProductId), r.pid);
          EXPECT_EQ(Cell(picker, i, kColVersion), r.pvn);
          EXPECT_EQ(Cell(picker, i, kColBus), r.bus);
          EXPECT_EQ(Cell(picker, i, kColManufacturer), r.manufacturer);
          EXPECT_EQ(Cell(picker, i, kColSerial), r.serial);
          EXPECT_EQ(Cell(picker, i, kColOpen), r.open);
        }
        EXPECT_EQ(Cell(picker, 2, kColUsagePage), "FF00");
        EXPECT_EQ(Cell(picker, 2, kColUsage), "0001");
        // The first row this user may open is selected, and its state told.
        EXPECT_EQ(ListOf(picker)->currentItem(), ListOf(picker)->topLevelItem(2));
        EXPECT_TRUE(Control<QLabel>(picker, IDC_DEVICE_HINT)->text().endsWith(rows[2].open));
        // A row whose identity is unknown cannot be opened by it: told, picker stays.
        DoubleClickRow(picker, 1);
        EXPECT_EQ(m_boxes.Texts(),
                  std::vector<CString>{u"读不出该接口的标识（UID/PID/PVN），无法按标识打开它。"});
        EXPECT_TRUE(picker.IsWindowVisible());
        Click(picker, IDCANCEL);
      });
  EXPECT_TRUE(shown);
  EXPECT_EQ(m_boxes.Texts().size(), 1u);  // cancelling opens nothing
}

// Of two identical devices the typed identifiers open the first; the picker
// opens the one chosen, and the reader and writer use that one.
TEST_F(PickerTest, ChoosingTheSecondOfTwoTwinsOpensThatOne) {
  auto devices = AddSimulatedDevices();  // what --simulate adds
  ASSERT_EQ(devices.size(), 2u);
  struct Way {
    const char* what;
    std::function<void(CDialog&)> choose;
  } ways[] = {
      {"double-click", [](CDialog& picker) { DoubleClickRow(picker, 1); }},
      // The keyboard alone: the first row starts selected, Down moves on.
      {"Down, then Enter",
       [](CDialog& picker) {
         ListOf(picker)->setFocus();
         QTest::keyClick(ListOf(picker), Qt::Key_Down);
         QTest::keyClick(ListOf(picker), Qt::Key_Return);
       }},
      {"select, then 确定",
       [](CDialog& picker) {
         auto& dlg = dynamic_cast<CDevicePickerDlg&>(picker);
         dlg.m_listDevices.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
         Click(picker, IDOK);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    MessageBoxRecorder boxes;
    g_DeviceConnection.nRecvCount = 0;
    Run(
        [&](CCorvelDlg& dlg) {
          SetField(dlg, IDC_VENDOR_ID, "1111");  // replaced by the choice
          PressF4(dlg);
          ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.Texts().empty(); }));
          EXPECT_EQ(boxes.Texts(), std::vector<CString>{u"设备打开成功"});
          EXPECT_EQ(Control<QLineEdit>(dlg, IDC_VENDOR_ID)->text(), "0483");
          EXPECT_EQ(Control<QLineEdit>(dlg, IDC_PRODUCT_ID)->text(), "5750");
          EXPECT_EQ(Control<QLineEdit>(dlg, IDC_VERSION)->text(), "0200");
          SetField(dlg, IDC_SEND_TEXT, "00c0ffee");
          Click(dlg, IDC_SEND);
          ASSERT_TRUE(WaitForLines(dlg, 1));  // the echo, read from the chosen twin
          EXPECT_EQ(devices[1]->WrittenReports().size(), 1u);
          EXPECT_TRUE(devices[0]->WrittenReports().empty()) << "the first twin got the write";
          Click(dlg, IDC_CLOSE_DEVICE);

          // The typed identifiers, as before, open the first of the two.
          Click(dlg, IDC_OPEN_DEVICE);
          Click(dlg, IDC_SEND);
          ASSERT_TRUE(WaitForLines(dlg, 2));
          EXPECT_EQ(devices[0]->WrittenReports().size(), 1u);
          Click(dlg, IDC_CLOSE_DEVICE);
        },
        [&](CDialog& picker) {
          ASSERT_EQ(ListOf(picker)->topLevelItemCount(), 2);
          EXPECT_EQ(Cell(picker, 0, kColSerial), "SIM-0001");
          EXPECT_EQ(Cell(picker, 1, kColSerial), "SIM-0002");
          way.choose(picker);
        });
    corvel::hid::sim::RemoveAllSimDevices();
    devices = AddSimulatedDevices();
  }
}

TEST_F(PickerTest, TheListFollowsDevicesThatComeAndGoAndKeepsTheSelection) {
  auto first = SimDevice::Add({.serialNumber = "A"});
  auto second = SimDevice::Add({.serialNumber = "B"});
  bool shown = false;
  Run(
      [&](CCorvelDlg& dlg) {
        dlg.PostMessage(WM_SYSCOMMAND, IDM_PICK_DEVICE, 0);  // as the menu entry sends it
        EXPECT_TRUE(ProcessEventsUntil([&] { return shown; }));
      },
      [&](CDialog& picker) {
        shown = true;
        auto& dlg = dynamic_cast<CDevicePickerDlg&>(picker);
        QTreeWidget* list = ListOf(picker);
        ASSERT_EQ(list->topLevelItemCount(), 2);
        dlg.m_listDevices.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        auto third = SimDevice::Add({.serialNumber = "C"});
        EXPECT_TRUE(ProcessEventsUntil([&] { return list->topLevelItemCount() == 3; }));
        EXPECT_EQ(Cell(picker, 2, kColSerial), "C");
        first->Remove();
        EXPECT_TRUE(ProcessEventsUntil([&] { return list->topLevelItemCount() == 2; }));
        EXPECT_EQ(Cell(picker, 0, kColSerial), "B");
        EXPECT_EQ(dlg.m_listDevices.GetNextItem(-1, LVNI_SELECTED), 0);  // still B
        second->Remove();
        third->Remove();
        EXPECT_TRUE(ProcessEventsUntil([&] { return list->topLevelItemCount() == 0; }));
        EXPECT_TRUE(Control<QLabel>(picker, IDC_DEVICE_HINT)
                        ->text()
                        .startsWith(QString::fromUtf16(u"没有找到 HID 接口")));
        Click(picker, IDOK);
        EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{u"没有可选的设备。"});
        Click(picker, IDCANCEL);
      });
  EXPECT_TRUE(shown);
}

TEST_F(PickerTest, WhileADeviceIsOpenThePickerAsksToCloseItFirst) {
  auto device = SimDevice::Add({});
  Run(
      [&](CCorvelDlg& dlg) {
        Click(dlg, IDC_OPEN_DEVICE);
        dlg.SendMessage(WM_SYSCOMMAND, IDM_PICK_DEVICE, 0);
        EXPECT_EQ(
            m_boxes.Texts(),
            (std::vector<CString>{u"设备打开成功", u"设备已打开。请先关闭设备，再选择其他设备。"}));
        Click(dlg, IDC_CLOSE_DEVICE);
      },
      [](CDialog&) { ADD_FAILURE() << "the picker opened"; });
}

}  // namespace
}  // namespace exchange_test
