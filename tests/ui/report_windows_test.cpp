// The system menu's report windows on simulated devices: where new entries
// go in the menu, the descriptor window's text, and the feature report
// dialog's requests with their results and failures in its log.
#include <QApplication>
#include <QClipboard>

#include "app/simulated_device.h"
#include "platform/hid/report_descriptor.h"
#include "tests/ui/exchange_fixture.h"
#include "ui/about_dlg.h"
#include "ui/system_menu_group.h"

namespace exchange_test {
namespace {

// A menu as its item IDs, 0 for a separator; SC_CLOSE is 关闭(&C).
std::vector<UINT> ItemIds(CMenu& menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < menu.GetMenuItemCount(); ++i) ids.push_back(menu.GetMenuItemID(i));
  return ids;
}

constexpr UINT kA = 0x0100, kB = 0x0110, kC = 0x0120, kP = IDM_PICK_DEVICE, kAbout = IDM_ABOUTBOX;

struct GroupRow {
  const char* what;
  std::vector<UINT> before;  // behind 关闭
  std::vector<std::vector<UINT>> groups;
  std::vector<UINT> after;  // behind 关闭
};
const GroupRow kGroupRows[] = {
    {"the dialog's menu", {kP, 0, kAbout}, {{kA, kB}}, {kP, 0, kA, kB, 0, kAbout}},
    {"a second group after the first",
     {kP, 0, kAbout},
     {{kA, kB}, {kC}},
     {kP, 0, kA, kB, 0, kC, 0, kAbout}},
    {"About without its separator gets one", {kAbout}, {{kA}}, {0, kA, 0, kAbout}},
    {"no About: at the end", {kP}, {{kA}}, {kP, 0, kA}},
};

TEST_F(ExchangeTest, NewSystemMenuEntriesGoBeforeAboutsSeparatorAsAGroup) {
  CAboutDlg about;
  RunModal(about, [&](CDialog& d) {
    for (const GroupRow& row : kGroupRows) {
      SCOPED_TRACE(row.what);
      d.GetSystemMenu(TRUE);  // back to 关闭 alone
      CMenu* menu = d.GetSystemMenu(FALSE);
      ASSERT_NE(menu, nullptr);
      for (UINT id : row.before) menu->AppendMenu(id ? MF_STRING : MF_SEPARATOR, id, u"entry");
      for (const auto& group : row.groups) {
        if (group.size() == 1) {
          AddSystemMenuGroup(menu, {{group[0], u"one"}});
        } else {
          AddSystemMenuGroup(menu, {{group[0], u"one"}, {group[1], u"two"}});
        }
      }
      std::vector<UINT> want{SC_CLOSE};
      want.insert(want.end(), row.after.begin(), row.after.end());
      EXPECT_EQ(ItemIds(*menu), want);
    }
  });
}

class ReportWindowsTest : public ExchangeTest {
 protected:
  // Opens the device, chooses the system menu entry and runs inside on the
  // window it opens; false when no window opened.
  bool WithReportWindow(UINT nEntry, const std::function<void(CDialog&)>& inside, bool bOpen = true,
                        MessageBoxRecorder* boxes = nullptr) {
    if (boxes == nullptr) boxes = &m_boxes;
    bool ran = false;
    CCorvelDlg dlg;
    RunModal(
        dlg,
        [&](CDialog&) {
          if (bOpen) Click(dlg, IDC_OPEN_DEVICE);
          dlg.PostMessage(WM_SYSCOMMAND, nEntry, 0);
          ProcessEventsUntil([&] { return ran || boxes->Texts().size() > (bOpen ? 1u : 0u); });
          if (bOpen) Click(dlg, IDC_CLOSE_DEVICE);
        },
        [&](CDialog& window) {
          inside(window);
          ran = true;
          window.EndDialog(IDCANCEL);
        });
    return ran;
  }
};

QString TextOf(CDialog& dlg, int id) {
  if (auto* edit = Control<QPlainTextEdit>(dlg, id)) return edit->toPlainText();
  return Control<QLineEdit>(dlg, id)->text();
}

TEST_F(ReportWindowsTest, DescriptorWindowShowsTheDecodedDescriptorAndCopiesIt) {
  auto device = AddSimulatedDevice();
  QString text;
  ASSERT_TRUE(WithReportWindow(IDM_REPORT_DESCRIPTOR, [&](CDialog& window) {
    text = TextOf(window, IDC_DESCRIPTOR_TEXT);
    QApplication::clipboard()->clear();
    Click(window, IDC_DESCRIPTOR_COPY);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
  }));
  EXPECT_TRUE(text.startsWith(QString::fromUtf16(u"设备 ") +
                              QString::fromUtf16(device->Path().c_str()) + "\n"));
  for (const char* part :
       {"Report descriptor, 36 bytes:", "06 00 ff        Usage Page",
        "81 02             Input (Data,Var,Abs)", "  none        8       8        8"}) {
    SCOPED_TRACE(part);
    EXPECT_TRUE(text.contains(part));
  }
}

TEST_F(ReportWindowsTest, WithoutAnOpenDeviceTheEntriesSaySoAndOpenNothing) {
  auto device = AddSimulatedDevice();
  for (UINT entry : {IDM_REPORT_DESCRIPTOR, IDM_FEATURE_REPORT}) {
    SCOPED_TRACE(entry);
    MessageBoxRecorder boxes;
    EXPECT_FALSE(WithReportWindow(
        entry, [](CDialog&) {}, false, &boxes));
    EXPECT_EQ(boxes.Texts(), std::vector<CString>{u"设备未打开。请先打开设备。"});
  }
}

// One request as the user makes it: the ID or data typed, a button pressed.
struct RequestRow {
  const char* what;
  int button;
  const char* id;    // nullptr: left as it is
  const char* data;  // nullptr: left as it is
  const char16_t* logLine;
};

void Request(CDialog& window, const RequestRow& row) {
  if (row.id) SetField(window, IDC_REPORT_ID, row.id);
  if (row.data) SetField(window, IDC_FEATURE_DATA, row.data);
  Click(window, row.button);
}

QString LastLogLine(CDialog& window) {
  const QStringList lines = TextOf(window, IDC_REQUEST_LOG).split('\n', Qt::SkipEmptyParts);
  return lines.isEmpty() ? QString() : lines.last();
}

const RequestRow kEchoDeviceRows[] = {
    {"zeros before any set", IDC_GET_FEATURE, "00", nullptr,
     u"获取特征报告 00：000000000000000000"},
    {"set, as in the send field", IDC_SET_FEATURE, nullptr, "0011223344556677",
     u"设置特征报告 00：0011223344556677，设备已接受"},
    {"get brings it back, shorter set padded", IDC_GET_FEATURE, "0", nullptr,
     u"获取特征报告 00：001122334455667700"},
    {"the last input report", IDC_GET_INPUT, "00", nullptr, u"获取输入报告 00：00a1a2000000000000"},
    // Refused before the device is asked:
    {"an ID on a device without IDs", IDC_GET_FEATURE, "01", nullptr,
     u"获取特征报告 01：设备没有报告 ID，报告 ID 必须为 00。"},
    {"an ID that is no hex", IDC_GET_INPUT, "x1", nullptr,
     u"获取输入报告：报告 ID “x1”不是 00 至 FF 的16进制数。"},
    {"one byte more than declared", IDC_SET_FEATURE, nullptr, "00112233445566778899",
     u"设置特征报告 00：发送数据过长：报告 ID 之后有 9 字节，设备声明的特征报告为 8 "
     u"字节。未发送。"},
    {"an odd number of digits", IDC_SET_FEATURE, nullptr, "001",
     u"设置特征报告：16进制数据的数字个数必须为偶数（每字节两个数字），现有 3 个。未发送。"},
    {"a first byte not 00", IDC_SET_FEATURE, nullptr, "0111",
     u"设置特征报告 01：设备没有报告 ID，第一个字节必须为 00。未发送。"},
};

TEST_F(ReportWindowsTest, FeatureDialogGetsAndSetsFeatureReportsAndGetsInputReports) {
  auto device = AddSimulatedDevice();
  device->EmitInputReport({0xA1, 0xA2});  // the last input report, for get-input
  QString fetched;
  ASSERT_TRUE(WithReportWindow(IDM_FEATURE_REPORT, [&](CDialog& window) {
    EXPECT_EQ(TextOf(window, IDC_REPORT_ID), "00");  // the device's only feature report
    for (const RequestRow& row : kEchoDeviceRows) {
      SCOPED_TRACE(row.what);
      Request(window, row);
      EXPECT_EQ(LastLogLine(window), QString::fromUtf16(row.logLine));
      if (row.button == IDC_GET_FEATURE && row.id && std::string(row.id) == "0")
        fetched = TextOf(window, IDC_FEATURE_DATA);
    }
  }));
  EXPECT_EQ(fetched, "001122334455667700");  // a get fills the data field
  // Only the one set that was not refused reached the device.
  EXPECT_EQ(device->FeatureReport(),
            (std::vector<BYTE>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x00}));
}

TEST_F(ReportWindowsTest, FeatureDialogShowsTheDevicesRefusal) {
  SimDeviceConfig config = Device();
  // Declared, but the device stalls every feature request.
  config.reportDescriptor = corvel::hid::MakeVendorReportDescriptor(false, 0, 8, 8, 8);
  auto device = SimDevice::Add(config);
  ASSERT_TRUE(WithReportWindow(IDM_FEATURE_REPORT, [&](CDialog& window) {
    for (const RequestRow& row : {
             RequestRow{"get", IDC_GET_FEATURE, "00", nullptr,
                        u"获取特征报告 00 失败：设备拒绝了请求（设备没有这个报告）"},
             RequestRow{"set", IDC_SET_FEATURE, nullptr, "0001",
                        u"设置特征报告 00 失败：设备拒绝了请求（设备没有这个报告）"},
         }) {
      SCOPED_TRACE(row.what);
      Request(window, row);
      EXPECT_EQ(LastLogLine(window), QString::fromUtf16(row.logLine));
    }
  }));
}

}  // namespace
}  // namespace exchange_test
