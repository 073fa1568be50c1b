/*
 * Chooses, decodes and scales an icon's images on demand. The constructor sorts the entries once,
 * and after that only their cached pixmaps change. Sizes and pixmaps go through the same choice of
 * entry, so a decoded image is scaled to exactly what actualSize reports, and painting centres
 * that result in its rectangle.
 */
#include "platform/ui/internal/lazy_icon_engine.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace corvel::ui {

LazyIconEngine::LazyIconEngine(const std::vector<LazyIconImage>& images) {
  for (const LazyIconImage& image : images) {
    if (!image.size.isEmpty()) m_entries.push_back({image.size, image.path, {}});
  }
  std::sort(m_entries.begin(), m_entries.end(),
            [](const Entry& a, const Entry& b) { return a.size.width() < b.size.width(); });
}

LazyIconEngine::Entry* LazyIconEngine::Best(const QSize& size) {
  if (m_entries.empty()) return nullptr;
  for (Entry& e : m_entries) {
    // The first fit is the narrowest one only because the entries are sorted. With 16, 32 and 48
    // pixel squares, asking for 20 gives 32, and asking for 64 falls through to 48.
    if (e.size.width() >= size.width() && e.size.height() >= size.height()) return &e;
  }
  return &m_entries.back();
}

// Works from the given sizes alone, so it decodes nothing. A 48x48 entry asked for at 64x64 stays
// 48x48; a 32x32 one asked for at 20x20 becomes 20x20.
QSize LazyIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
  const Entry* e = Best(size);
  if (e == nullptr) return {};
  // As QIcon promises: never larger than asked, the aspect kept.
  return e->size.width() <= size.width() && e->size.height() <= size.height()
             ? e->size
             : e->size.scaled(size, Qt::KeepAspectRatio);
}

QPixmap LazyIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
  Entry* e = Best(size);
  if (e == nullptr) return {};
  // A file that cannot be loaded leaves the pixmap null, so the next request tries it again.
  if (e->pixmap.isNull()) e->pixmap = QPixmap(e->path);
  // Scaling and the mode's effect replace this copy only; the entry keeps the image as decoded for
  // later requests.
  QPixmap pm = e->pixmap;
  const QSize actual = actualSize(size, mode, state);
  if (!pm.isNull() && pm.size() != actual)
    pm = pm.scaled(actual, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (mode != QIcon::Normal && !pm.isNull()) {
    QStyleOption option;
    option.palette = QApplication::palette();
    pm = QApplication::style()->generatedIconPixmap(mode, pm, &option);
  }
  return pm;
}

void LazyIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                           QIcon::State state) {
  const QPixmap pm = pixmap(rect.size(), mode, state);
  const QSize s = pm.size();
  painter->drawPixmap(rect.x() + (rect.width() - s.width()) / 2,
                      rect.y() + (rect.height() - s.height()) / 2, pm);
}

QList<QSize> LazyIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
  QList<QSize> sizes;
  for (const Entry& e : m_entries) sizes.push_back(e.size);
  return sizes;
}

QIconEngine* LazyIconEngine::clone() const {
  auto* copy = new LazyIconEngine;
  // QPixmap shares its data, so the clone starts with the images decoded so far; later decoding is
  // separate for each.
  copy->m_entries = m_entries;
  return copy;
}

int LazyIconEngine::DecodedCount() const {
  return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                        [](const Entry& e) { return !e.pixmap.isNull(); }));
}

}  // namespace corvel::ui
