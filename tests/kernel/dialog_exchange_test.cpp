// The whole exchange through the real dialog on the offscreen platform,
// against gadgets on the guest's real USB HID stack: the user's fields and
// clicks, the hidraw backend, the reader thread, the timer and the receive
// area. No simulated device and nothing disabled.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <thread>

#include "platform/hid/report_descriptor.h"
#include "tests/kernel/gadget_end.h"
#include "tests/kernel/guest_gadgets.h"
#include "tests/kernel/uhid/uhid_device.h"
#include "tests/ui/exchange_fixture.h"
#include "ui/device_picker_dlg.h"

namespace corvel::kernel_cases {
namespace {

using namespace std::chrono_literals;
using namespace exchange_test;
using kgadget::GadgetEnd;
using kgadget::GuestGadget;
using kgadget::GuestGadgetNamed;
using Bytes = GadgetEnd::Bytes;

QString Hex4(uint16_t v) { return QString("%1").arg(v, 4, 16, QChar('0')); }

// Types the gadget's identifiers as the user does: four hex digits each.
void TypeIdentifiers(CDialog& dlg, const GuestGadget& g) {
  SetField(dlg, IDC_VENDOR_ID, Hex4(g.vid));
  SetField(dlg, IDC_PRODUCT_ID, Hex4(g.pid));
  SetField(dlg, IDC_VERSION, Hex4(g.bcd));
}

void Send(CDialog& dlg, const QString& text, bool hex) {
  Control<QCheckBox>(dlg, IDC_HEX_SEND)->setChecked(hex);
  SetField(dlg, IDC_SEND_TEXT, text);
  Click(dlg, IDC_SEND);
}

void ExpectOpenState(CDialog& dlg, bool open) {
  EXPECT_EQ(Enabled(dlg, IDC_OPEN_DEVICE), !open);
  EXPECT_EQ(Enabled(dlg, IDC_CLOSE_DEVICE), open);
  EXPECT_EQ(Enabled(dlg, IDC_SEND), open);
  for (int id : {IDC_VERSION, IDC_VENDOR_ID, IDC_PRODUCT_ID}) EXPECT_EQ(Enabled(dlg, id), !open);
}

// Unplugs the gadget as the rig does, and waits until the host has let go
// of its hidraw interface.
bool Unplug(const GuestGadget& g) {
  FILE* udc = std::fopen((g.configfs + "/UDC").c_str(), "w");
  if (!udc) return false;
  std::fputs("\n", udc);
  std::fclose(udc);
  const std::string listed = "/sys/class/hidraw/" + g.hidraw.substr(g.hidraw.rfind('/') + 1);
  for (const auto until = std::chrono::steady_clock::now() + 5s;
       ::access(listed.c_str(), F_OK) == 0;) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class KernelDialog : public ::testing::Test {
 protected:
  void SetUp() override { g_DeviceConnection.nRecvCount = 0; }
  void TearDown() override {
    EXPECT_EQ(g_DeviceConnection.pReadThread, nullptr);
    EXPECT_EQ(g_DeviceConnection.hRead, INVALID_HANDLE_VALUE);
    EXPECT_EQ(g_DeviceConnection.hWrite, INVALID_HANDLE_VALUE);
  }
  // picker runs inside any dialog the main one opens (the device picker).
  void Run(const std::function<void(CCorvelDlg&)>& body,
           const std::function<void(CDialog&)>& picker = {}) {
    CCorvelDlg dlg;
    RunModal(
        dlg, [&](CDialog&) { body(dlg); }, picker);
  }
  // One request of the 特征报告 window and the log line it should leave.
  struct FeatureStep {
    int button;
    const char* id;
    const char* data;
    const char16_t* line;
  };
  // Opens target and, from the system menu, 特征报告 to run the steps in
  // (each checked against the log's last line), then 报告描述符 for its text.
  void RunReportWindows(const GuestGadget& target, std::span<const FeatureStep> steps,
                        QString* descriptor) {
    for (const UINT entry : {IDM_FEATURE_REPORT, IDM_REPORT_DESCRIPTOR}) {
      bool ran = false;
      Run(
          [&](CCorvelDlg& dlg) {
            TypeIdentifiers(dlg, target);
            Click(dlg, IDC_OPEN_DEVICE);
            dlg.PostMessage(WM_SYSCOMMAND, entry, 0);
            EXPECT_TRUE(ProcessEventsUntil([&] { return ran; }, 20000));
            Click(dlg, IDC_CLOSE_DEVICE);
          },
          [&](CDialog& window) {
            if (entry == IDM_REPORT_DESCRIPTOR)
              *descriptor = Control<QPlainTextEdit>(window, IDC_DESCRIPTOR_TEXT)->toPlainText();
            if (entry == IDM_FEATURE_REPORT) {
              for (const FeatureStep& s : steps) {
                SCOPED_TRACE(s.id ? s.id : s.data);
                if (s.id) SetField(window, IDC_REPORT_ID, s.id);
                if (s.data) SetField(window, IDC_FEATURE_DATA, s.data);
                Click(window, s.button);
                const QStringList log = Control<QPlainTextEdit>(window, IDC_REQUEST_LOG)
                                            ->toPlainText()
                                            .split('\n', Qt::SkipEmptyParts);
                EXPECT_EQ(log.isEmpty() ? QString() : log.last(), QString::fromUtf16(s.line));
              }
            }
            ran = true;
            window.EndDialog(IDCANCEL);
          });
    }
  }
  MessageBoxRecorder m_boxes;
};

TEST_F(KernelDialog, OpenSendEchoCloseThenUnpluggedIsNotFound) {
  const auto g = GuestGadgetNamed("echo8b");  // answers each output report, padded to 8 bytes
  Run([&](CCorvelDlg& dlg) {
    TypeIdentifiers(dlg, g);
    Click(dlg, IDC_OPEN_DEVICE);
    ASSERT_EQ(m_boxes.Texts(), std::vector<CString>{u"设备打开成功"});
    ExpectOpenState(dlg, true);

    // The gadget gets 11..77 (report ID 0 stays off the wire) and pads its
    // answer to 8 bytes; the reader shows it behind the leading report ID 0.
    Send(dlg, "0011223344556677", true);
    ASSERT_TRUE(WaitForLines(dlg, 1, 10000));
    // Refused by the descriptor's 8-byte output report, nothing sent: plain
    // text whose first character, the report ID byte, is not 0, and one
    // byte too many. The echo of the next send comes second.
    Send(dlg, "AB", false);
    Send(dlg, "00112233445566778899", true);
    Control<QCheckBox>(dlg, IDC_HEX_RECEIVE)->setChecked(false);
    Send(dlg, "004142", true);
    ASSERT_TRUE(WaitForLines(dlg, 2, 10000));
    EXPECT_EQ(ReceiveLines(dlg),
              (QStringList{"[1] ----->001122334455667700", "[2] ----->.AB......"}));
    EXPECT_EQ(m_boxes.Texts(),
              (std::vector<CString>{
                  u"设备打开成功", u"设备没有报告 ID，第一个字节必须为 00。未发送。",
                  u"发送数据过长：报告 ID 之后有 9 字节，设备声明的输出报告为 8 字节。未发送。"}));

    Click(dlg, IDC_CLOSE_DEVICE);
    ExpectOpenState(dlg, false);
    EXPECT_EQ(g_DeviceConnection.bDeviceOpen.load(), 0);

    ASSERT_TRUE(Unplug(g)) << g.hidraw << " did not go";
    Click(dlg, IDC_OPEN_DEVICE);
    EXPECT_EQ(m_boxes.Texts().back(), u"没有找到适合的设备");
    ExpectOpenState(dlg, false);
  });
}

TEST_F(KernelDialog, OnlyTheVersionFieldChoosesBetweenTwins) {
  const auto v1 = GuestGadgetNamed("twin0100");
  const auto v2 = GuestGadgetNamed("twin0200");
  ASSERT_EQ(v1.vid, v2.vid);
  ASSERT_EQ(v1.pid, v2.pid);
  GadgetEnd ends[] = {GadgetEnd(v1), GadgetEnd(v2)};
  Run([&](CCorvelDlg& dlg) {
    TypeIdentifiers(dlg, v1);  // the vendor and product ID stay as typed
    int lines = 0;
    for (int want : {1, 0}) {  // the later-made twin first
      const GuestGadget& g = want ? v2 : v1;
      SCOPED_TRACE(g.name);
      MessageBoxRecorder boxes;
      SetField(dlg, IDC_VERSION, Hex4(g.bcd));
      Click(dlg, IDC_OPEN_DEVICE);
      ASSERT_EQ(boxes.Texts(), std::vector<CString>{u"设备打开成功"});

      Send(dlg, "00c0ffee", true);
      EXPECT_EQ(ends[want].Receive(5000), Bytes({0xc0, 0xff, 0xee}));
      EXPECT_EQ(ends[1 - want].Receive(0), Bytes{}) << "the twin got the write";
      // And the reader listens to that twin: what it sends is shown.
      ASSERT_TRUE(ends[want].Send({0x5a, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(want)}));
      ASSERT_TRUE(WaitForLines(dlg, ++lines, 10000));
      EXPECT_EQ(ReceiveLines(dlg).back(),
                QString("[%1] ----->005a0000000000000%2").arg(lines).arg(want));
      Click(dlg, IDC_CLOSE_DEVICE);
    }
    MessageBoxRecorder boxes;
    SetField(dlg, IDC_VERSION, "0300");
    Click(dlg, IDC_OPEN_DEVICE);
    EXPECT_EQ(boxes.Texts(), std::vector<CString>{u"没有找到适合的设备"});
  });
}

// Two gadgets alike in all but their serial numbers: the typed identifiers
// open the one listed first; the device picker opens the one chosen, and
// follows a gadget unplugged while it is open.
TEST_F(KernelDialog, ThePickerOpensTheChosenOfTwoIdenticalDevices) {
  const GuestGadget twins[] = {GuestGadgetNamed("twin0200"), GuestGadgetNamed("twin0200b")};
  ASSERT_EQ(twins[0].bcd, twins[1].bcd);
  GadgetEnd ends[] = {GadgetEnd(twins[0]), GadgetEnd(twins[1])};
  int rows[2] = {-1, -1};  // each twin's row in the picker
  int pickerRuns = 0;
  bool followed = false;
  Run(
      [&](CCorvelDlg& dlg) {
        QTest::keyClick(WidgetFromHandle(dlg.m_hWnd)->focusWidget(), Qt::Key_F4);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !m_boxes.Texts().empty(); }, 10000));
        EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{u"设备打开成功"});
        ASSERT_GE(rows[0], 0);
        ASSERT_GE(rows[1], 0);
        const int chosen = rows[1] > rows[0] ? 1 : 0;  // the later of the two in the list
        Send(dlg, "00c0ffee", true);
        EXPECT_EQ(ends[chosen].Receive(5000), Bytes({0xc0, 0xff, 0xee}));
        EXPECT_EQ(ends[1 - chosen].Receive(0), Bytes{}) << "the other twin got the write";
        ASSERT_TRUE(ends[chosen].Send({0x5a, 1, 2, 3, 4, 5, 6, 7}));
        ASSERT_TRUE(WaitForLines(dlg, 1, 10000));
        EXPECT_EQ(ReceiveLines(dlg).back(), "[1] ----->005a01020304050607");
        Click(dlg, IDC_CLOSE_DEVICE);

