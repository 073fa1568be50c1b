// The receive area's context menu: how it is reached, saving exactly what is
// shown (and a failed save changing nothing), the timestamp choice with its
// format and order, and both choices remembered in the user's settings.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "tests/support/scratch_mounts.h"
#include "tests/ui/exchange_fixture.h"

namespace exchange_test {
namespace {

// Drives the receive area's menu with the file dialog replaced by a hook, so a test decides which
// path the user picks. Files are saved into a temporary folder of the test's own, and the choices
// the dialog remembers are read back from its settings file once the dialog has ended.
class ReceiveMenuTest : public ExchangeTest {
 protected:
  // The dialog takes its timestamp and field choices from the settings file when it starts.
  // Without the removal, a choice stored by one test would change the lines another test expects.
  void SetUp() override {
    ExchangeTest::SetUp();
    QFile::remove(ProfileFile());
  }
  // A hook may hold references to a test's local variables, which are gone by now, so it must not
  // stay set for the next test.
  void TearDown() override {
    SetFileDialogHook({});
    ExchangeTest::TearDown();
  }
  // Opens the device and shows n reports from it.
  void ShowReports(CCorvelDlg& dlg, SimDevice& device,
                   const std::vector<std::vector<BYTE>>& reports) {
    // Counts on one new line for each report, on top of what the area holds already. With the
    // field view on a report brings two lines, so that test has its own helper.
    const int before = static_cast<int>(ReceiveLines(dlg).size());
    for (const auto& r : reports) device.EmitInputReport(r);
    ASSERT_TRUE(WaitForLines(dlg, before + static_cast<int>(reports.size())));
  }
  QTemporaryDir m_dir;
};

TEST_F(ReceiveMenuTest, RightClickMenuKeyAndShiftF10OpenTheSameMenuOtherFieldsKeepTheirOwn) {
  Run([&](CCorvelDlg& dlg) {
    QMenu* menu = RightClickReceive(dlg);
    ASSERT_NE(menu, nullptr);
    // The checks below use positions in this list: 0 copies, 4 records, 5 to 7 are the three
    // choices that can be ticked. A separator reads as "-" and takes up a position too, so a new
    // entry shifts the indexes behind it.
    const QStringList entries{QString::fromUtf16(u"复制(&C)"),
                              QString::fromUtf16(u"全选(&A)"),
                              "-",
                              QString::fromUtf16(u"保存接收区(&S)..."),
                              QString::fromUtf16(u"录制到文件(&R)..."),
                              QString::fromUtf16(u"显示时间戳(&T)"),
                              QString::fromUtf16(u"按字段显示(&F)"),
                              QString::fromUtf16(u"显示发送数据(&O)"),
                              "-",
                              QString::fromUtf16(u"清空接收区")};
    EXPECT_EQ(Texts(menu), entries);
    EXPECT_FALSE(menu->actions()[5]->isChecked());  // off by default
    EXPECT_FALSE(menu->actions()[6]->isChecked());
    EXPECT_FALSE(menu->actions()[7]->isChecked());
    EXPECT_FALSE(menu->actions()[0]->isEnabled());  // nothing selected to copy
    EXPECT_FALSE(menu->actions()[4]->isEnabled());  // no device to record
    // Closed before the keys are tried, so that a menu found afterwards is the one the key opened.
    menu->close();
    for (auto [key, mods] :
         {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
      SCOPED_TRACE(key);
      ReceiveArea(dlg)->setFocus();
      QTest::keyClick(ReceiveArea(dlg), key, mods);
      ASSERT_NE(ShownPopupMenu(), nullptr);
      EXPECT_EQ(Texts(ShownPopupMenu()), entries);
      ShownPopupMenu()->close();
    }
    // An identifier field keeps the edit's standard menu.
    QLineEdit* field = Control<QLineEdit>(dlg, IDC_VENDOR_ID);
    // The event is built by hand and sent straight to the field, with the same point given in the
    // field's own and in screen coordinates.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3),
                            field->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(field, &click);
    ASSERT_NE(ShownPopupMenu(), nullptr);
    EXPECT_NE(Texts(ShownPopupMenu()), entries);
    ShownPopupMenu()->close();
  });
}

TEST_F(ReceiveMenuTest, SaveWritesTheLinesExactlyAsShownAndRemembersTheFolder) {
  auto device = SimDevice::Add(Device());
  std::vector<FileDialogCall> calls;
  QString chosen = m_dir.filePath("receive.txt");
  SetFileDialogHook([&](FileDialogCall& call) {
    // The copy is taken before the answer is filled in, so it keeps the name and folder that the
    // dialog proposed.
    calls.push_back(call);
    // Both sides are 16-bit code units; the cast changes just the pointer's type. The path is read
    // from the variable at each call, so assigning to it later changes the next answer.
    call.chosenPath = CString(reinterpret_cast<const char16_t*>(chosen.utf16()));
    return IDOK;
  });
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    ShowReports(dlg, *device, {{0x11, 0x22}});  // read behind report ID 0
    // Affects lines still to come: the first report stays in the area as hex digits, and the saved
    // file has to show both forms.
    Control<QCheckBox>(dlg, IDC_HEX_RECEIVE)->setChecked(false);
    // Plain mode: bytes outside 0x20-0x7E show as '.', and are saved so.
    ShowReports(dlg, *device, {{0x41, 0xE9, 0x0A, 0x7E, 0xFF}});
    Choose(dlg, QString::fromUtf16(u"保存接收区(&S)..."));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(QRegularExpression("^hid-\\d{8}-\\d{6}\\.txt$")
                    .match(QString::fromUtf16(calls[0].proposedName.GetString()))
                    .hasMatch());
    EXPECT_TRUE(calls[0].initialDir.IsEmpty());  // nothing remembered yet
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_EQ(saved, ReceiveArea(dlg)->toPlainText().toUtf8());
    // The second line traced: report ID 00 gives '.', 41 gives 'A', E9 and 0A give '.', 7E gives
    // '~' and FF gives '.'. As 0A turns into a dot, a report cannot break its own line.
    EXPECT_EQ(saved, QByteArray("[1] ----->001122\n[2] ----->.A..~.\n"));
    EXPECT_EQ(ReceiveLines(dlg).size(), 2);  // the area keeps its lines

    // Clearing also restarts the numbering, which is why the next saved line begins with [1]
    // again.
    Click(dlg, IDC_CLEAR_RECEIVE);
    chosen = m_dir.filePath("again.txt");
    ShowReports(dlg, *device, {{0x41, 0x42}});
    Choose(dlg, QString::fromUtf16(u"保存接收区(&S)..."));
    ASSERT_EQ(calls.size(), 2u);
    // The folder of the first save is where the second dialog starts, within the same run.
    EXPECT_EQ(QString::fromUtf16(calls[1].initialDir.GetString()), m_dir.path());
    QFile again(chosen);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("[1] ----->.AB\n"));
    Click(dlg, IDC_CLOSE_DEVICE);

    // Chinese text in the area (the line telling lost reports) is saved as
    // UTF-8: three reports more than the receive queue holds.
    Click(dlg, IDC_CLEAR_RECEIVE);
    const BYTE one[] = {0x00, 0x31};
    // The reports go straight into the queue with the device closed, and nothing is shown until
    // all are in. Three more than fit must therefore be lost.
    const std::size_t n = g_DeviceConnection.RecvQueue.capacity() + 3;
    for (std::size_t i = 0; i < n; ++i) g_DeviceConnection.RecvQueue.Push(one, sizeof one);
    dlg.ShowReceivedReport();
    chosen = m_dir.filePath("lost.txt");
    Choose(dlg, QString::fromUtf16(u"保存接收区(&S)..."));
    QFile lost(chosen);
    ASSERT_TRUE(lost.open(QIODevice::ReadOnly));
    const QByteArray bytes = lost.readAll();
    EXPECT_TRUE(
        bytes.startsWith(QString::fromUtf16(u"[丢失 3 个输入报告]\n[1] ----->.1\n").toUtf8()));
    EXPECT_EQ(bytes, ReceiveArea(dlg)->toPlainText().toUtf8());
    // One line for each report the queue could hold, and one more for the line that tells the
    // loss.
    EXPECT_EQ(bytes.count('\n'),
              static_cast<qsizetype>(g_DeviceConnection.RecvQueue.capacity() + 1));
  });
  // The one box of the whole run is the one for opening the device, so none of the three saves
  // raised a message.
  EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{u"设备打开成功"});
  // Remembered across runs.
  QSettings profile(ProfileFile(), QSettings::IniFormat);
  EXPECT_EQ(profile.value("Receive/SaveFolder").toString(), m_dir.path());
}

