// 录制到文件: a recording played into the dialog (--simulate-file) shows in
// order; the window's recording of it has the lines the command line's has;
// sends, removals and returns go into the file among the reports; every end
// leaves a whole file, and a failed write is told.
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/simulation.h"
#include "platform/hid/hid_recording.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"
#include "tests/app/cli_runner.h"
#include "tests/support/scratch_mounts.h"
#include "tests/ui/exchange_fixture.h"

namespace exchange_test {
namespace {

using Lines = std::vector<std::string>;

const QString kRecord = QString::fromUtf16(u"录制到文件(&R)...");
const QString kStop = QString::fromUtf16(u"停止录制(&R)");
const QString kGone = QString::fromUtf16(u"[设备已断开]");
const QString kBack = QString::fromUtf16(u"[设备已重新连接]");

std::string FileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The file's lines, E: and "# <-----" lines without their time ("E: 2 01 02");
// other comments only when withComments.
Lines Untimed(const std::string& text, bool withComments) {
  Lines lines;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    for (const std::string prefix : {"E: ", "# <----- "}) {
      if (line.starts_with(prefix))
        line.erase(prefix.size(), line.find(' ', prefix.size()) + 1 - prefix.size());
    }
    if (line.starts_with("#") && !line.starts_with("# <----- ") && !withComments) continue;
    if (line.starts_with("# <----- ") && !withComments) continue;
    lines.push_back(line);
  }
  return lines;
}

// "R: 3 01 02 03".
std::string DescriptorLine(const std::vector<BYTE>& descriptor) {
  std::string line = "R: " + std::to_string(descriptor.size());
  for (BYTE b : descriptor)
    line += " " + std::string(1, "0123456789abcdef"[b >> 4]) + "0123456789abcdef"[b & 15];
  return line;
}

QString Hex(const std::vector<std::uint8_t>& bytes) {
  QString text;
  for (std::uint8_t b : bytes) text += QString::asprintf("%02x", b);
  return text;
}

void Send(CCorvelDlg& dlg, const QString& hex) {
  SetField(dlg, IDC_SEND_TEXT, hex);
  Click(dlg, IDC_SEND);
}

bool WaitForLine(CCorvelDlg& dlg, const QString& line) {
  return ProcessEventsUntil([&] { return ReceiveLines(dlg).contains(line); }, 5000);
}

class RecordingTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    QFile::remove(ProfileFile());  // the receive lines as they are at first
  }
  void TearDown() override {
    SetFileDialogHook({});
    ExchangeTest::TearDown();
  }
  // 录制到文件 as the user chooses it, the save dialog answered with path.
  void StartRecording(CCorvelDlg& dlg, const QString& path) {
    SetFileDialogHook([path](FileDialogCall& call) {
      call.chosenPath = CString(reinterpret_cast<const char16_t*>(path.utf16()));
      return IDOK;
    });
    Choose(dlg, kRecord);
  }
  // The entry as the menu shows it: its text, and whether it is offered.
  std::pair<QString, bool> Entry(CCorvelDlg& dlg) {
    QMenu* menu = RightClickReceive(dlg);
    const QAction* entry = menu ? menu->actions().value(4) : nullptr;
    const auto shown =
        entry ? std::pair{entry->text(), entry->isEnabled()} : std::pair{QString(), false};
    if (menu) menu->close();
    return shown;
  }
  QTemporaryDir m_dir;
};

// Two recordings to play: the shipped one (unnumbered) and a numbered one.
struct Played {
  const char* what;
  QString path;
  corvel::hid::RecordedDevice device;
};

std::vector<Played> Recordings(const QTemporaryDir& dir) {
  std::vector<Played> played;
  const QString shipped = QStringLiteral(CORVEL_SOURCE_DIR "/docs/examples/sine.hidrec");
  played.push_back({"the shipped sine recording", shipped,
                    corvel::hid::ReadRecording(FileText(shipped)).devices.at(0)});
  corvel::hid::RecordedDevice numbered;
  numbered.descriptor = corvel::hid::MakeVendorReportDescriptor(true, 7, 3, 3);
  numbered.numbered = true;
  numbered.name = "numbered board";
  numbered.phys = "usb-1/input0";
  numbered.identityKnown = true;
  numbered.bus = corvel::hid::kBusUsb;
  numbered.vendorId = 0x1234;
  numbered.productId = 0x5678;
  for (std::uint8_t i = 0; i < 200; ++i)
    numbered.reports.push_back({i * 10000ull, {7, i, static_cast<std::uint8_t>(255 - i), 0x5a}, 0});
  const QString path = dir.filePath("numbered.hid");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(corvel::hid::WriteRecording({numbered})));
  file.close();
  played.push_back(
      {"a numbered recording", path, corvel::hid::ReadRecording(FileText(path)).devices.at(0)});
  return played;
}