        // The same identifiers typed: the first of the two, as ever.
        Click(dlg, IDC_OPEN_DEVICE);
        Send(dlg, "00beef", true);
        EXPECT_EQ(ends[1 - chosen].Receive(5000), Bytes({0xbe, 0xef}));
        EXPECT_EQ(ends[chosen].Receive(0), Bytes{});
        Click(dlg, IDC_CLOSE_DEVICE);

        // Open again, the picker follows a twin unplugged meanwhile.
        QTest::keyClick(WidgetFromHandle(dlg.m_hWnd)->focusWidget(), Qt::Key_F4);
        EXPECT_TRUE(ProcessEventsUntil([&] { return followed; }, 10000));
      },
      [&](CDialog& picker) {
        auto& dlg = dynamic_cast<CDevicePickerDlg&>(picker);
        CListCtrl& list = dlg.m_listDevices;
        if (++pickerRuns == 2) {
          const int before = list.GetItemCount();
          ASSERT_TRUE(Unplug(twins[1])) << twins[1].hidraw << " did not go";
          followed = ProcessEventsUntil([&] { return list.GetItemCount() == before - 1; }, 10000);
          for (int i = 0; i < list.GetItemCount(); ++i)
            EXPECT_NE(list.GetItemText(i, kColNode), CString::FromUtf8(twins[1].hidraw));
          picker.EndDialog(IDCANCEL);
          return;
        }
        for (int i = 0; i < list.GetItemCount(); ++i) {
          for (int t = 0; t < 2; ++t) {
            if (list.GetItemText(i, kColNode) != CString::FromUtf8(twins[t].hidraw)) continue;
            rows[t] = i;
            SCOPED_TRACE(twins[t].name);
            EXPECT_EQ(list.GetItemText(i, kColVendorId), u"0483");
            EXPECT_EQ(list.GetItemText(i, kColVersion), u"0200");
            EXPECT_EQ(list.GetItemText(i, kColBus), u"USB");
            EXPECT_EQ(list.GetItemText(i, kColUsagePage), u"FF00");
            EXPECT_EQ(list.GetItemText(i, kColUsage), u"0001");
            EXPECT_EQ(list.GetItemText(i, kColManufacturer), u"corvel tests");
            EXPECT_EQ(list.GetItemText(i, kColSerial), CString::FromUtf8(twins[t].name));
            EXPECT_EQ(list.GetItemText(i, kColOpen), u"可以打开");
          }
        }
        if (rows[0] < 0 || rows[1] < 0) {
          ADD_FAILURE() << "a twin is not listed";
          picker.EndDialog(IDCANCEL);
          return;
        }
        // A real double-click on the later twin's row.
        auto* view = qobject_cast<QTreeWidget*>(WidgetFromHandle(list.m_hWnd));
        ProcessEventsFor(10);
        const QPointF at =
            view->visualItemRect(view->topLevelItem(std::max(rows[0], rows[1]))).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.toPoint());
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at.toPoint());
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &dbl);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at.toPoint());
      });
}