// Every file under dir, relative to it (links as links), sorted.
QStringList FilesUnder(const QString& dir) {
  QStringList names;
  // The iterator does not enter linked folders by default, so a link is listed once and what it
  // points to is not walked.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.toStdString()))
    names << QString::fromStdString(e.path().lexically_relative(dir.toStdString()));
  // Directory order is unspecified, so callers sort their expected names as well before comparing.
  names.sort();
  return names;
}

// Answers the save dialog with path.
void ChooseSavePath(const QString& path) {
  // The path is captured by value because the hook is called after this function has returned.
  SetFileDialogHook([path](FileDialogCall& call) {
    call.chosenPath = CString(reinterpret_cast<const char16_t*>(path.utf16()));
    return IDOK;
  });
}

TEST_F(ReceiveMenuTest, ASaveThatFailsSaysWhyInWordsAndChangesNothing) {
  auto device = SimDevice::Add(Device());
  ASSERT_TRUE(QDir().mkdir(m_dir.filePath("a-folder")));
  // The target is relative to the link's own folder, so the link names itself and can never be
  // resolved.
  std::filesystem::create_symlink("loop", m_dir.filePath("loop").toStdString());
  // A full and a read-only file system of the test's own, where allowed.
  const bool mounted =
      corvel::testing::MountScratch(m_dir.filePath("full").toStdString(), 64, false) &&
      corvel::testing::MountScratch(m_dir.filePath("ro").toStdString(), 64, true);
  if (mounted) corvel::testing::FillUp(m_dir.filePath("full").toStdString());
  // The reason is looked for inside the message, not compared with the whole of it. Rows that need
  // a mount are passed over where mounting is not permitted. The long name is 252 letters and
  // ".txt", 256 bytes together.
  const struct Row {
    const char* what;
    QString path;
    const char16_t* reason;
    bool needsMount;
  } rows[] = {
      {"a folder that does not exist", m_dir.filePath("missing/receive.txt"), u"文件夹不存在",
       false},
      {"a name that is a folder", m_dir.filePath("a-folder"), u"这个名称是一个文件夹", false},
      // One byte over what the file system takes.
      {"a 256-byte name", m_dir.filePath(QString(252, 'n') + ".txt"), u"文件名或路径太长", false},
      {"a link to itself", m_dir.filePath("loop"), u"符号链接层数过多或成环", false},
      {"a full file system", m_dir.filePath("full/receive.txt"), u"磁盘空间不足", true},
      {"a read-only file system", m_dir.filePath("ro/receive.txt"), u"该位置是只读的", true},
  };
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    ShowReports(dlg, *device, {{0x01}, {0x02}});
    const QString shown = ReceiveArea(dlg)->toPlainText();
    for (const Row& r : rows) {
      SCOPED_TRACE(r.what);
      if (r.needsMount && !mounted) continue;  // no private mount here
      // A recorder for each row, so the count of one box belongs to this save alone.
      MessageBoxRecorder boxes;
      ChooseSavePath(r.path);
      Choose(dlg, QString::fromUtf16(u"保存接收区(&S)..."));
      ASSERT_EQ(boxes.Texts().size(), 1u);
      const QString text = QString::fromUtf16(boxes.Texts()[0].GetString());
      EXPECT_TRUE(text.startsWith(QString::fromUtf16(u"接收区未能保存到“") + r.path));
      EXPECT_TRUE(text.contains(QString::fromUtf16(r.reason))) << text.toStdString();
      EXPECT_EQ(ReceiveArea(dlg)->toPlainText(), shown);
    }
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  // Nothing left behind: no scratch file, the folder still a folder.
  QStringList expected{"a-folder", "loop"};
  // The mount points are folders in the listing, and the filler is the file that used up the
  // space. A receive.txt in either would mean that a failed save left something behind.
  if (mounted)
    expected << "full"
             << "full/filler"
             << "ro";
  expected.sort();
  // Has to come before the unmounting, since the filler can be seen only while its file system is
  // mounted.
  EXPECT_EQ(FilesUnder(m_dir.path()), expected);
  if (mounted) {
    corvel::testing::Unmount(m_dir.filePath("full").toStdString());
    corvel::testing::Unmount(m_dir.filePath("ro").toStdString());
  }
  // A folder is remembered after a save that worked, not merely after one was chosen.
  EXPECT_FALSE(QSettings(ProfileFile(), QSettings::IniFormat).contains("Receive/SaveFolder"));
}

