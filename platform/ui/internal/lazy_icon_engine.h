// An icon whose sizes are image files decoded the first time each size is
// asked for: a dialog's start-up shows one or two of an icon's ten sizes,
// and reads no file for the others (their sizes are given).
#pragma once

#include <QIconEngine>
#include <QPixmap>
#include <QString>
#include <vector>

namespace corvel::ui {

struct LazyIconImage {
  QString path;
  QSize size;  // as the file holds it; an empty one is left out
};

class LazyIconEngine final : public QIconEngine {
 public:
  explicit LazyIconEngine(const std::vector<LazyIconImage>& images);

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
  QIconEngine* clone() const override;
  bool isNull() override { return m_entries.empty(); }

  // Sizes decoded so far; for tests.
  int DecodedCount() const;

 private:
  struct Entry {
    QSize size;
    QString path;
    QPixmap pixmap;  // null until first asked for
  };
  LazyIconEngine() = default;
  // The smallest size at least as large as asked, else the largest.
  Entry* Best(const QSize& size);

  std::vector<Entry> m_entries;  // by ascending width
};

}  // namespace corvel::ui