bool WriteUdc(const GuestGadget& g, const std::string& value) {
  FILE* udc = std::fopen((g.configfs + "/UDC").c_str(), "w");
  if (!udc) return false;
  const bool bWritten = std::fputs(value.c_str(), udc) >= 0;
  return std::fclose(udc) == 0 && bWritten;
}

QStringList Notices(CDialog& dlg) {
  QStringList notices;
  for (const QString& line : ReceiveLines(dlg))
    if (!line.contains("] ----->")) notices << line;
  return notices;
}

// The device's life at the bench: unplugged while open, the dialog closes
// and says so at once; plugged back, it reopens and the next send echoes.
TEST_F(KernelDialog, UnplugClosesAtOnceAndReplugReopens) {
  const auto g = GuestGadgetNamed("replug8");
  Run([&](CCorvelDlg& dlg) {
    TypeIdentifiers(dlg, g);
    Click(dlg, IDC_OPEN_DEVICE);
    ASSERT_EQ(m_boxes.Texts(), std::vector<CString>{u"设备打开成功"});
    {
      GadgetEnd end(g);
      Send(dlg, "0011223344556677", true);
      ASSERT_EQ(end.Receive(5000), Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
      ASSERT_TRUE(end.Send({1, 2, 3, 4, 5, 6, 7, 8}));
      ASSERT_TRUE(WaitForLines(dlg, 1, 10000));
    }

    const auto unplugged = std::chrono::steady_clock::now();
    ASSERT_TRUE(WriteUdc(g, "\n"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return Notices(dlg).contains("[设备已断开]"); }, 5000));
    const auto shown = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - unplugged);
    std::printf("removal line shown %lld ms after the unplug\n",
                static_cast<long long>(shown.count()));
    ExpectOpenState(dlg, false);
    EXPECT_EQ(g_DeviceConnection.hRead, INVALID_HANDLE_VALUE);

    ASSERT_TRUE(WriteUdc(g, g.udc));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return Notices(dlg).contains("[设备已重新连接]"); }, 10000));
    ExpectOpenState(dlg, true);
    GadgetEnd end(g);
    Send(dlg, "0011223344556677", true);
    ASSERT_EQ(end.Receive(5000), Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
    ASSERT_TRUE(end.Send({9, 9, 9, 9, 9, 9, 9, 9}));
    ASSERT_TRUE(WaitForLines(dlg, 4, 10000));
    EXPECT_EQ(ReceiveLines(dlg), (QStringList{"[1] ----->000102030405060708", "[设备已断开]",
                                              "[设备已重新连接]", "[2] ----->000909090909090909"}));
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(m_boxes.Texts().size(), 1u);  // the events said nothing in boxes
}