// Its devices as --simulate-file adds them, twenty times as fast.
Simulation Simulate(const QString& path) {
  const std::string file = path.toStdString();
  const char* argv[] = {"corvel", "--simulate-file", file.c_str(), "--simulate-speed", "20"};
  Simulation simulation;
  std::string error;
  EXPECT_TRUE(StartSimulation(ParseCommandLine(5, argv), &simulation, &error)) << error;
  return simulation;
}

void OpenRecorded(CCorvelDlg& dlg, const corvel::hid::RecordedDevice& device) {
  SetField(dlg, IDC_VENDOR_ID, QString::asprintf("%04x", device.vendorId));
  SetField(dlg, IDC_PRODUCT_ID, QString::asprintf("%04x", device.productId));
  SetField(dlg, IDC_VERSION, "0000");  // a recording has no version
  Click(dlg, IDC_OPEN_DEVICE);
}

TEST_F(RecordingTest, ARecordingPlaysIntoTheDialogInOrder) {
  for (const Played& p : Recordings(m_dir)) {
    SCOPED_TRACE(p.what);
    const Simulation simulation = Simulate(p.path);
    g_DeviceConnection.nRecvCount = 0;
    Run([&](CCorvelDlg& dlg) {
      OpenRecorded(dlg, p.device);
      ASSERT_TRUE(WaitForLines(dlg, static_cast<int>(p.device.reports.size())));
      ProcessEventsFor(50);  // nothing more comes
      QStringList expected;
      for (std::size_t k = 0; k < p.device.reports.size(); ++k)
        expected << QString("[%1] ----->").arg(k + 1) + Hex(p.device.reports[k].bytes);
      EXPECT_EQ(ReceiveLines(dlg), expected);
      Click(dlg, IDC_CLOSE_DEVICE);
    });
  }
}

