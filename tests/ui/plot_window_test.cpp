// The plot window on the simulated device: opened from the system menu while
// the dialog runs modally, it draws the user's field from every report,
// pauses, exports, breaks at a removal and goes on after the re-plug.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>

#include "app/plot_loader.h"
#include "platform/ui/cwinapp.h"
#include "platform/ui/plot_series.h"
#include "tests/support/plot_linked.h"
#include "tests/ui/exchange_fixture.h"
#include "ui/user_field_profile.h"

namespace exchange_test {
namespace {

// Bytes 2-3 of the data, little-endian, in 0.01 steps: raw = 100 * k.
std::vector<BYTE> Report(int k) {
  std::vector<BYTE> r(8, 0);
  const int raw = 100 * k;
  r[2] = static_cast<BYTE>(raw & 0xFF);
  r[3] = static_cast<BYTE>(raw >> 8);
  return r;
}

QWidget* PlotTopLevel() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == QString::fromUtf16(u"数据曲线") && w->isVisible()) return w;
  }
  return nullptr;
}

// Records whether Qt holds the window's input back for a modal one.
class BlockWatch : public QObject {
 public:
  bool blocked = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::WindowBlocked) blocked = true;
    if (e->type() == QEvent::WindowUnblocked) blocked = false;
    return false;
  }
};

TEST_F(ExchangeTest, ThePlotDrawsTheUsersFieldPausesExportsAndBreaksAtARemoval) {
  ASSERT_TRUE(SaveUserFieldText(0x0483, 0x5750, u"# bench\r\n温度 = i16le @2 * 0.01 °C\r\n"));
  auto device = SimDevice::Add(Device());
  QTemporaryDir dir;
  QPointer<QWidget> plotWidget;
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    dlg.SendMessage(WM_SYSCOMMAND, IDM_PLOT_WINDOW, 0);
    CPlotWindow& plot = dlg.m_plotWindow;
    ASSERT_TRUE(plot.IsOpen());
    plotWidget = PlotTopLevel();
    ASSERT_NE(plotWidget, nullptr);
    BlockWatch watch;
    plotWidget->installEventFilter(&watch);
    ProcessEventsFor(50);
    EXPECT_FALSE(watch.blocked);  // it takes input while the dialog is modal
    EXPECT_FALSE(QApplication::activeModalWidget() == plotWidget);

    plot.SetPlotted(0, TRUE);
    for (int k = 0; k < 20; ++k) device->EmitInputReport(Report(k));
    ASSERT_TRUE(ProcessEventsUntil([&] { return plot.Series(0)->RawCount() == 20; }));
    std::vector<double> values;
    plot.Series(0)->ForEachRaw(0, 1e9, [&](double, double v) { values.push_back(v); });
    ASSERT_EQ(values.size(), 20u);
    for (int k = 0; k < 20; ++k) EXPECT_DOUBLE_EQ(values[k], k * 1.0);
    const long frames = plot.FramesDrawn();
    ASSERT_TRUE(ProcessEventsUntil([&] { return plot.FramesDrawn() > frames; }));
    EXPECT_NE(plot.ValueTextAt(plot.Series(0)->LastTime()).Find(u"温度 = 19 °C"), -1)
        << plot.ValueTextAt(plot.Series(0)->LastTime()).ToUtf8();

    // Paused: the trace holds still while reports keep coming in.
    plot.SetPaused(TRUE);
    plot.Redraw();
    double t0 = 0, t1 = 0, u0 = 0, u1 = 0;
    plot.GetShownRange(&t0, &t1);
    device->EmitInputReport(Report(20));
    ASSERT_TRUE(ProcessEventsUntil([&] { return plot.Series(0)->RawCount() == 21; }));
    ProcessEventsFor(100);
    plot.GetShownRange(&u0, &u1);
    EXPECT_EQ(u0, t0);
    EXPECT_EQ(u1, t1);
    plot.ZoomTo(t1 - 0.5, t1);
    plot.Redraw();
    plot.GetShownRange(&u0, &u1);
    EXPECT_DOUBLE_EQ(u0, t1 - 0.5);

    const CString png = CString::FromUtf8(dir.filePath("plot.png").toStdString());
    const CString csv = CString::FromUtf8(dir.filePath("plot.csv").toStdString());
    plot.ZoomTo(0, t1 + 10);
    plot.Redraw();
    ASSERT_TRUE(plot.SavePng(png));
    ASSERT_TRUE(plot.SaveCsv(csv));
    QFile pngFile(dir.filePath("plot.png"));
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pngFile.read(8).startsWith("\x89PNG"));
    QFile csvFile(dir.filePath("plot.csv"));
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csvFile.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 22);  // the head and every sample
    EXPECT_EQ(lines[0], QString::fromUtf16(u"time_s,\"温度 (°C)\""));
    EXPECT_TRUE(lines[21].endsWith(",20")) << lines[21].toStdString();
    EXPECT_FALSE(plot.SaveCsv(CString::FromUtf8(dir.filePath("no/such/folder.csv").toStdString())));
    plot.SetPaused(FALSE);

    // Removed and back: the trace breaks, then goes on.
    device->Remove();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Enabled(dlg, IDC_OPEN_DEVICE); }));
    device = SimDevice::Add(Device());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !Enabled(dlg, IDC_OPEN_DEVICE); }));
    device->EmitInputReport(Report(30));
    ASSERT_TRUE(ProcessEventsUntil([&] { return plot.Series(0)->RawCount() == 23; }));
    std::vector<corvel::ui::PlotSeries::Column> columns;
    const double end = plot.Series(0)->LastTime() + 0.001;
    plot.Series(0)->Columns(0, end, 1000, &columns);
    int gaps = 0, gapAt = -1, lastAt = -1;
    for (int c = 0; c < 1000; ++c) {
      if (columns[c].gap) gaps += 1, gapAt = c;
      if (columns[c].count != 0) lastAt = c;
    }
    EXPECT_EQ(gaps, 1);
    EXPECT_GT(lastAt, gapAt);
    EXPECT_EQ(columns[lastAt].max, 30);
  });
  EXPECT_TRUE(plotWidget.isNull());  // closed with the dialog
}