// A legal name saves however long it is, a link stays a link to the file
// now saved, and a folder that cannot be remembered is told.
TEST_F(ReceiveMenuTest, LongNamesAndLinksSaveInPlace) {
  auto device = SimDevice::Add(Device());
  const QString sub = m_dir.filePath("sub");
  ASSERT_TRUE(QDir().mkdir(sub));
  // Holds other text beforehand, so the check that reads it back shows that the save replaced the
  // contents behind the link.
  QFile old(sub + "/target.txt");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old\n");
  old.close();
  std::filesystem::create_symlink((sub + "/target.txt").toStdString(),
                                  m_dir.filePath("link.txt").toStdString());
  // A relative target counts from the folder of the link, not from the working directory, so the
  // new file must appear in sub.
  std::filesystem::create_symlink("sub/new.txt", m_dir.filePath("dangling.txt").toStdString());
  // 250 letters and ".txt" make 254 bytes, one below the usual limit of 255. A save that first
  // wrote to this name with a longer ending added would fail here.
  const QString ascii254 = QString(250, 'a') + ".txt";
  // The limit counts bytes, not characters: 85 characters of three bytes each fill the 255
  // exactly.
  const QString chinese255 = QString(85, QChar(0x65E5));  // 255 bytes of UTF-8
  const struct Row {
    const char* what;
    QString chosen;
    QString written;  // where the bytes must be
  } rows[] = {
      {"a 254-character name", m_dir.filePath(ascii254), m_dir.filePath(ascii254)},
      {"a 255-byte name of three-byte characters", m_dir.filePath(chinese255),
       m_dir.filePath(chinese255)},
      {"a link into another folder", m_dir.filePath("link.txt"), sub + "/target.txt"},
      {"a relative link to a file not there yet", m_dir.filePath("dangling.txt"), sub + "/new.txt"},
  };
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    ShowReports(dlg, *device, {{0x01}, {0x02}});
    const QByteArray shown = ReceiveArea(dlg)->toPlainText().toUtf8();
    for (const Row& r : rows) {
      SCOPED_TRACE(r.what);
      MessageBoxRecorder boxes;
      ChooseSavePath(r.chosen);
      Choose(dlg, QString::fromUtf16(u"保存接收区(&S)..."));
      EXPECT_TRUE(boxes.Texts().empty());
      QFile saved(r.written);
      ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
      EXPECT_EQ(saved.readAll(), shown);
    }
    // The settings folder read-only: saved, and the folder not remembered is told.
    const QString config = QFileInfo(ProfileFile()).path();
    // The mount covers the settings folder, so storing the folder choice fails while the chosen
    // file, which lies elsewhere, can still be written. Where mounting is not permitted this part
    // is left out.
    if (corvel::testing::MountScratch(config.toStdString(), 64, true)) {
      MessageBoxRecorder boxes;
      ChooseSavePath(m_dir.filePath("settings-ro.txt"));
      Choose(dlg, QString::fromUtf16(u"保存接收区(&S)..."));
      EXPECT_TRUE(QFile::exists(m_dir.filePath("settings-ro.txt")));
      ASSERT_EQ(boxes.Texts().size(), 1u);
      EXPECT_TRUE(QString::fromUtf16(boxes.Texts()[0].GetString())
                      .contains(QString::fromUtf16(u"下次不会记住这个文件夹")));
      // The settings folder must be writable again for whatever stores a choice after this.
      corvel::testing::Unmount(config.toStdString());
    }
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  // Replacing the link itself by a new file would pass the checks on contents when read through
  // the link, but would leave an ordinary file here.
  EXPECT_TRUE(QFileInfo(m_dir.filePath("link.txt")).isSymLink());
  EXPECT_TRUE(QFileInfo(m_dir.filePath("dangling.txt")).isSymLink());
  QStringList expected{ascii254, chinese255,    "dangling.txt",  "link.txt",
                       "sub",    "sub/new.txt", "sub/target.txt"};
  if (QFile::exists(m_dir.filePath("settings-ro.txt"))) expected << "settings-ro.txt";
  expected.sort();
  // The full listing also shows that no temporary file stayed behind in either folder.
  EXPECT_EQ(FilesUnder(m_dir.path()), expected);
}

