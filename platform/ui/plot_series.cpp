/*
 * Keeps a field's samples in two rings, raw samples and time buckets, and reduces them to a
 * minimum and maximum per pixel column. Push writes every sample and gap to both rings, and
 * Columns then chooses which ring serves which part of the view. The searches depend on times that
 * never go backwards, which Push enforces.
 */
#include "platform/ui/plot_series.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvel::ui {
namespace {

void Merge(PlotSeries::Column& c, double min, double max, std::uint32_t count) {
  // An empty source must not count: its min and max are placeholder zeros and would stretch the
  // range to 0.
  if (count == 0) return;
  if (c.count == 0) {
    c.min = min;
    c.max = max;
  } else {
    c.min = std::min(c.min, min);
    c.max = std::max(c.max, max);
  }
  c.count += count;
}

}  // namespace

PlotSeries::PlotSeries() : m_raw(kRawSamples), m_buckets(kBuckets) {}

void PlotSeries::Clear() {
  m_rawHead = m_rawCount = 0;
  // The buckets must be wiped because a slot is recognised by its stored index alone. The raw
  // samples can stay, as a count of 0 puts them out of reach.
  std::fill(m_buckets.begin(), m_buckets.end(), Bucket{});
  m_last = 0;
  m_any = m_rolled = false;
}

std::size_t PlotSeries::MemoryBytes() const {
  return sizeof *this + m_raw.capacity() * sizeof(Sample) + m_buckets.capacity() * sizeof(Bucket);
}

void PlotSeries::Add(double t, double value) { Push(t, value); }

void PlotSeries::AddGap(double t) { Push(t, std::numeric_limits<double>::quiet_NaN()); }

void PlotSeries::Push(double t, double v) {
  const bool gap = std::isnan(v);
  // Written as a negation so that a NaN time becomes 0 as well.
  if (!(t >= 0)) t = 0;
  if (m_any && t < m_last) t = m_last;
  m_last = t;
  m_any = true;
  if (m_rawCount == kRawSamples) {
    m_rawHead = (m_rawHead + 1) % kRawSamples;
    --m_rawCount;
    m_rolled = true;
  }
  m_raw[(m_rawHead + m_rawCount) % kRawSamples] = Sample{t, v};
  ++m_rawCount;

  const auto index = static_cast<std::int64_t>(t / kBucketSeconds);
  // Times 600 s apart share a slot: t = 1 gives index 27, and t = 601 gives 16411, which is 27
  // again modulo 16384. The stored index tells them apart, and a new one resets the slot first.
  Bucket& b = m_buckets[static_cast<std::size_t>(index) % kBuckets];
  if (b.index != index) b = Bucket{index, 0, 0, 0, false};
  if (gap) {
    b.gap = true;
    return;
  }
  const float f = static_cast<float>(v);
  b.min = b.count == 0 ? f : std::min(b.min, f);
  b.max = b.count == 0 ? f : std::max(b.max, f);
  ++b.count;
}

std::size_t PlotSeries::LowerBound(double t) const {
  std::size_t lo = 0, hi = m_rawCount;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (RawAt(mid).t < t) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool PlotSeries::Nearest(double t, double* at, double* value) const {
  const std::size_t i = LowerBound(t);
  const Sample* best = nullptr;
  // The closest sample that is no gap, on either side of t.
  for (std::size_t k = i; k < m_rawCount && !best; ++k) {
    if (!RawAt(k).gap()) best = &RawAt(k);
  }
  for (std::size_t k = i; k-- > 0;) {
    if (RawAt(k).gap()) continue;
    // On a tie the earlier sample wins: with samples at 1 and 3, t = 2 yields the one at 1.
    if (!best || t - RawAt(k).t <= best->t - t) best = &RawAt(k);
    break;
  }
  if (!best) return false;
  *at = best->t;
  *value = best->v;
  return true;
}

void PlotSeries::Columns(double t0, double t1, int count, std::vector<Column>* out) const {
  out->assign(static_cast<std::size_t>(std::max(count, 0)), Column{});
  if (count <= 0 || !(t1 > t0)) return;
  const double width = (t1 - t0) / count;
  auto columnOf = [&](double t, int last) {
    // The clamp puts a bucket that starts before t0 into column 0, and keeps a quotient rounded up
    // to the column count inside the array.
    const double c = std::floor((t - t0) / width);
    return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(last)));
  };

  // Columns from firstRaw on come from the raw stretch, those before it from
  // the buckets.
  int firstRaw = count;
  if (width < kBucketSeconds && m_rawCount != 0) {
    // Until the stretch has rolled it holds every sample there is.
    const double c = m_rolled ? std::ceil((RawStart() - t0) / width) : 0.0;
    // Rounding up leaves a column that the raw stretch covers only in part to the buckets. With t0
    // = 0, width 0.01 and RawStart 0.025, columns 0 to 2 use buckets and raw samples begin at
    // column 3.
    firstRaw = static_cast<int>(std::clamp(c, 0.0, static_cast<double>(count)));
  }

  if (firstRaw > 0) {
    const double end = t0 + firstRaw * width;
    const auto first = static_cast<std::int64_t>(std::max(t0, 0.0) / kBucketSeconds);
    const auto last = static_cast<std::int64_t>(std::max(end, 0.0) / kBucketSeconds);
    // At most kBuckets indices are visited, so no slot is looked at twice however wide the view
    // is.
    for (std::int64_t j = std::max(first, last - static_cast<std::int64_t>(kBuckets) + 1);
         j <= last; ++j) {
      const Bucket& b = m_buckets[static_cast<std::size_t>(j) % kBuckets];
      if (b.index != j) continue;
      const double start = j * kBucketSeconds;
      if (start >= end) break;
      Column& c = (*out)[static_cast<std::size_t>(columnOf(start, firstRaw - 1))];
      Merge(c, b.min, b.max, b.count);
      c.gap = c.gap || b.gap;
    }
  }

  if (firstRaw < count) {
    for (std::size_t i = LowerBound(t0 + firstRaw * width); i < m_rawCount; ++i) {
      const Sample& s = RawAt(i);
      if (s.t >= t1) break;
      Column& c = (*out)[static_cast<std::size_t>(columnOf(s.t, count - 1))];
      if (s.gap()) {
        c.gap = true;
      } else {
        Merge(c, s.v, s.v, 1);
      }
    }
  }
}

}  // namespace corvel::ui
