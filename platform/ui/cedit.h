// CEdit: an edit control. Single-line edits are QLineEdits, multi-line ones
// (ES_MULTILINE) QPlainTextEdits, which keep thousands of lines cheaply.
//
// Line breaks: text going in may use "\r\n", "\n" or "\r"; text coming out
// of a multi-line edit uses "\r\n", as Windows' edit control does.
//
// Every member works on the widget directly, not through a message: no
// window procedure in this program handles an edit message of its own.
#pragma once

#include "platform/ui/cwnd.h"

class CEdit : public CWnd {
 public:
  // Replaces the selection (or inserts at the caret) with lpszNewText and
  // leaves the caret behind it. bCanUndo is accepted; nothing is undoable.
  void ReplaceSel(const WCHAR* lpszNewText, BOOL bCanUndo = FALSE);
  // Number of lines: line breaks + 1. Difference from Windows: lines that
  // wrap on screen count once.
  int GetLineCount() const;
  // Scrolls by nLines lines (negative: up), clamped to the text; nChars is
  // ignored (the edits used here do not scroll horizontally). Lines count
  // as GetLineCount counts them, so LineScroll(GetLineCount()) always
  // reaches the end; a scroll into a wrapped line lands on its start.
  void LineScroll(int nLines, int nChars = 0);
  // The line holding character nIndex (the last line past the end); the
  // index of line nLine's first character, -1 past the last line. Lines
  // count as GetLineCount does; indexes count each line break as 2. Both
  // take time logarithmic in the number of lines.
  int LineFromChar(int nIndex) const;
  int LineIndex(int nLine) const;
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void GetSel(int& nStartChar, int& nEndChar) const;
  // The selection to the clipboard, as WM_COPY; nothing when none is selected.
  void Copy();
  // The selection cut to the clipboard (WM_CUT), and the clipboard's text
  // in place of the selection (WM_PASTE); neither in a read-only edit.
  void Cut();
  void Paste();

  // Extensions for a log-like multi-line edit (no Windows counterpart):
  // Appends at the end of the text, whatever the user has selected; the
  // user's selection stays, a caret at the very end moves behind the new
  // text. One document edit however many lines lpszText holds.
  void AppendText(const WCHAR* lpszText);
  void AppendText(const CString& text);
  // Removes the first nLines lines (all when there are fewer), in one edit.
  void RemoveFirstLines(int nLines);
  // Shows the text in a fixed-pitch font of the same size (with the CJK
  // glyphs the texts need), so that columns of a printout line up.
  void SetFixedPitchFont();
};
