// The multi-line edits' document layout: Qt's plain-text layout, wrapping at
// a word boundary or else anywhere, with lines found in time that grows with
// their length. Qt's own finds each line of a run with no break opportunity
// (a long report's hex digits) by measuring the whole rest of the run first,
// so a block of n characters costs n squared; this one lays such lines out
// as Qt ends up laying them out, without that measure. Same lines, same
// positions, same pixels.
//
// The newest line keeps the glyphs its layout shaped until it is painted:
// Qt drops them when a layout ends and shapes the whole line again to paint
// a few rows of it, which for a long report costs as much as the layout.
#pragma once

#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <vector>

class QPlainTextEdit;

namespace corvel::ui {

class HeldGlyphs;

class WrapLayout final : public QPlainTextDocumentLayout {
 public:
  // The edit shows document; its viewport's width is the lines' width, as
  // the edit tells the base class.
  WrapLayout(QTextDocument* document, QPlainTextEdit* edit);
  ~WrapLayout() override;
  // Lays the block out first when it has no lines, as the base class does.
  QRectF blockBoundingRect(const QTextBlock& block) const override;
  // Blocks whose glyphs are kept for a paint: the newest line at most.
  int BlocksHoldingGlyphs() const { return static_cast<int>(m_held.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class HeldGlyphs;
  void LayOut(const QTextBlock& block) const;
  void Hold(const QTextBlock& block) const;

  QPointer<QPlainTextEdit> m_edit;
  mutable std::vector<HeldGlyphs*> m_held;  // owned by their blocks
};

}  // namespace corvel::ui
