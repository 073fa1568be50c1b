// The receive area under long reports: what it shows, and how much it keeps.
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTextCursor>

#include "tests/ui/exchange_fixture.h"

namespace exchange_test {
namespace {

using Bytes = std::vector<BYTE>;

// Report n of a numbered device: ID 1, then n in every byte.
Bytes NthReport(DWORD length, int n) {
  Bytes report(length, static_cast<BYTE>(n));
  report[0] = 1;
  return report;
}

QString LineOf(const Bytes& report, int n) {
  const QByteArray bytes(reinterpret_cast<const char*>(report.data()),
                         static_cast<qsizetype>(report.size()));
  return QString("[%1] ----->%2").arg(n).arg(QString::fromLatin1(bytes.toHex()));
}

SimDeviceConfig NumberedDevice(DWORD length, std::size_t queue) {
  SimDeviceConfig config = Device();
  config.numbered = true;
  config.inputReportLength = length;
  config.inputQueueLimit = queue;
  return config;
}

// The receive area lays long lines out only as they show; it must still look
// as a plain QPlainTextEdit of the same make looks after the same text went
// in at its end and its scroll bar to the bottom: the same text, the same
// first line on the screen, the same pixels.
TEST_F(ExchangeTest, LongLinesShowAsAPlainEditScrolledToItsEndShowsThem) {
  struct Row {
    DWORD bytes;
    int perBatch;
    int batches;
  };
  const Row rows[] = {
      {8, 40, 3}, {64, 40, 3}, {512, 12, 3}, {4096, 5, 3}, {16384, 2, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    corvel::hid::sim::RemoveAllSimDevices();
    auto device = SimDevice::Add(NumberedDevice(row.bytes, 1000));
    g_DeviceConnection.nRecvCount = 0;  // each dialog numbers from 1
    Run([&](CCorvelDlg& dlg) {
      Click(dlg, IDC_OPEN_DEVICE);
      auto* area = Control<QPlainTextEdit>(dlg, IDC_RECEIVE);
      QPlainTextEdit plain;
      plain.setFont(area->font());
      plain.setPalette(area->palette());
      plain.setReadOnly(area->isReadOnly());
      plain.setLineWrapMode(area->lineWrapMode());
      plain.setWordWrapMode(area->wordWrapMode());
      plain.setFrameShape(area->frameShape());
      plain.setVerticalScrollBarPolicy(area->verticalScrollBarPolicy());
      plain.setHorizontalScrollBarPolicy(area->horizontalScrollBarPolicy());
      plain.resize(area->size());
      plain.show();
      int n = 0;
      for (int b = 0; b < row.batches; ++b) {
        QString text;
        for (int i = 0; i < row.perBatch; ++i) {
          const Bytes report = NthReport(row.bytes, ++n);
          device->EmitInputReport(report);
          text += LineOf(report, n) + '\n';
        }
        ASSERT_TRUE(WaitForLines(dlg, n));
        QTextCursor end(plain.document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        plain.verticalScrollBar()->setValue(plain.verticalScrollBar()->maximum());

        EXPECT_EQ(area->toPlainText(), plain.toPlainText());
        EXPECT_EQ(area->cursorForPosition(QPoint(0, 0)).position(),
                  plain.cursorForPosition(QPoint(0, 0)).position());
        EXPECT_TRUE(area->viewport()->grab().toImage() == plain.viewport()->grab().toImage());
      }
      Click(dlg, IDC_CLOSE_DEVICE);
    });
  }
}

// Beside its line limit the area keeps at most kMaxReceiveChars characters
// (a line break counting 2): as many of the newest whole lines as fit.
TEST_F(ExchangeTest, TheReceiveAreaKeepsTheNewestLinesThatFitItsCharacterLimit) {
  constexpr DWORD kBytes = 16384;
  constexpr int kBatch = 200;
  constexpr int kTotal = 1200;  // about 39 M characters
  auto device = SimDevice::Add(NumberedDevice(kBytes, kBatch));
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    for (int n = 1; n <= kTotal;) {
      for (int i = 0; i < kBatch; ++i, ++n) device->EmitInputReport(NthReport(kBytes, n));
      ASSERT_TRUE(ProcessEventsUntil(
          [&] { return g_DeviceConnection.nRecvCount == static_cast<unsigned>(n - 1); }, 60000));
    }
    // The newest lines whose text, each with its line break, fits.
    long long kept = 0;
    int first = kTotal + 1;
    while (first > 1) {
      const long long line = LineOf(NthReport(kBytes, first - 1), first - 1).size() + 2;
      if (kept + line > kMaxReceiveChars) break;
      kept += line;
      --first;
    }
    ASSERT_GT(first, 1);  // the limit was reached
    const QStringList lines = ReceiveLines(dlg);
    ASSERT_EQ(lines.size(), kTotal - first + 1);
    EXPECT_EQ(lines.front(), LineOf(NthReport(kBytes, first), first));
    EXPECT_EQ(lines.back(), LineOf(NthReport(kBytes, kTotal), kTotal));
    EXPECT_EQ(dlg.GetDlgItem(IDC_RECEIVE)->GetWindowTextLength(), kept);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

}  // namespace
}  // namespace exchange_test
