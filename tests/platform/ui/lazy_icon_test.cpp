// The program's icon decodes each size only when that size is asked for, and
// hands out the size asked for, never a larger one.
#include <gtest/gtest.h>

#include <QIcon>
#include <memory>

#include "platform/ui/internal/lazy_icon_engine.h"
#include "platform/ui/resource.h"
#include "res/resource.h"

namespace corvel::ui {
namespace {

std::vector<LazyIconImage> IconImages() {
  std::vector<LazyIconImage> images;
  const IconGroupResource* group = FindIconGroup(IDR_MAINFRAME);
  if (group == nullptr) return images;
  for (std::size_t i = 0; i < group->nImages; ++i)
    images.push_back({group->images[i].path, QSize(group->images[i].size, group->images[i].size)});
  return images;
}

TEST(LazyIcon, DecodesOnlyTheSizesAskedFor) {
  std::vector<LazyIconImage> images = IconImages();
  ASSERT_EQ(images.size(), 10u);
  images.push_back({QStringLiteral(":/no/size.png"), QSize()});  // left out, not fatal
  LazyIconEngine engine(images);
  EXPECT_EQ(engine.availableSizes(QIcon::Normal, QIcon::Off).size(), 10);
  EXPECT_EQ(engine.DecodedCount(), 0);

  struct Row {
    int asked;
    int given;
    int decoded;  // sizes decoded once this row is done
  } rows[] = {
      {32, 32, 1},
      {32, 32, 1},  // the same size again: no second decode
      {20, 20, 2},
      {30, 30, 2},    // between sizes: the next larger (32, decoded already), scaled down
      {512, 256, 3},  // beyond the largest: the largest, never scaled up
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.asked);
    const QPixmap pm = engine.pixmap(QSize(r.asked, r.asked), QIcon::Normal, QIcon::Off);
    EXPECT_EQ(pm.size(), QSize(r.given, r.given));
    EXPECT_EQ(engine.DecodedCount(), r.decoded);
  }
}

TEST(LazyIcon, AnIconWithoutSizesIsNullAndTheShippedOneDrawsEverySize) {
  QIcon icon(new LazyIconEngine({{QStringLiteral(":/no/size.png"), QSize()}}));
  EXPECT_TRUE(icon.isNull());
  QIcon shipped(new LazyIconEngine(IconImages()));
  EXPECT_FALSE(shipped.isNull());
  for (const LazyIconImage& image : IconImages()) {
    SCOPED_TRACE(image.size.width());
    const QPixmap pm = shipped.pixmap(image.size);
    EXPECT_EQ(pm.size(), image.size);
    EXPECT_EQ(pm.toImage(), QImage(image.path).convertToFormat(pm.toImage().format()));
  }
  EXPECT_FALSE(shipped.pixmap(QSize(16, 16), QIcon::Disabled).isNull());
}

}  // namespace
}  // namespace corvel::ui
