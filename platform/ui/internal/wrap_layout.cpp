#include "platform/ui/internal/wrap_layout.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace corvel::ui {

// Rides on a block whose layout kept its glyphs, so that it goes when the
// block goes.
class HeldGlyphs final : public QTextBlockUserData {
 public:
  HeldGlyphs(const WrapLayout* owner, const QTextBlock& block)
      : m_owner(const_cast<WrapLayout*>(owner)), m_block(block) {
    m_owner->m_held.push_back(this);
  }
  ~HeldGlyphs() override {
    if (!m_owner) return;
    auto& held = m_owner->m_held;
    held.erase(std::remove(held.begin(), held.end(), this), held.end());
  }

  QPointer<WrapLayout> m_owner;
  QTextBlock m_block;
  bool m_painted = false;  // a paint that draws it has begun: it frees them
};

namespace {

// A layout that caches nothing frees its glyphs after it draws; drawn with
// a clip above its first line it draws nothing and frees them.
void FreeGlyphs(QTextLayout* layout) {
  QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&pixel);
  layout->draw(&painter, QPointF(), {}, QRectF(0, layout->position().y() - 1000, 1, 1));
}

// The last line with text: the document ends with a line break, so that is
// the block before the empty last one.
bool IsNewestLine(const QTextBlock& block) {
  if (block.length() <= 1) return false;
  const QTextBlock next = block.next();
  return !next.isValid() || (!next.next().isValid() && next.length() == 1);
}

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

WrapLayout::WrapLayout(QTextDocument* document, QPlainTextEdit* edit)
    : QPlainTextDocumentLayout(document), m_edit(edit) {
  if (edit) edit->viewport()->installEventFilter(this);
}

WrapLayout::~WrapLayout() {
  for (HeldGlyphs* held : m_held) held->m_owner = nullptr;
}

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
  // Kept only where a paint follows at once; a layout that caches nothing
  // still draws from what it holds, then frees it.
  const bool hold = IsNewestLine(block) && m_edit && m_edit->isVisible();
  tl->setCacheEnabled(hold);
  tl->endLayout();
  tl->setCacheEnabled(false);
  if (hold) Hold(block);

  const int before = doc->lineCount();
  const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? tl->lineCount() : 0);
  if (doc->lineCount() != before)
    emit const_cast<WrapLayout*>(this)->documentSizeChanged(documentSize());
}

// One block at most holds glyphs: an older one that no paint drew (the
// window hidden, the area scrolled away) gives them up here.
void WrapLayout::Hold(const QTextBlock& block) const {
  for (HeldGlyphs* held : std::vector<HeldGlyphs*>(m_held)) {
    if (held->m_block == block) continue;
    if (!held->m_painted) FreeGlyphs(held->m_block.layout());
    QTextBlock(held->m_block).setUserData(nullptr);  // deletes it
  }
  QTextBlockUserData* data = block.userData();
  if (auto* held = dynamic_cast<HeldGlyphs*>(data)) {
    held->m_painted = false;
  } else if (!data) {
    const_cast<QTextBlock&>(block).setUserData(new HeldGlyphs(this, block));
  } else {
    FreeGlyphs(block.layout());  // the block's data is someone else's
  }
}

// A paint of the whole viewport at the document's end draws the newest line.
bool WrapLayout::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && m_edit && watched == m_edit->viewport()) {
    const QScrollBar* sb = m_edit->verticalScrollBar();
    if (static_cast<QPaintEvent*>(event)->rect().contains(m_edit->viewport()->rect()) &&
        sb->value() == sb->maximum())
      for (HeldGlyphs* held : m_held) held->m_painted = true;
  }
  return QPlainTextDocumentLayout::eventFilter(watched, event);
}

}  // namespace corvel::ui
