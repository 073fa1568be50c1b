// The display yardstick: a receive area at its plainest, inside the
// benchmark, never in the product. The shipped search, reader and receive
// queue feed a bare QPlainTextEdit of the receive area's font and size
// through a free-running 10 ms QTimer: each tick drains the queue, makes
// the same line texts, appends them in one insertion, scrolls to the end
// and repaints at once. The same 100,000-line limit (Qt's own block limit).
#pragma once

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <optional>

#include "bench/painted_lines.h"
#include "codec/hex_codec.h"
#include "device/device_connection.h"
#include "tests/device/device_road.h"
#include "ui/corvel_dlg.h"

namespace bench {

class DisplayYardstick final : private ReportArrivalListener {
 public:
  // model: the receive area whose font, size and wrapping it copies.
  DisplayYardstick(RunStats& stats, const QPlainTextEdit& model)
      : m_lines(stats), m_watch([this] { m_lines.Painted(); }) {
    m_edit.setFont(model.font());
    m_edit.resize(model.size());
    m_edit.setLineWrapMode(model.lineWrapMode());
    m_edit.setReadOnly(true);
    m_edit.setMaximumBlockCount(kMaxReceiveLines + 1);  // the empty line behind the last break
    m_edit.viewport()->installEventFilter(&m_watch);
    m_edit.show();
    m_timer.setInterval(USER_TIMER_MINIMUM);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
  }
  ~DisplayYardstick() { Close(); }

  // The device the dialog's defaults name, opened by the shipped search.
  bool Open() {
    corvel::device_testing::FixedIdentityHost host(0x0483, 0x5750, 0x0200);
    if (!FindAndOpenDevice(host)) return false;
    m_reader.emplace(static_cast<ReportArrivalListener&>(*this));
    m_timer.start();
    return true;
  }
  void Close() {
    m_timer.stop();
    if (!m_reader) return;
    m_reader.reset();
    corvel::device_testing::CloseDeviceHandles();
  }
  void Clear() {
    m_edit.clear();
    m_number = 0;
    m_lines.Restart();
  }
  PaintedLines& Lines() { return m_lines; }

 private:
  void OnReportQueued() override {}  // the timer runs freely
  void OnDeviceRemoved() override {}

  void Tick() {
    m_lines.TickStarts();
    g_DeviceConnection.RecvQueue.Drain(m_batch);
    if (!m_batch.reports.empty()) {
      m_text.clear();
      for (const ReceivedReport& r : m_batch.reports) {
        m_text += QString::asprintf("[%llu] ----->", ++m_number);
        m_text += QString::fromUtf16(RenderReceivedBytes(r.bytes, r.dwCount, TRUE).GetString());
        m_text += u'\n';
      }
      QTextCursor c(m_edit.document());
      c.movePosition(QTextCursor::End);
      c.insertText(m_text);
      m_edit.verticalScrollBar()->setValue(m_edit.verticalScrollBar()->maximum());
      m_edit.viewport()->repaint();
    }
    m_lines.TickEnds(m_batch);
  }

  PaintedLines m_lines;
  PaintWatch m_watch;
  QPlainTextEdit m_edit;
  QTimer m_timer;
  ReceivedBatch m_batch;
  QString m_text;
  unsigned long long m_number = 0;
  std::optional<corvel::device_testing::ReaderThread> m_reader;
};

}  // namespace bench
