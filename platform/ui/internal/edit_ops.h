// The multi-line edit's operations on a QPlainTextEdit. Text comes in with
// Windows line breaks ("\r\n"); Qt's document keeps one block per line.
#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace corvel::ui {

// "\r\n", lone "\r" and lone "\n" all become "\n".
QString ToQtLineBreaks(const QString& text);

void EditSetText(QPlainTextEdit* edit, const QString& text);
void EditReplaceSel(QPlainTextEdit* edit, const QString& text);
int EditLineCount(QPlainTextEdit* edit);
void EditLineScroll(QPlainTextEdit* edit, int lines);
// Positions count characters of the Windows text, so each line break is 2.
void EditSetSel(QPlainTextEdit* edit, int start, int end);
void EditGetSel(QPlainTextEdit* edit, int& start, int& end);
void EditAppend(QPlainTextEdit* edit, const QString& text);
void EditRemoveFirstLines(QPlainTextEdit* edit, int lines);
void EditScrollToEnd(QPlainTextEdit* edit);

}  // namespace corvel::ui