TEST_F(RecordingTest, TheWindowsRecordingHasTheLinesOfTheCommandLines) {
  for (const Played& p : Recordings(m_dir)) {
    SCOPED_TRACE(p.what);
    const Simulation simulation = Simulate(p.path);
    const QString windowFile = m_dir.filePath("window.hid");
    const QString cliFile = m_dir.filePath("cli.hid");
    const int n = static_cast<int>(p.device.reports.size());
    Run([&](CCorvelDlg& dlg) {
      OpenRecorded(dlg, p.device);
      ASSERT_TRUE(WaitForLines(dlg, n));  // played once, before the recording
      StartRecording(dlg, windowFile);
      // A read handle opening plays the recording again from its start.
      const HANDLE again = CreateFileW(simulation.players.at(0)->Device().Path().c_str(),
                                       GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
      ASSERT_NE(again, INVALID_HANDLE_VALUE) << GetLastError();
      ASSERT_TRUE(WaitForLines(dlg, 2 * n));
      CloseHandle(again);
      Click(dlg, IDC_CLOSE_DEVICE);
    });
    const corvel::cli_testing::Outcome cli = corvel::cli_testing::RunCli(
        {"record", "--vid", QString::asprintf("%04x", p.device.vendorId).toStdString(), "--pid",
         QString::asprintf("%04x", p.device.productId).toStdString(), "--count", std::to_string(n),
         "--duration", "20000", "--output", cliFile.toStdString()});
    ASSERT_EQ(cli.rc, 0) << cli.err;

    const Lines window = Untimed(FileText(windowFile), false);
    const Lines commandLine = Untimed(FileText(cliFile), false);
    ASSERT_EQ(window.size(), commandLine.size());
    EXPECT_EQ(window, commandLine);
    // And the reports are the recording's, in order.
    const auto read = corvel::hid::ReadRecording(FileText(windowFile));
    ASSERT_EQ(read.devices.size(), 1u);
    ASSERT_EQ(read.devices[0].reports.size(), p.device.reports.size());
    for (std::size_t k = 0; k < p.device.reports.size(); ++k)
      ASSERT_EQ(read.devices[0].reports[k].bytes, p.device.reports[k].bytes) << k;
  }
}

// What a run leaves in the file: its lines after the first header, and the
// header itself, which every later D: section repeats apart from R:.
struct DeviceRow {
  const char* what;
  SimDeviceConfig config;
  // The bench: sends, removals, returns. device is the one plugged in.
  std::function<void(CCorvelDlg&, std::shared_ptr<SimDevice>& device)> act;
  int endButton;  // IDC_CLOSE_DEVICE, or IDC_EXIT: the dialog ends
  Lines lines;    // "HEADER": the first header's N:, P: and I: again
};

SimDeviceConfig Numbered() {
  SimDeviceConfig config = Device();
  config.numbered = true;
  config.inputReportLength = 4;
  config.outputReportLength = 4;
  return config;
}

SimDeviceConfig ShorterReports() {
  SimDeviceConfig config = Device();
  config.inputReportLength = 4;
  return config;
}

TEST_F(RecordingTest, SendsRemovalsAndReturnsGoIntoTheFileAmongTheReports) {
  const std::vector<BYTE> first = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
  const DeviceRow rows[] = {
      {"sends between reports, numbered",
       Numbered(),
       [](CCorvelDlg& dlg, std::shared_ptr<SimDevice>& d) {
         d->EmitInputReport({0x01, 0xa1, 0xa2, 0xa3});
         ASSERT_TRUE(WaitForLines(dlg, 1));
         Send(dlg, "01020304");
         d->EmitInputReport({0x01, 0xb1, 0xb2, 0xb3});
         ASSERT_TRUE(WaitForLine(dlg, "[2] ----->01b1b2b3"));
       },
       IDC_CLOSE_DEVICE,
       {"E: 4 01 a1 a2 a3", "# <----- 4 01 02 03 04", "E: 4 01 b1 b2 b3"}},
      // As hidraw carries them: no leading 00 either way. The dialog ends
      // with the recording running.
      {"sends of an unnumbered device, then 退出",
       Device(),
       [&](CCorvelDlg& dlg, std::shared_ptr<SimDevice>& d) {
         Send(dlg, "0011223344556677");
         d->EmitInputReport(first);
         ASSERT_TRUE(WaitForLines(dlg, 1));
       },
       IDC_EXIT,
       {"# <----- 7 11 22 33 44 55 66 77", "E: 8 11 12 13 14 15 16 17 18"}},
      {"removal and the same device's return",
       Device(),
       [&](CCorvelDlg& dlg, std::shared_ptr<SimDevice>& d) {
         d->EmitInputReport(first);
         ASSERT_TRUE(WaitForLines(dlg, 1));
         d->Remove();
         ASSERT_TRUE(WaitForLine(dlg, kGone));
         d = SimDevice::Add(Device());
         ASSERT_TRUE(WaitForLine(dlg, kBack));
         d->EmitInputReport({0x21, 0, 0, 0, 0, 0, 0, 0x28});
         ASSERT_TRUE(WaitForLines(dlg, 4));
       },
       IDC_CLOSE_DEVICE,
       {"E: 8 11 12 13 14 15 16 17 18", "# device removed", "# device reconnected",
        "E: 8 21 00 00 00 00 00 00 28"}},
      // Another descriptor gets a D: section of its own; the first one's
      // return goes back to its section.
      {"returns with another descriptor and with the first again",
       Device(),
       [&](CCorvelDlg& dlg, std::shared_ptr<SimDevice>& d) {
         d->Remove();
         ASSERT_TRUE(WaitForLine(dlg, kGone));
         d = SimDevice::Add(ShorterReports());
         ASSERT_TRUE(WaitForLine(dlg, kBack));
         d->EmitInputReport({0x31, 0x32, 0x33, 0x34});
         ASSERT_TRUE(WaitForLines(dlg, 3));
         d->Remove();
         ASSERT_TRUE(ProcessEventsUntil([&] { return ReceiveLines(dlg).count(kGone) == 2; }));
         d = SimDevice::Add(Device());
         ASSERT_TRUE(ProcessEventsUntil([&] { return ReceiveLines(dlg).count(kBack) == 2; }));
         d->EmitInputReport(first);
         ASSERT_TRUE(WaitForLines(dlg, 6));
       },
       IDC_CLOSE_DEVICE,
       {"# device removed", "# device reconnected", "D: 1",
        DescriptorLine(corvel::hid::MakeVendorReportDescriptor(false, 0, 4, 8)), "HEADER",
        "E: 4 31 32 33 34", "# device removed", "# device reconnected", "D: 0",
        "E: 8 11 12 13 14 15 16 17 18"}},
  };
  for (const DeviceRow& row : rows) {
    SCOPED_TRACE(row.what);
    auto device = SimDevice::Add(row.config);
    const std::vector<BYTE> descriptor = device->ReportDescriptor();
    const QString path = m_dir.filePath("bench.hid");
    Run([&](CCorvelDlg& dlg) {
      Click(dlg, IDC_OPEN_DEVICE);
      StartRecording(dlg, path);
      EXPECT_EQ(Entry(dlg), std::pair(kStop, true));
      row.act(dlg, device);
      Click(dlg, row.endButton);
      if (row.endButton == IDC_CLOSE_DEVICE) {
        EXPECT_EQ(Entry(dlg), std::pair(kRecord, false));
      }
    });
    const std::string text = FileText(path);
    const Lines lines = Untimed(text, true);
    ASSERT_GE(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], DescriptorLine(descriptor));
    Lines expected;
    for (const std::string& line : row.lines) {
      if (line != "HEADER") expected.push_back(line);
      if (line == "HEADER") expected.insert(expected.end(), lines.begin() + 1, lines.begin() + 4);
    }
    EXPECT_EQ(Lines(lines.begin() + 4, lines.end()), expected) << text;
    // Readers of the format take it whole.
    EXPECT_EQ(corvel::hid::ReadRecording(text).error, corvel::hid::RecordingError::kNone);
    corvel::hid::sim::RemoveAllSimDevices();
  }
}

