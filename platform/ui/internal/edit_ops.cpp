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

QString ToQtLineBreaks(const QString& text) {
  if (!text.contains(u'\r')) return text;
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(u'\r', u'\n');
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
  QScrollBar* sb = edit->verticalScrollBar();
  sb->setValue(std::clamp(sb->value() + lines, sb->minimum(), sb->maximum()));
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

void EditAppend(QPlainTextEdit* edit, const QString& text) {
  // A cursor of our own: the user's selection is left alone, and a caret at
  // the very end moves behind the new text (Qt moves cursors at the
  // insertion point along).
  QTextCursor c(edit->document());
  c.movePosition(QTextCursor::End);
  c.insertText(ToQtLineBreaks(text));
}

void EditRemoveFirstLines(QPlainTextEdit* edit, int lines) {
  if (lines <= 0) return;
  QTextDocument* doc = edit->document();
  QTextCursor c(doc);
  if (lines >= doc->blockCount()) {
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  } else {
    c.setPosition(doc->findBlockByNumber(lines).position(), QTextCursor::KeepAnchor);
  }
  c.removeSelectedText();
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
