// Opening and closing: the device search, its messages and the controls'
// enabled states.
#include <sys/resource.h>

#include <QTest>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/win32/kernel_object.h"
#include "tests/support/afx_thread_testing.h"
#include "tests/ui/exchange_fixture.h"

namespace exchange_test {
namespace {

const int kIdFields[] = {IDC_VERSION, IDC_VENDOR_ID, IDC_PRODUCT_ID};

void ExpectOpenState(CDialog& dlg, bool open) {
  EXPECT_EQ(Enabled(dlg, IDC_OPEN_DEVICE), !open);
  EXPECT_EQ(Enabled(dlg, IDC_CLOSE_DEVICE), open);
  EXPECT_EQ(Enabled(dlg, IDC_SEND), open);
  for (int id : kIdFields) EXPECT_EQ(Enabled(dlg, id), !open) << id;
}

TEST_F(ExchangeTest, OpenAndCloseFollowTheConnection) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{u"设备打开成功"});
    ExpectOpenState(dlg, true);
    EXPECT_EQ(g_DeviceConnection.bDeviceOpen.load(), 1);
    EXPECT_NE(g_DeviceConnection.pReadThread, nullptr);
    EXPECT_EQ(device->OpenHandles(), 2u);  // the probe handle is gone

    Click(dlg, IDC_CLOSE_DEVICE);
    ExpectOpenState(dlg, false);
    EXPECT_EQ(g_DeviceConnection.bDeviceOpen.load(), 0);
    EXPECT_EQ(g_DeviceConnection.pReadThread, nullptr);
    EXPECT_EQ(device->OpenHandles(), 0u);
    EXPECT_EQ(m_boxes.Texts().size(), 1u);  // closing says nothing
  });
}

struct SearchRow {
  const char* name;
  std::vector<SimDeviceConfig> devices;
  std::vector<CString> messages;
  int opened;  // index of the device left open, -1 for none
};

std::vector<SearchRow> SearchRows() {
  auto refuse = [](bool probe, bool write, bool read, SimDeviceConfig c = Device()) {
    c.refuseProbeOpen = probe;
    c.refuseWriteOpen = write;
    c.refuseReadOpen = read;
    return c;
  };
  SimDeviceConfig noAttributes = Device();
  noAttributes.failAttributes = true;
  return {
      {"no device at all", {}, {u"没有找到适合的设备"}, -1},
      {"only other identifiers",
       {Device(0x0484), Device(0x0483, 0x5751), Device(0x0483, 0x5750, 0x0201)},
       {u"没有找到适合的设备"},
       -1},
      {"two identical devices: the first", {Device(), Device()}, {u"设备打开成功"}, 0},
      {"a mismatch before the match", {Device(0x1234), Device()}, {u"设备打开成功"}, 1},
      // Refused probe and failed attributes are passed over without a word.
      {"probe refused", {refuse(true, false, false), Device()}, {u"设备打开成功"}, 1},
      {"attributes fail", {noAttributes, Device()}, {u"设备打开成功"}, 1},
      {"write open refused, walk goes on",
       {refuse(false, true, false), Device()},
       {u"设备打开写模块失败", u"设备打开成功"},
       1},
      {"read open refused, walk goes on",
       {refuse(false, false, true), Device()},
       {u"设备打开读模块失败", u"设备打开成功"},
       1},
      {"both refused, nothing else",
       {refuse(false, true, true)},
       {u"设备打开写模块失败", u"设备打开读模块失败", u"没有找到适合的设备"},
       -1},
  };
}

TEST_F(ExchangeTest, SearchOpensTheFirstExactMatchThatOpensBothWays) {
  for (const SearchRow& row : SearchRows()) {
    SCOPED_TRACE(row.name);
    std::vector<std::shared_ptr<SimDevice>> devices;
    for (const auto& config : row.devices) devices.push_back(SimDevice::Add(config));
    MessageBoxRecorder boxes;
    Run([&](CCorvelDlg& dlg) {
      Click(dlg, IDC_OPEN_DEVICE);
      EXPECT_EQ(boxes.Texts(), row.messages);
      ExpectOpenState(dlg, row.opened >= 0);
      for (std::size_t i = 0; i < devices.size(); ++i)
        EXPECT_EQ(devices[i]->OpenHandles(), static_cast<int>(i) == row.opened ? 2u : 0u) << i;
    });
    for (const auto& box : boxes.Calls()) EXPECT_NE(box.hWndOwner, nullptr);  // owned by the dialog
    corvel::hid::sim::RemoveAllSimDevices();
  }
}