// Two boards alike but for their serial numbers: the one open is unplugged,
// the other unplugged and plugged back meanwhile is left alone (told once),
// and the one that went is reopened when it returns.
TEST_F(KernelDialog, AReplugReopensTheTwinThatWentNotTheOther) {
  const GuestGadget twins[] = {GuestGadgetNamed("twin0200"), GuestGadgetNamed("twin0200b")};
  const QString twinLine = QString::fromUtf16(u"[另一台相同设备已接入，未打开]");
  Run([&](CCorvelDlg& dlg) {
    TypeIdentifiers(dlg, twins[0]);
    Click(dlg, IDC_OPEN_DEVICE);
    ASSERT_EQ(m_boxes.Texts(), std::vector<CString>{u"设备打开成功"});
    const int open = g_DeviceConnection.strDevicePath == CString::FromUtf8(twins[0].hidraw) ? 0 : 1;
    const GuestGadget& chosen = twins[open];
    const GuestGadget& other = twins[1 - open];
    ASSERT_EQ(g_DeviceConnection.strDevicePath, CString::FromUtf8(chosen.hidraw));

    ASSERT_TRUE(WriteUdc(chosen, "\n"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return Notices(dlg).contains("[设备已断开]"); }, 5000));
    ASSERT_TRUE(Unplug(other));
    ASSERT_TRUE(WriteUdc(other, other.udc));
    ASSERT_TRUE(ProcessEventsUntil([&] { return Notices(dlg).contains(twinLine); }, 10000));
    ExpectOpenState(dlg, false);

    ASSERT_TRUE(WriteUdc(chosen, chosen.udc));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return Notices(dlg).contains("[设备已重新连接]"); }, 10000));
    EXPECT_EQ(Notices(dlg), (QStringList{"[设备已断开]", twinLine, "[设备已重新连接]"}));
    GadgetEnd chosenEnd(chosen), otherEnd(other);
    Send(dlg, "00c0ffee", true);
    EXPECT_EQ(chosenEnd.Receive(5000), Bytes({0xc0, 0xff, 0xee}));
    EXPECT_EQ(otherEnd.Receive(0), Bytes{}) << "the other twin got the write";
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

