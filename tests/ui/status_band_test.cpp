// The status band: off at first and blank then; on, one line of the open
// connection's figures against a known stream, the last send's outcome
// shortened with the full text as tooltip, blank once closed, a save's note.
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/ui/exchange_fixture.h"

namespace exchange_test {
namespace {

QString Band(CCorvelDlg& dlg) { return Control<QLabel>(dlg, IDC_STATUS_BAND)->text(); }
QString BandTip(CCorvelDlg& dlg) { return Control<QLabel>(dlg, IDC_STATUS_BAND)->toolTip(); }

// The band is one line high: a text wider than the band must end in an
// ellipsis, not wrap onto a second line that the band then cuts in half.
bool DrawsBelowItsFirstLine(QLabel* band) {
  const QImage image = band->grab().toImage();
  const int secondLine = band->fontMetrics().lineSpacing();
  EXPECT_GT(image.height(), secondLine + 1) << "the band cannot show a second line at all";
  const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
  for (int y = secondLine; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) return true;
  return false;
}

TEST_F(ExchangeTest, StatusBandShowsTheConnectionsFigures) {
  SimDeviceConfig config = Device();
  config.serialNumber = "SN-7";
  auto device = SimDevice::Add(config);
  QTemporaryDir dir;
  const QString log = dir.filePath("log.txt");
  SetFileDialogHook([&](FileDialogCall& call) {
    call.chosenPath = CString(reinterpret_cast<const char16_t*>(log.utf16()));
    return IDOK;
  });
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    device->EmitInputReport({0x00, 0x01});
    ASSERT_TRUE(WaitForLines(dlg, 1));
    ProcessEventsFor(150);
    EXPECT_EQ(Band(dlg), "");  // off at first
    dlg.SendMessage(WM_SYSCOMMAND, IDM_STATUS_BAND, 0);
    for (int i = 0; i < 24; ++i) device->EmitInputReport({0x00, static_cast<BYTE>(i)});
    ASSERT_TRUE(WaitForLines(dlg, 25));
    SetField(dlg, IDC_SEND_TEXT, "0011");
    Click(dlg, IDC_SEND);
    SetField(dlg, IDC_SEND_TEXT, "00");  // too short for the device: refused
    Click(dlg, IDC_SEND);
    const QString path = QString::fromUtf16(device->Path().c_str());
    const QRegularExpression line("^" + QRegularExpression::escape(path) +
                                  " SN:SN-7 收 25 \\(\\d+/s\\) 发 2 丢 0 · 最近发送: "
                                  "设备不接受这个报告$");
    ASSERT_TRUE(ProcessEventsUntil([&] { return line.match(Band(dlg)).hasMatch(); }))
        << Band(dlg).toStdString();
    EXPECT_TRUE(BandTip(dlg).endsWith(
        QString::fromUtf16(u"最近发送: 设备不接受这个报告（长度或报告 ID 与设备的输出报告不符）")));

    dlg.SendMessage(WM_COMMAND, ID_RECEIVE_SAVE, 0);
    EXPECT_TRUE(Band(dlg).endsWith(QString::fromUtf16(u" · 已保存 26 行到 ") + log))
        << Band(dlg).toStdString();
    QLabel* band = Control<QLabel>(dlg, IDC_STATUS_BAND);
    ASSERT_GT(band->fontMetrics().horizontalAdvance(Band(dlg)), band->width());
    EXPECT_FALSE(DrawsBelowItsFirstLine(band));
    Click(dlg, IDC_CLOSE_DEVICE);
    EXPECT_EQ(Band(dlg), QString::fromUtf16(u"已保存 26 行到 ") + log);
    Click(dlg, IDC_OPEN_DEVICE);  // figures afresh for each connection
    EXPECT_TRUE(Band(dlg).contains(QString::fromUtf16(u" 收 0 (0/s) 发 0 丢 0")))
        << Band(dlg).toStdString();
    Click(dlg, IDC_CLOSE_DEVICE);
    EXPECT_EQ(Band(dlg), "");  // blank while closed
  });
  SetFileDialogHook({});
  // Remembered: on at the next start, and then off again.
  Run([&](CCorvelDlg& dlg) {
    EXPECT_TRUE(dlg.m_bShowStatusBand);
    dlg.SendMessage(WM_SYSCOMMAND, IDM_STATUS_BAND, 0);
  });
  Run([&](CCorvelDlg& dlg) { EXPECT_FALSE(dlg.m_bShowStatusBand); });
}

}  // namespace
}  // namespace exchange_test
