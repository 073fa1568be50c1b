// The multi-line edits' layout wraps every line exactly where Qt's own
// plain-text layout wraps it: the same lines, from the same characters, and
// the same pixels, for runs of hex digits and for the texts around them.
#include "platform/ui/internal/wrap_layout.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <vector>

namespace corvel::ui {
namespace {

// Each line's first character, block by block.
std::vector<int> LineStarts(QPlainTextEdit& edit) {
  std::vector<int> starts;
  for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
    // Laid out as a paint would lay it out (blocks off the screen are not).
    edit.document()->documentLayout()->blockBoundingRect(b);
    for (int i = 0; i < b.layout()->lineCount(); ++i)
      starts.push_back(b.position() + b.layout()->lineAt(i).textStart());
  }
  return starts;
}

TEST(WrapLayout, WrapsAsQtsPlainTextLayout) {
  const QString hex = QString("0123456789abcdef").repeated(256);  // 4,096 digits
  struct Row {
    const char* name;
    QString text;
  };
  const Row rows[] = {
      {"a report", "[1] ----->" + hex},
      {"with its time", "[12] 10:15:02.137 ----->" + hex},
      {"a short one", "[3] ----->0a0b0c"},
      {"hex then a mark", "[4] ----->" + hex.left(333) + " [报告长于 64 字节，其后的字节未读出]"},
      {"upper-case digits", "[5] ----->" + hex.toUpper()},
      {"breaks inside", hex.left(150) + " " + hex.left(90) + "-" + hex.left(200)},
      {"printable bytes", "[6] ----->" + QString("ab.cd efgh..").repeated(40)},
      {"a run alone", hex},
      {"trailing spaces", hex.left(100) + "          "},
      {"several lines", "[7] ----->" + hex.left(500) + "\n[8] ----->" + hex.left(90)},
  };
  for (const int width : {170, 413}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.name << ", " << width << " px");
      // Fresh edits for each text: Qt's own picture of a text can depend on
      // what the edit showed before it.
      QPlainTextEdit qt, ours;
      auto* doc = new QTextDocument(&ours);
      doc->setDocumentLayout(new WrapLayout(doc, &ours));
      ours.setDocument(doc);
      for (QPlainTextEdit* e : {&qt, &ours}) {
        e->setReadOnly(true);  // no caret, whose blink would tell them apart
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->resize(width, 160);
        e->show();
        // Ended by a line break, as the receive area's lines are: a text
        // of one block is laid out by the base class whatever the layout.
        e->setPlainText(row.text + '\n');
        e->verticalScrollBar()->setValue(e->verticalScrollBar()->maximum());
      }
      EXPECT_EQ(LineStarts(ours), LineStarts(qt));
      EXPECT_EQ(ours.verticalScrollBar()->maximum(), qt.verticalScrollBar()->maximum());
      EXPECT_TRUE(ours.viewport()->grab().toImage() == qt.viewport()->grab().toImage());
    }
  }
}

// A sanitizer's allocator is one malloc's figures do not see.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMallocFigures = false;
#else
constexpr bool kMallocFigures = true;
#endif

std::size_t BytesAllocated() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The newest line keeps the glyphs its layout shaped for the paint that
// follows; one that no paint drew gives them up when a newer line comes, so
// that lines laid out while the area is scrolled away or not painted hold
// nothing.
TEST(WrapLayout, OnlyTheNewestLineHoldsItsGlyphs) {
  QPlainTextEdit edit;
  auto* doc = new QTextDocument(&edit);
  auto* layout = new WrapLayout(doc, &edit);
  doc->setDocumentLayout(layout);
  edit.setDocument(doc);
  edit.setReadOnly(true);
  edit.resize(413, 160);
  edit.show();
  const QString hex = QString("0123456789abcdef").repeated(8192);  // 131,072 digits
  auto append = [&](const QString& line) {
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    end.insertText(line + '\n');
    layout->blockBoundingRect(doc->lastBlock().previous());
  };
  append("[1] ----->" + hex);
  EXPECT_EQ(layout->BlocksHoldingGlyphs(), 1);
  // Never painted: the next line frees its glyphs, megabytes of them.
  const std::size_t holding = BytesAllocated();
  append("[2] ----->0a0b");
  EXPECT_EQ(layout->BlocksHoldingGlyphs(), 1);
  if (kMallocFigures) {
    EXPECT_GT(static_cast<double>(holding) - static_cast<double>(BytesAllocated()), 2e6);
  }
}

}  // namespace
}  // namespace corvel::ui