// A numbered device whose descriptor names X (16 bits, signed) and leaves
// two bytes unnamed, which the user names: both in the field view, both
// offered to the plot.
TEST_F(ExchangeTest, TheUsersFieldsStandBesideTheDescriptorsInTheFieldViewAndThePlot) {
  ASSERT_TRUE(SaveUserFieldText(0x0483, 0x5750, u"report 01\n温度 = i16le @2 * 0.01 °C\n"));
  SimDeviceConfig config = Device();
  config.numbered = true;
  config.inputReportLength = 5;
  config.reportDescriptor = {0x05, 0x01, 0x09, 0x00, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x30,
                             0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x01,
                             0x81, 0x02, 0x75, 0x08, 0x95, 0x02, 0x81, 0x01, 0xC0};
  auto device = SimDevice::Add(config);
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    dlg.SendMessage(WM_COMMAND, ID_RECEIVE_FIELDS);  // 按字段显示 on
    device->EmitInputReport({0x01, 0xF6, 0xFF, 0xC4, 0x09});
    ASSERT_TRUE(WaitForLines(dlg, 2));
    EXPECT_EQ(ReceiveLines(dlg)[1], QString::fromUtf16(u"    X=-10 温度=25°C"));
    dlg.SendMessage(WM_COMMAND, ID_RECEIVE_FIELDS);  // off again for the other tests

    dlg.SendMessage(WM_SYSCOMMAND, IDM_PLOT_WINDOW, 0);
    CPlotWindow& plot = dlg.m_plotWindow;
    plot.SetPlotted(0, TRUE);  // 01: X
    plot.SetPlotted(1, TRUE);  // 温度
    device->EmitInputReport({0x01, 0x05, 0x00, 0x10, 0x27});
    ASSERT_TRUE(ProcessEventsUntil([&] { return plot.Series(1)->RawCount() == 1; }));
    ASSERT_EQ(plot.Series(0)->RawCount(), 1u);
    double at = 0, v = 0;
    ASSERT_TRUE(plot.Series(0)->Nearest(0, &at, &v));
    EXPECT_EQ(v, 5);
    ASSERT_TRUE(plot.Series(1)->Nearest(0, &at, &v));
    EXPECT_DOUBLE_EQ(v, 100);
    EXPECT_NE(plot.ValueTextAt(at).Find(u"01: X = 5"), -1) << plot.ValueTextAt(at).ToUtf8();
  });
}

// No plot module beside this binary: opening the plot says so, opens
// nothing, and the dialog goes on receiving.
TEST_F(ExchangeTest, APlotModuleThatCannotBeLoadedGetsAMessageAndChangesNothing) {
  corvel::ui::SetPlotWindowFactory(&LoadPlotWindow);
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    const std::size_t before = m_boxes.Texts().size();
    dlg.SendMessage(WM_SYSCOMMAND, IDM_PLOT_WINDOW, 0);
    EXPECT_FALSE(dlg.m_plotWindow.IsOpen());
    EXPECT_EQ(PlotTopLevel(), nullptr);
    const std::vector<CString> texts = m_boxes.Texts();
    ASSERT_EQ(texts.size(), before + 1);
    EXPECT_NE(texts.back().Find(u"无法打开数据曲线窗口：数据曲线模块 corvel-plot.so 无法加载。"),
              -1)
        << texts.back().ToUtf8();
    EXPECT_NE(texts.back().Find(u"not found at "), -1) << texts.back().ToUtf8();
    device->EmitInputReport(Report(1));
    EXPECT_TRUE(WaitForLines(dlg, 1));
  });
  corvel::ui::SetPlotWindowFactory(&corvel::ui::testing::LinkedPlotWindow);
}

}  // namespace
}  // namespace exchange_test