TEST_F(RecordingTest, TheEntryIsOfferedWithADeviceAndStopsWhereItWasChosen) {
  auto device = SimDevice::Add(Device());
  const QString path = m_dir.filePath("menu.hid");
  Run([&](CCorvelDlg& dlg) {
    EXPECT_EQ(Entry(dlg), std::pair(kRecord, false));  // nothing to record
    Click(dlg, IDC_OPEN_DEVICE);
    EXPECT_EQ(Entry(dlg), std::pair(kRecord, true));
    StartRecording(dlg, path);
    // Under its name from the start, and written out within about a second:
    // what a crash would leave.
    EXPECT_TRUE(FileText(path).starts_with("R: "));
    device->EmitInputReport({1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(WaitForLines(dlg, 1));
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return FileText(path).find("\nE: ") != std::string::npos; }, 3000));
    // Removed, the device is awaited and the recording can still be stopped.
    device->Remove();
    ASSERT_TRUE(WaitForLine(dlg, kGone));
    EXPECT_EQ(Entry(dlg), std::pair(kStop, true));
    Choose(dlg, kStop);
    EXPECT_EQ(Entry(dlg), std::pair(kRecord, false));
    // What came after the stop is not in the file.
    device = SimDevice::Add(Device());
    ASSERT_TRUE(WaitForLine(dlg, kBack));
    EXPECT_EQ(Entry(dlg), std::pair(kRecord, true));
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  const Lines lines = Untimed(FileText(path), true);
  EXPECT_EQ(Lines(lines.begin() + 4, lines.end()),
            (Lines{"E: 8 01 02 03 04 05 06 07 08", "# device removed"}));
}

// A recording that cannot start says why and leaves nothing; one whose
// writes fail later ends with a line, the file keeping what it had.
TEST_F(RecordingTest, FailuresAreToldAndLeaveNothingHalfWritten) {
  auto device = SimDevice::Add(Device());
  const bool mounted =
      corvel::testing::MountScratch(m_dir.filePath("small").toStdString(), 16, false);
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    {
      MessageBoxRecorder boxes;
      StartRecording(dlg, m_dir.filePath("missing/x.hid"));
      ASSERT_EQ(boxes.Texts().size(), 1u);
      EXPECT_EQ(
          boxes.Texts()[0],
          CString(u"未能开始录制到“") +
              CString(reinterpret_cast<const char16_t*>(m_dir.filePath("missing/x.hid").utf16())) +
              u"”：文件夹不存在。");
      EXPECT_EQ(Entry(dlg), std::pair(kRecord, true));
    }
    if (mounted) {
      const QString path = m_dir.filePath("small/full.hid");
      StartRecording(dlg, path);
      ASSERT_EQ(Entry(dlg), std::pair(kStop, true));
      corvel::testing::FillUp(m_dir.filePath("small").toStdString());
      // More than the page the header began: the file must grow.
      for (int i = 1; i <= 200; ++i) {
        device->EmitInputReport({1, 2, 3, 4, 5, 6, 7, 8});
        if (i % 32 == 0) {
          ASSERT_TRUE(WaitForLines(dlg, i));
        }
      }
      const QString told = QString::fromUtf16(u"[录制失败: 磁盘空间不足，") + path +
                           QString::fromUtf16(u" 保留了此前写入的部分]");
      EXPECT_TRUE(WaitForLine(dlg, told));
      EXPECT_EQ(Entry(dlg), std::pair(kRecord, true));
      // What reached the file before the disk was full: a valid prefix.
      const auto read = corvel::hid::ReadRecording(FileText(path));
      EXPECT_EQ(read.error, corvel::hid::RecordingError::kNone);
      ASSERT_EQ(read.devices.size(), 1u);
      EXPECT_GT(read.devices[0].reports.size(), 0u);
      EXPECT_LT(read.devices[0].reports.size(), 200u);
    }
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  if (mounted) corvel::testing::Unmount(m_dir.filePath("small").toStdString());
  EXPECT_FALSE(QFile::exists(m_dir.filePath("missing")));
}

}  // namespace
}  // namespace exchange_test
