// The multi-line edits' document layout: Qt's plain-text layout, wrapping at
// a word boundary or else anywhere, with lines found in time that grows with
// their length. Qt's own finds each line of a run with no break opportunity
// (a long report's hex digits) by measuring the whole rest of the run first,
// so a block of n characters costs n squared; this one lays such lines out
// as Qt ends up laying them out, without that measure. Same lines, same
// positions, same pixels.
#pragma once

#include <QPlainTextDocumentLayout>
#include <QPointer>

class QPlainTextEdit;

namespace corvel::ui {

class WrapLayout final : public QPlainTextDocumentLayout {
 public:
  // The edit shows document; its viewport's width is the lines' width, as
  // the edit tells the base class.
  WrapLayout(QTextDocument* document, QPlainTextEdit* edit)
      : QPlainTextDocumentLayout(document), m_edit(edit) {}
  // Lays the block out first when it has no lines, as the base class does.
  QRectF blockBoundingRect(const QTextBlock& block) const override;

 private:
  void LayOut(const QTextBlock& block) const;

  QPointer<QPlainTextEdit> m_edit;
};

}  // namespace corvel::ui