TEST_F(ReceiveMenuTest, TimestampsCarryTheReceiveTimeInOrderAndTheChoiceIsRemembered) {
  auto device = SimDevice::Add(Device());
  // Captures the number, then hours, minutes, seconds and milliseconds, in the order the checks
  // below take them.
  const QRegularExpression stamped(R"(^\[(\d+)\] (\d\d):(\d\d):(\d\d)\.(\d\d\d) ----->0001$)");
  QTime before, after;
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    ShowReports(dlg, *device, {{0x01}});
    Choose(dlg, QString::fromUtf16(u"显示时间戳(&T)"));
    before = QTime::currentTime();
    for (int i = 0; i < 3; ++i) {
      ShowReports(dlg, *device, {{0x01}});
      // Spreads the stamps over some milliseconds, so that stamps in the wrong order could be told
      // apart.
      QTest::qWait(15);
    }
    after = QTime::currentTime();
    QMenu* menu = RightClickReceive(dlg);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions()[5]->isChecked());
    menu->close();
    Click(dlg, IDC_CLOSE_DEVICE);

    const QStringList lines = ReceiveLines(dlg);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "[1] ----->0001");  // shown before the choice: unchanged
    // Leaves one millisecond of slack before the first stamp. After that each stamp becomes the
    // lower bound for the next, so equal times pass and a step back fails.
    QTime previous = before.addMSecs(-1);
    for (int i = 1; i < 4; ++i) {
      SCOPED_TRACE(lines[i].toStdString());
      const auto m = stamped.match(lines[i]);
      ASSERT_TRUE(m.hasMatch());
      EXPECT_EQ(m.captured(1).toInt(), i + 1);
      const QTime t(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                    m.captured(5).toInt());
      EXPECT_GE(t, previous);
      EXPECT_LE(t, after);
      previous = t;
    }
  });
  EXPECT_EQ(QSettings(ProfileFile(), QSettings::IniFormat).value("Receive/ShowTimestamps").toInt(),
            1);

  // The next run starts with timestamps on; turned off, lines are as before.
  g_DeviceConnection.nRecvCount = 0;
  // The connection object is global, and its count outlasts the first dialog. Set back to 0, it
  // makes the two reports of this run number 1 and 2.
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    ShowReports(dlg, *device, {{0x01}});
    EXPECT_TRUE(stamped.match(ReceiveLines(dlg).back()).hasMatch());
    Choose(dlg, QString::fromUtf16(u"显示时间戳(&T)"));
    ShowReports(dlg, *device, {{0x01}});
    EXPECT_EQ(ReceiveLines(dlg).back(), "[2] ----->0001");
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(QSettings(ProfileFile(), QSettings::IniFormat).value("Receive/ShowTimestamps").toInt(),
            0);
}