QString HexOf(const Bytes& bytes) {
  QString hex;
  for (uint8_t b : bytes) hex += QString::asprintf("%02x", b);
  return hex;
}

Bytes Pattern(std::size_t n, uint8_t first) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
  bytes[0] = first;  // the report ID, 0 for an unnumbered device
  return bytes;
}

// Reports longer than 256 bytes come whole: 512 bytes through USB gadgets,
// 4,096 through uhid (longer than a USB packet may be), with and without a
// report ID; and a 512-byte output report goes out whole.
TEST_F(KernelDialog, LongReportsComeWhole) {
  struct Row {
    const char* what;
    GuestGadget gadget;  // or, with pid set below, a uhid device
    uint16_t uhidPid;
    bool numbered;
    std::size_t length;          // as the device sends it: with the ID byte when numbered
    std::size_t declared = 0;    // uhid: the data bytes declared, when not as sent
    const char16_t* mark = u"";  // what the line ends with
  };
  const Row rows[] = {
      {"512 bytes, unnumbered gadget", GuestGadgetNamed("unnum512"), 0, false, 512},
      {"512 bytes, report ID 3 gadget", GuestGadgetNamed("num512"), 0, true, 512},
      // uhid's limit is 4,096 bytes counting the report ID byte: 4,095 data
      // bytes, read as 4,096 with the leading 0.
      {"4,096 bytes read, unnumbered uhid", {}, 0x5760, false, 4095},
      {"4,096 bytes, report ID 3 uhid", {}, 0x5761, true, 4096},
      // uhid passes what the device writes, whatever the descriptor says.
      {"4,096 bytes, report ID 3 uhid declaring 8",
       {},
       0x5764,
       true,
       4096,
       8,
       u" [报告长于设备声明的 8 字节]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::unique_ptr<kuhid::UhidDevice> uhid;
    GuestGadget target = row.gadget;
    if (row.uhidPid != 0) {
      const std::size_t data =
          row.declared != 0 ? row.declared : row.length - (row.numbered ? 1 : 0);
      kuhid::UhidConfig config;
      config.name = "corvel long";
      config.pid = row.uhidPid;
      config.version = 0;  // no USB device above it: the search reads version 0
      config.descriptor =
          corvel::hid::MakeVendorReportDescriptor(row.numbered, 3, static_cast<uint32_t>(data), 8);
      config.numbered = row.numbered;
      config.echo = false;
      try {
        uhid = std::make_unique<kuhid::UhidDevice>(config);  // waits for its hidraw node
      } catch (const std::exception& e) {
        (void)!std::system("dmesg | tail -n 15; ls -l /sys/class/hidraw/");
        FAIL() << e.what();
      }
      target.vid = 0x0483;
      target.pid = row.uhidPid;
      target.bcd = 0;
    }
    const Bytes report = Pattern(row.length, row.numbered ? 3 : 0);
    Run([&](CCorvelDlg& dlg) {
      TypeIdentifiers(dlg, target);
      MessageBoxRecorder boxes;
      Click(dlg, IDC_OPEN_DEVICE);
      ASSERT_EQ(boxes.Texts(), std::vector<CString>{u"设备打开成功"});
      std::unique_ptr<GadgetEnd> end;
      if (uhid) {
        ASSERT_NO_THROW(uhid->SendInput(report));
      } else {
        end = std::make_unique<GadgetEnd>(target);
        ASSERT_TRUE(end->Send(report));
      }
      ASSERT_TRUE(WaitForLines(dlg, 1, 10000));
      // An unnumbered report reads behind its leading 0.
      EXPECT_EQ(ReceiveLines(dlg).first(), "[1] ----->" + QString(row.numbered ? "" : "00") +
                                               HexOf(report) + QString::fromUtf16(row.mark));
      if (end) {
        // The send limit grows with the device's output report.
        const Bytes out = Pattern(row.numbered ? row.length : row.length + 1, row.numbered ? 3 : 0);
        Send(dlg, HexOf(out), true);
        const Bytes expected(out.begin() + 1,
                             out.end());  // the ID byte or the 0 stays off the wire
        EXPECT_EQ(end->Receive(5000), row.numbered ? out : expected);
      }
      Click(dlg, IDC_CLOSE_DEVICE);
    });
    g_DeviceConnection.nRecvCount = 0;
  }
}

// A device that stops taking output reports: the send that the kernel gives
// up on (after its 5 s) is told in the receive area; the UI never waits.
TEST_F(KernelDialog, AWriteTheKernelGivesUpOnIsTold) {
  const auto g = GuestGadgetNamed("stall8");  // nothing reads its /dev/hidgN
  Run([&](CCorvelDlg& dlg) {
    TypeIdentifiers(dlg, g);
    Click(dlg, IDC_OPEN_DEVICE);
    ASSERT_EQ(m_boxes.Texts(), std::vector<CString>{u"设备打开成功"});
    // The gadget queues four reports; the fifth stays in the kernel.
    for (int i = 0; i < 5; ++i) {
      Send(dlg, "0001020304050607", true);
      ProcessEventsFor(200);
    }
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return Notices(dlg).contains("[发送失败: 设备未在限定时间内接收（超时）]"); }, 15000))
        << Notices(dlg).join(" | ").toStdString();
    EXPECT_TRUE(Enabled(dlg, IDC_SEND));  // the device is still open
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(m_boxes.Texts().size(), 1u);
}

