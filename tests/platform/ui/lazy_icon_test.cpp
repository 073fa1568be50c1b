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

std::vector<QString> IconPaths() {
  std::vector<QString> paths;
  const IconGroupResource* group = FindIconGroup(IDR_MAINFRAME);
  if (group == nullptr) return paths;
  for (std::size_t i = 0; i < group->nImages; ++i) paths.push_back(group->imagePaths[i]);
  return paths;
}

TEST(LazyIcon, DecodesOnlyTheSizesAskedFor) {
  std::vector<QString> paths = IconPaths();
  ASSERT_EQ(paths.size(), 10u);
  paths.push_back(QStringLiteral(":/no/such/icon.png"));  // left out, not fatal
  LazyIconEngine engine(paths);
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

TEST(LazyIcon, AnIconWithoutReadableSizesIsNull) {
  QIcon icon(new LazyIconEngine({QStringLiteral(":/no/such/icon.png")}));
  EXPECT_TRUE(icon.isNull());
  QIcon shipped(new LazyIconEngine(IconPaths()));
  EXPECT_FALSE(shipped.isNull());
  EXPECT_EQ(shipped.pixmap(16, 16).size(), QSize(16, 16));
  EXPECT_FALSE(shipped.pixmap(QSize(16, 16), QIcon::Disabled).isNull());
}

}  // namespace
}  // namespace corvel::ui