// The mouse of the HID specification's own example: three buttons, five
// bits of padding, X and Y relative from -127 to 127.
const std::vector<BYTE> kMouseDescriptor = {
    0x05, 0x01, 0x09, 0x02, 0xa1, 0x01, 0x09, 0x01, 0xa1, 0x00, 0x05, 0x09, 0x19,
    0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
    0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
    0x81, 0x25, 0x7f, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xc0, 0xc0};

TEST_F(ReceiveMenuTest, FieldViewFollowsEachNewLineWithItsFieldsAndIsRemembered) {
  SimDeviceConfig config = Device();
  config.reportDescriptor = kMouseDescriptor;
  config.inputReportLength = 3;
  auto device = SimDevice::Add(config);
  // The report 05 fd 0c traced: 05 is binary 101, so buttons 1 and 3 are down and 2 is up; fd as a
  // signed byte is -3, and 0c is 12.
  const QString fields = "    Button1=1 Button2=0 Button3=1 X=-3 Y=12";
  // Takes the total number of lines the area should then hold, not the number added.
  auto showOne = [&](CCorvelDlg& dlg, int lines) {
    device->EmitInputReport({0x05, 0xfd, 0x0c});
    ASSERT_TRUE(WaitForLines(dlg, lines));
  };
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    showOne(dlg, 1);
    Choose(dlg, QString::fromUtf16(u"按字段显示(&F)"));
    // From 1 to 3: the report's own line and the line of its fields below it.
    showOne(dlg, 3);
    QMenu* menu = RightClickReceive(dlg);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions()[6]->isChecked());
    menu->close();
    // Short of its layout, a report shows the fields it holds whole.
    device->EmitInputReport({0x01});
    // Two more lines again. The single byte covers the three buttons, while X and Y lie beyond its
    // end and are left out rather than shown as zero.
    ASSERT_TRUE(WaitForLines(dlg, 5));
    Click(dlg, IDC_CLOSE_DEVICE);
    EXPECT_EQ(ReceiveLines(dlg),
              (QStringList{"[1] ----->0005fd0c", "[2] ----->0005fd0c", fields, "[3] ----->0001",
                           "    Button1=1 Button2=0 Button3=0"}));
  });
  EXPECT_EQ(QSettings(ProfileFile(), QSettings::IniFormat).value("Receive/ShowFields").toInt(), 1);

  // The next run starts with the view on; turned off, lines are as before.
  g_DeviceConnection.nRecvCount = 0;
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    // The new dialog starts with an empty area, so one report with its fields makes 2 lines; with
    // the view off the next report adds just one.
    showOne(dlg, 2);
    EXPECT_EQ(ReceiveLines(dlg).back(), fields);
    Choose(dlg, QString::fromUtf16(u"按字段显示(&F)"));
    showOne(dlg, 3);
    EXPECT_EQ(ReceiveLines(dlg).back(), "[2] ----->0005fd0c");
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(QSettings(ProfileFile(), QSettings::IniFormat).value("Receive/ShowFields").toInt(), 0);
}

TEST_F(ReceiveMenuTest, SelectAllCopyAndClear) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    ShowReports(dlg, *device, {{0x0a}, {0x0b}});
    // Comes before the copy because the copy entry is disabled while nothing is selected.
    Choose(dlg, QString::fromUtf16(u"全选(&A)"));
    Choose(dlg, QString::fromUtf16(u"复制(&C)"));
    EXPECT_EQ(QApplication::clipboard()->text(), ReceiveArea(dlg)->toPlainText());
    Choose(dlg, QString::fromUtf16(u"清空接收区"));
    EXPECT_TRUE(ReceiveArea(dlg)->toPlainText().isEmpty());
    ShowReports(dlg, *device, {{0x0c}});
    EXPECT_EQ(ReceiveLines(dlg),
              QStringList{"[1] ----->000c"});  // numbering restarts, as the button
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

}  // namespace
}  // namespace exchange_test