// hidraw refuses a report shorter than two bytes (the report ID and one
// byte): the refusal arrives as the pending write's error, and is told.
TEST_F(KernelDialog, AShortReportTheKernelRefusesIsTold) {
  const auto g = GuestGadgetNamed("unnum8");
  Run([&](CCorvelDlg& dlg) {
    TypeIdentifiers(dlg, g);
    Click(dlg, IDC_OPEN_DEVICE);
    Send(dlg, "00", true);
    const QString refused = "[发送失败: 设备不接受这个报告（长度或报告 ID 与设备的输出报告不符）]";
    EXPECT_TRUE(ProcessEventsUntil([&] { return Notices(dlg).contains(refused); }, 5000))
        << Notices(dlg).join(" | ").toStdString();
    EXPECT_TRUE(Enabled(dlg, IDC_SEND));
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(m_boxes.Texts().size(), 1u);
}

// While a write to one device is stuck in the kernel, hidraw holds every
// open back (up to 5 s): opening another device keeps the window alive.
TEST_F(KernelDialog, OpeningWhileAnotherDevicesWriteIsStuckKeepsTheWindowAlive) {
  const auto stalled = GuestGadgetNamed("stall8");
  const auto other = GuestGadgetNamed("unnum8");
  Run([&](CCorvelDlg& dlg) {
    TypeIdentifiers(dlg, stalled);
    Click(dlg, IDC_OPEN_DEVICE);
    for (int i = 0; i < 5; ++i) {  // the gadget queues four; the fifth stays in the kernel
      Send(dlg, "0001020304050607", true);
      ProcessEventsFor(200);
    }
    Click(dlg, IDC_CLOSE_DEVICE);
    EXPECT_TRUE(Notices(dlg).contains("[发送失败: 关闭设备时写入尚未完成，已取消]"));

    int beats = 0;
    auto last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest{};
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
      const auto now = std::chrono::steady_clock::now();
      longest = std::max(longest, now - last);
      last = now;
      ++beats;
    });
    heartbeat.start(5);
    TypeIdentifiers(dlg, other);
    MessageBoxRecorder boxes;
    const auto start = std::chrono::steady_clock::now();
    Click(dlg, IDC_OPEN_DEVICE);
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("open while another device's write is stuck: %.0f ms, longest UI gap %.1f ms\n",
                std::chrono::duration<double, std::milli>(took).count(),
                std::chrono::duration<double, std::milli>(longest).count());
    EXPECT_EQ(boxes.Texts(), std::vector<CString>{u"设备打开成功"});
    EXPECT_GT(beats, 10);  // a UI thread held in open() would see none
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

// The system menu's report windows on a uhid device: feature report 3 got,
// set and got again, input report 1 got over the control channel, an
// undeclared one refused in the log; the descriptor window shows its items.
TEST_F(KernelDialog, ReportWindowsOnAUhidDevice) {
  kuhid::UhidConfig config = kuhid::NumberedFeatureDevice();
  config.name = "corvel features";
  config.pid = 0x5762;
  config.version = 0;  // no USB device above it: the search reads version 0
  std::unique_ptr<kuhid::UhidDevice> uhid;
  ASSERT_NO_THROW(uhid = std::make_unique<kuhid::UhidDevice>(config));
  GuestGadget target;
  target.vid = 0x0483;
  target.pid = config.pid;
  target.bcd = 0;
  const FeatureStep steps[] = {
      {IDC_GET_FEATURE, "03", nullptr, u"获取特征报告 03：0310203040"},
      {IDC_SET_FEATURE, nullptr, "03a1a2a3a4", u"设置特征报告 03：03a1a2a3a4，设备已接受"},
      {IDC_GET_FEATURE, "03", nullptr, u"获取特征报告 03：03a1a2a3a4"},
      {IDC_GET_INPUT, "01", nullptr, u"获取输入报告 01：010908070605040302"},
      {IDC_GET_FEATURE, "09", nullptr,
       u"获取特征报告 09：设备的报告描述符没有声明这个特征报告，不知道它的长度。"},
  };
  QString descriptor;
  RunReportWindows(target, steps, &descriptor);
  EXPECT_NE(descriptor.indexOf("85 03             Report ID (3)"), -1) << descriptor.toStdString();
}

// The same windows and the field view on a USB gadget: its reports by field
// after each line; the gadget function answers every get-report with zeros
// of the asked length and, having an OUT endpoint, stalls a set-report.
TEST_F(KernelDialog, ReportWindowsAndTheFieldViewOnAGadget) {
  const auto g = GuestGadgetNamed("fields3");
  QStringList lines;
  Run([&](CCorvelDlg& dlg) {
    TypeIdentifiers(dlg, g);
    Click(dlg, IDC_OPEN_DEVICE);
    dlg.SendMessage(WM_COMMAND, ID_RECEIVE_FIELDS);  // 按字段显示 on
    GadgetEnd end(g);
    EXPECT_TRUE(end.Send({0x05, 0xFD, 0x0C}));
    EXPECT_TRUE(WaitForLines(dlg, 2, 10000));
    lines = ReceiveLines(dlg);
    dlg.SendMessage(WM_COMMAND, ID_RECEIVE_FIELDS);  // off again: the setting is remembered
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(lines,
            (QStringList{"[1] ----->0005fd0c", "    Button1=1 Button2=0 Button3=1 X=-3 Y=12"}));

  const FeatureStep steps[] = {
      {IDC_GET_FEATURE, "00", nullptr, u"获取特征报告 00：0000000000"},
      {IDC_GET_INPUT, "00", nullptr, u"获取输入报告 00：00000000"},
      {IDC_SET_FEATURE, nullptr, "00a1a2a3a4",
       u"设置特征报告 00 失败：设备拒绝了请求（设备没有这个报告）"},
  };
  QString descriptor;
  RunReportWindows(g, steps, &descriptor);
  EXPECT_NE(descriptor.indexOf("Usage (X)"), -1) << descriptor.toStdString();
  EXPECT_NE(descriptor.indexOf("Feature (Data,Var,Abs)"), -1) << descriptor.toStdString();
}

}  // namespace
}  // namespace corvel::kernel_cases
