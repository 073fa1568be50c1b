// The edit control's operations on its widget: a QPlainTextEdit for a
// multi-line edit, a QLineEdit for a single-line one. Text comes in with
// Windows line breaks ("\r\n"); Qt's document keeps one block per line.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

namespace corvel::ui {

// "\r\n", lone "\r" and lone "\n" all become "\n".
QString ToQtLineBreaks(const QString& text);
// The same, written over out, whose memory is used again.
void ToQtLineBreaks(QStringView text, QString& out);

void EditSetText(QPlainTextEdit* edit, const QString& text);
void EditReplaceSel(QPlainTextEdit* edit, const QString& text);
int EditLineCount(QPlainTextEdit* edit);
void EditLineScroll(QPlainTextEdit* edit, int lines);
// Positions count characters of the Windows text, so each line break is 2.
int EditTextLength(QPlainTextEdit* edit);
// The line holding position pos (the last line past the end); the position
// where line starts, -1 past the last line.
int EditLineFromChar(QPlainTextEdit* edit, int pos);
int EditLineIndex(QPlainTextEdit* edit, int line);
void EditSetSel(QPlainTextEdit* edit, int start, int end);
void EditGetSel(QPlainTextEdit* edit, int& start, int& end);
void EditAppend(QPlainTextEdit* edit, QStringView text);
void EditRemoveFirstLines(QPlainTextEdit* edit, int lines);

// The single-line edit's selection, with Windows' rules: start -1 removes
// the selection, end -1 (or past the text) means the end of the text.
void LineEditSetSel(QLineEdit* edit, int start, int end);
void LineEditGetSel(QLineEdit* edit, int& start, int& end);

}  // namespace corvel::ui