TEST_F(ExchangeTest, FieldsAreReadAfreshForEveryCandidate) {
  // The first match refuses both opens; while its message shows, the user
  // (here: the hook) changes the vendor ID, and the second device matches it.
  SimDeviceConfig refusing = Device();
  refusing.refuseWriteOpen = refusing.refuseReadOpen = true;
  SimDevice::Add(refusing);
  auto other = SimDevice::Add(Device(0x1111));
  CCorvelDlg dlg;
  std::vector<CString> texts;
  SetMessageBoxHook([&](const MessageBoxCall& call) {
    texts.push_back(call.text);
    if (call.text == u"设备打开写模块失败") SetField(dlg, IDC_VENDOR_ID, "1111");
    return IDOK;
  });
  RunModal(dlg, [&](CDialog&) {
    Click(dlg, IDC_OPEN_DEVICE);
    EXPECT_EQ(other->OpenHandles(), 2u);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  SetMessageBoxHook({});
  EXPECT_EQ(texts,
            (std::vector<CString>{u"设备打开写模块失败", u"设备打开读模块失败", u"设备打开成功"}));
}

TEST_F(ExchangeTest, ReopenMakesAFreshReaderAndNumberingGoesOn) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    device->EmitInputReport({1, 2});
    ASSERT_TRUE(WaitForLines(dlg, 1));
    Click(dlg, IDC_CLOSE_DEVICE);
    EXPECT_EQ(g_DeviceConnection.hStopEvent, nullptr);

    Click(dlg, IDC_OPEN_DEVICE);
    EXPECT_NE(g_DeviceConnection.hStopEvent, nullptr);
    EXPECT_NE(g_DeviceConnection.pReadThread, nullptr);
    device->EmitInputReport({3, 4});
    ASSERT_TRUE(WaitForLines(dlg, 2));
    EXPECT_EQ(ReceiveLines(dlg), (QStringList{"[1] ----->000102", "[2] ----->000304"}));
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

// A report still waiting for its tick when the device is reopened: the new
// connection lays the receive queue out afresh, so the waiting report must
// be shown first, not dropped with the old layout.
TEST_F(ExchangeTest, AReportWaitingForItsTickIsShownBeforeAReopen) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    device->EmitInputReport({1, 2});
    // Queued, with no event handled meanwhile, so its tick has not come;
    // the tick is then taken away (KillTimer also voids the reader's arming).
    for (int i = 0; i < 5000 && g_DeviceConnection.RecvQueue.IsEmpty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(g_DeviceConnection.RecvQueue.IsEmpty());
    dlg.KillTimer(kReceiveTimer);
    Click(dlg, IDC_CLOSE_DEVICE);
    EXPECT_TRUE(ReceiveLines(dlg).isEmpty());

    Click(dlg, IDC_OPEN_DEVICE);
    EXPECT_EQ(ReceiveLines(dlg), (QStringList{"[1] ----->000102"}));
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

// Every way the dialog can end stops the reader and releases the device
// before the window goes: the exit button and the close box through
// OnClose, Enter and Esc without it (their question answered 是).
TEST_F(ExchangeTest, EveryEndReleasesTheDeviceFirst) {
  struct EndRow {
    const char* name;
    std::function<void(CCorvelDlg&)> end;
    INT_PTR result;
  };
  const auto key = [](int id, Qt::Key k) {
    return [id, k](CCorvelDlg& dlg) {
      QWidget* w = Control<QWidget>(dlg, id);
      w->setFocus();
      QTest::keyClick(w, k);
    };
  };
  const EndRow rows[] = {
      {"exit button", [](CCorvelDlg& dlg) { Click(dlg, IDC_EXIT); }, IDCANCEL},
      {"close box", [](CCorvelDlg& dlg) { dlg.PostMessage(WM_CLOSE, 0, 0); }, IDCANCEL},
      {"Enter on a check box", key(IDC_HEX_SEND, Qt::Key_Return), IDOK},
      {"Esc", key(IDC_SEND_TEXT, Qt::Key_Escape), IDCANCEL},
  };
  for (const EndRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto device = SimDevice::Add(EmittingDevice(false));
    ASSERT_TRUE(
        device->StartEmitting(2000));  // the reader is busy arming timers as the dialog ends
    CCorvelDlg dlg;
    const INT_PTR result = RunModal(dlg, [&](CDialog&) {
      Click(dlg, IDC_OPEN_DEVICE);
      ASSERT_TRUE(WaitForLines(dlg, 1));
      row.end(dlg);
      // EndDialog hides the window; DoModal destroys it once this returns.
      ProcessEventsUntil([&] { return !dlg.IsWindowVisible(); }, 5000);
    });
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    EXPECT_EQ(g_DeviceConnection.pReadThread, nullptr);
    EXPECT_EQ(g_DeviceConnection.bDeviceOpen.load(), 0);
    EXPECT_EQ(device->OpenHandles(), 0u);
    device->StopEmitting();
    corvel::hid::sim::RemoveAllSimDevices();
  }
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(ExchangeTest, RemovalClosesWithoutSpinningAndTheSearchThenFindsNothing) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    device->Remove();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Enabled(dlg, IDC_OPEN_DEVICE); }));
    ExpectOpenState(dlg, false);
    const double before = ProcessCpuSeconds();
    ProcessEventsFor(1000);
    // A spinning reader or hotplug thread would burn a whole core; a bound
    // that catches that, not a measurement.
    EXPECT_LT(ProcessCpuSeconds() - before, 0.5);
    Click(dlg, IDC_OPEN_DEVICE);
    EXPECT_EQ(m_boxes.Texts().back(), u"没有找到适合的设备");
  });
}

TEST(ExchangeDeathTest, NoReaderThreadEndsTheProcessWithAFailureCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        corvel::hid::hidraw::testing::DisableHidraw();
        SimDevice::Add(Device());
        SetMessageBoxHook([](const MessageBoxCall& call) {
          std::fprintf(stderr, "box: %s\n", call.text.ToUtf8().c_str());
          return IDOK;
        });
        CCorvelDlg dlg;
        RunModal(dlg, [&](CDialog&) {
          corvel::win32::testing::FailNextThreadCreation();
          Click(dlg, IDC_OPEN_DEVICE);
        });
      },
      ::testing::ExitedWithCode(1), "box: 创建写端点2线程不成功!");
}

}  // namespace
}  // namespace exchange_test
