#include "platform/ui/internal/edit_ops.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace corvel::ui {
namespace {

// Windows position (line breaks count 2) <-> document position (count 1).
int ToDocPosition(QTextDocument* doc, int winPos) {
  int pos = 0;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    int len = b.length() - 1;  // without the block separator
    if (winPos <= len) return pos + winPos;
    winPos -= len + 2;
    pos += len + 1;
    if (winPos < 0) return pos - 1;  // inside a "\r\n": before it
  }
  return std::max(0, doc->characterCount() - 1);
}

int ToWinPosition(QTextDocument* doc, int docPos) {
  QTextBlock b = doc->findBlock(docPos);
  return docPos + (b.isValid() ? b.blockNumber() : 0);
}

}  // namespace

void ToQtLineBreaks(QStringView text, QString& out) {
  // The runs between breaks copied whole: a receive tick's text is
  // megabytes of long lines.
  out.resize(text.size());
  const QChar* in = text.data();
  QChar* o = out.data();
  qsizetype from = 0;
  for (qsizetype r = text.indexOf(u'\r'); r >= 0; r = text.indexOf(u'\r', from)) {
    o = std::copy(in + from, in + r, o);
    *o++ = u'\n';
    from = r + 1 < text.size() && in[r + 1] == u'\n' ? r + 2 : r + 1;
  }
  o = std::copy(in + from, in + text.size(), o);
  out.truncate(o - out.constData());
}

QString ToQtLineBreaks(const QString& text) {
  if (!text.contains(u'\r')) return text;
  QString out;
  ToQtLineBreaks(text, out);
  return out;
}

void EditSetText(QPlainTextEdit* edit, const QString& text) {
  edit->setPlainText(ToQtLineBreaks(text));
}

void EditReplaceSel(QPlainTextEdit* edit, const QString& text) {
  QTextCursor c = edit->textCursor();
  c.insertText(ToQtLineBreaks(text));
  edit->setTextCursor(c);
}

int EditLineCount(QPlainTextEdit* edit) { return edit->document()->blockCount(); }

void EditLineScroll(QPlainTextEdit* edit, int lines) {
  if (lines == 0) return;
  // Lines count as EditLineCount counts them, a wrapped one once: so
  // scrolling by the line count reaches the end, as on Windows, however
  // long the lines are.
  QScrollBar* sb = edit->verticalScrollBar();
  QTextDocument* doc = edit->document();
  const long long target =
      static_cast<long long>(doc->findBlockByLineNumber(sb->value()).blockNumber()) + lines;
  int value = sb->maximum();
  if (target <= 0) {
    value = sb->minimum();
  } else if (target < doc->blockCount()) {
    value = std::min(doc->findBlockByNumber(static_cast<int>(target)).firstLineNumber(), value);
  }
  // With its viewport's updates off the edit moves its top line without
  // measuring the blocks it passes (to scroll their pixels it would lay out
  // every one, whole: the cost of a long line); the viewport is painted
  // anew instead, laying out only what shows.
  QWidget* viewport = edit->viewport();
  const bool updates = viewport->updatesEnabled();
  viewport->setUpdatesEnabled(false);
  sb->setValue(value);
  viewport->setUpdatesEnabled(updates);
  viewport->update();
}

int EditTextLength(QPlainTextEdit* edit) {
  const QTextDocument* doc = edit->document();
  return doc->characterCount() - 1 + (doc->blockCount() - 1);  // "\n" -> "\r\n"
}

int EditLineFromChar(QPlainTextEdit* edit, int pos) {
  // The last line starting at or before pos: blocks are found by number in
  // log time, so the search needs no walk over the lines.
  int low = 0, high = edit->document()->blockCount() - 1;
  while (low < high) {
    const int mid = low + (high - low + 1) / 2;
    if (EditLineIndex(edit, mid) <= pos) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

int EditLineIndex(QPlainTextEdit* edit, int line) {
  const QTextBlock b = edit->document()->findBlockByNumber(line);
  return b.isValid() ? b.position() + line : -1;
}

void EditSetSel(QPlainTextEdit* edit, int start, int end) {
  QTextDocument* doc = edit->document();
  QTextCursor c(doc);
  if (start < 0) {  // Windows: -1 removes the selection
    c = edit->textCursor();
    c.clearSelection();
  } else {
    int last = doc->characterCount() - 1;
    int a = std::min(ToDocPosition(doc, start), last);
    int b = end < 0 ? last : std::min(ToDocPosition(doc, end), last);
    c.setPosition(a);
    c.setPosition(b, QTextCursor::KeepAnchor);
  }
  edit->setTextCursor(c);
}

void EditGetSel(QPlainTextEdit* edit, int& start, int& end) {
  QTextCursor c = edit->textCursor();
  start = ToWinPosition(edit->document(), c.selectionStart());
  end = ToWinPosition(edit->document(), c.selectionEnd());
}

void EditAppend(QPlainTextEdit* edit, QStringView text) {
  // The UI thread's alone; its memory stays from tick to tick, so that a
  // tick's megabytes need no fresh pages.
  static QString converted;
  ToQtLineBreaks(text, converted);
  // A cursor of our own: the user's selection is left alone, and a caret at
  // the very end moves behind the new text (Qt moves cursors at the
  // insertion point along).
  // Moved in an edit block, the cursor does not measure its place on the
  // screen, which would lay out a block that may never be shown.
  QTextDocument* doc = edit->document();
  QTextCursor c(doc);
  c.beginEditBlock();
  c.setPosition(doc->characterCount() - 1);
  c.insertText(converted);
  c.endEditBlock();
}

void EditRemoveFirstLines(QPlainTextEdit* edit, int lines) {
  if (lines <= 0) return;
  QTextDocument* doc = edit->document();
  QTextCursor c(doc);
  c.beginEditBlock();  // as in EditAppend
  c.setPosition(lines >= doc->blockCount() ? doc->characterCount() - 1
                                           : doc->findBlockByNumber(lines).position(),
                QTextCursor::KeepAnchor);
  c.removeSelectedText();
  c.endEditBlock();
}

void LineEditSetSel(QLineEdit* edit, int start, int end) {
  if (start < 0) {
    edit->deselect();
    return;
  }
  if (end < 0 || end > edit->text().size()) end = static_cast<int>(edit->text().size());
  edit->setSelection(start, end - start);
}

void LineEditGetSel(QLineEdit* edit, int& start, int& end) {
  start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  end = edit->hasSelectedText() ? start + static_cast<int>(edit->selectedText().size()) : start;
}

}  // namespace corvel::ui
