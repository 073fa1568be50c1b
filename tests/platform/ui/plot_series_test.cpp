/*
 * Feeds samples to a time series and reads them back in two ways: as the samples themselves, or as
 * equal-width time columns holding a count, extremes and a gap flag. Recent samples stay exact up
 * to a fixed number, while older ones survive as the extremes of coarser buckets. The tests
 * compare the columns with hand-worked values or with a plain scan over a copy of the input.
 */
#include "platform/ui/plot_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using corvel::ui::PlotSeries;

TEST(PlotSeries, AKnownStreamComesBackWithItsTimesAndValues) {
  PlotSeries s;
  // Each sample sits in the middle of its 1 ms column, so rounding in 0.001 * k cannot push it
  // into a neighbour.
  for (int k = 0; k < 10; ++k) s.Add(0.001 * k + 0.0005, k * 1.5);
  std::vector<std::pair<double, double>> raw;
  s.ForEachRaw(0.002, 0.005, [&](double t, double v) { raw.push_back({t, v}); });
  ASSERT_EQ(raw.size(), 3u);  // 2.5, 3.5 and 4.5 ms
  EXPECT_DOUBLE_EQ(raw[0].first, 0.0025);
  EXPECT_DOUBLE_EQ(raw[2].second, 4 * 1.5);
  std::vector<PlotSeries::Column> cols;
  s.Columns(0, 0.01, 10, &cols);
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(cols[k].count, 1u);
    EXPECT_EQ(cols[k].min, k * 1.5);
    EXPECT_EQ(cols[k].max, k * 1.5);
  }
}

// Every column's least and greatest value against the samples themselves,
// from the raw stretch (fine columns) and from the buckets (wide ones).
TEST(PlotSeries, DecimationKeepsTheExtremesOfEveryColumn) {
  PlotSeries s;
  std::vector<std::pair<double, double>> all;
  for (int i = 0; i < 40000; ++i) {
    const double t = i / 8000.0;
    // The two spikes stand far outside the sine's ±100: 1000 at 4321 / 8000 = 0.540125 s and -1000
    // at 3.750125 s, so each of the narrow windows below contains one.
    const double v = i == 4321 ? 1000 : (i == 30001 ? -1000 : std::sin(t * 7) * 100);
    s.Add(t, v);
    all.push_back({t, v});
  }
  struct Row {
    double t0, t1;
    int count;
  } rows[] = {{0, 5, 1000}, {0.5, 0.6, 700}, {0, 5, 50}, {3.7, 3.8, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.t0 << ".." << row.t1 << " in " << row.count);
    std::vector<PlotSeries::Column> cols;
    s.Columns(row.t0, row.t1, row.count, &cols);
    const double width = (row.t1 - row.t0) / row.count;
    double lo = 1e9, hi = -1e9, shownLo = 1e9, shownHi = -1e9;
    for (const auto& [t, v] : all) {
      if (t < row.t0 || t >= row.t1) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    for (const auto& c : cols) {
      if (c.count == 0) continue;
      shownLo = std::min(shownLo, c.min);
      shownHi = std::max(shownHi, c.max);
    }
    EXPECT_FLOAT_EQ(shownLo, lo);
    EXPECT_FLOAT_EQ(shownHi, hi);
    // Columns of 5 / 50 = 0.1 s are built from whole buckets, which can straddle a column edge, so
    // only the overall extremes are compared there.
    if (width < PlotSeries::kBucketSeconds) {
      // From the raw samples: each column exactly.
      std::vector<double> clo(row.count, 1e9), chi(row.count, -1e9);
      for (const auto& [t, v] : all) {
        if (t < row.t0 || t >= row.t1) continue;
        // For a time just below t1 the division can round up to row.count, one past the last
        // column; the min keeps the index in range.
        const int c = std::min(row.count - 1, static_cast<int>(std::floor((t - row.t0) / width)));
        clo[c] = std::min(clo[c], v);
        chi[c] = std::max(chi[c], v);
      }
      for (int c = 0; c < row.count; ++c) {
        if (chi[c] < clo[c]) continue;
        EXPECT_EQ(cols[c].min, clo[c]) << c;
        EXPECT_EQ(cols[c].max, chi[c]) << c;
      }
    }
  }
}

TEST(PlotSeries, ASpikeOlderThanTheRawStretchStaysInTheBucketsAndMemoryStaysPut) {
  PlotSeries s;
  const std::size_t bytes = s.MemoryBytes();
  for (int i = 0; i < 100000; ++i) s.Add(i / 1000.0, i == 5000 ? 77.0 : 1.0);  // 100 s
  EXPECT_EQ(s.RawCount(), PlotSeries::kRawSamples);
  // The spike at 5000 / 1000 = 5.0 s must have left the raw samples, or the columns below would
  // not show that the buckets kept it.
  EXPECT_GT(s.RawStart(), 5.0);
  EXPECT_EQ(s.MemoryBytes(), bytes);
  std::vector<PlotSeries::Column> cols;
  s.Columns(0, 100, 100, &cols);
  // A bucket of 36.6 ms from 4.98 s holds it: counted where the bucket starts.
  for (int c = 0; c < 100; ++c) EXPECT_EQ(cols[c].max, c == 4 ? 77 : 1) << c;
  s.Columns(4.9, 5.1, 1000, &cols);  // finer than a bucket, from the buckets all the same
  EXPECT_EQ(
      std::max_element(cols.begin(), cols.end(), [](auto& a, auto& b) { return a.max < b.max; })
          ->max,
      77);
}

TEST(PlotSeries, AGapBreaksTheTraceInItsColumn) {
  PlotSeries s;
  s.Add(0.1, 1);
  s.Add(0.2, 2);
  s.AddGap(0.25);
  s.Add(0.75, 3);
  s.Add(0.55, 4);  // out of order: taken as the last time
  std::vector<PlotSeries::Column> cols;
  s.Columns(0, 1, 10, &cols);
  for (int c = 0; c < 10; ++c) EXPECT_EQ(cols[c].gap, c == 2) << c;
  EXPECT_EQ(cols[7].count, 2u);
  EXPECT_EQ(cols[7].max, 4);
  double at = 0, v = 0;
  // The gap at 0.25 s is closer to 0.26 s than the sample at 0.2 s, yet the sample must win.
  ASSERT_TRUE(s.Nearest(0.26, &at, &v));  // the gap itself is no value
  EXPECT_EQ(v, 2);
}

}  // namespace
