#include "platform/ui/internal/wrap_layout.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

namespace corvel::ui {
namespace {

bool IsHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Whether text[from, to] (to included, when there) holds hex digits alone:
// no break opportunity and no space lies inside, so a line from `from` has
// none to break at and Qt breaks it anywhere.
bool HexRun(const QString& text, int from, int to) {
  for (int i = from; i <= to && i < text.size(); ++i)
    if (!IsHexDigit(text[i])) return false;
  return true;
}

}  // namespace

QRectF WrapLayout::blockBoundingRect(const QTextBlock& block) const {
  if (block.isValid() && block.layout()->lineCount() == 0) LayOut(block);
  return QPlainTextDocumentLayout::blockBoundingRect(block);
}

// The base class's own steps, line by line; only how a line is found differs.
void WrapLayout::LayOut(const QTextBlock& block) const {
  QTextDocument* doc = document();
  const qreal margin = doc->documentMargin();
  QTextLayout* tl = block.layout();
  const QTextOption option = doc->defaultTextOption();
  const int viewWidth = m_edit ? m_edit->viewport()->width() : 0;
  if (option.wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere ||
      (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators) || viewWidth <= 0)
    return;  // the base class lays it out
  QTextOption anywhere = option;
  anywhere.setWrapMode(QTextOption::WrapAnywhere);
  const QString text = block.text();
  const qreal width = viewWidth - 2 * margin;
  qreal height = 0;
  tl->setTextOption(option);
  tl->beginLayout();
  for (QTextLine line = tl->createLine(); line.isValid(); line = tl->createLine()) {
    line.setLeadingIncluded(true);
    // Broken anywhere first: where its characters and the next are hex
    // digits alone, that is where Qt breaks it too (its word pass finds no
    // break and falls back to this). Otherwise Qt's own pass.
    tl->setTextOption(anywhere);
    line.setLineWidth(width);
    tl->setTextOption(option);
    // (A last line that fits is not laid out again: both passes take it all.)
    if (!HexRun(text, line.textStart(), line.textStart() + line.textLength()))
      line.setLineWidth(width);
    line.setPosition(QPointF(margin, height));
    height += line.height();
    if (line.leading() < 0) height += qCeil(line.leading());
  }
  tl->endLayout();

  const int before = doc->lineCount();
  const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? tl->lineCount() : 0);
  if (doc->lineCount() != before)
    emit const_cast<WrapLayout*>(this)->documentSizeChanged(documentSize());
}

}  // namespace corvel::ui
