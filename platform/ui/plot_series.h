// One plotted field's samples, kept so that drawing costs the same at any
// report rate: the raw samples of the last stretch, and for the widest
// window the minimum and maximum of every bucket of time. Any view is drawn
// as one minimum and maximum per pixel column. Pure C++; UI thread only.
//
// Memory is fixed at construction: kRawSamples samples and kBuckets buckets,
// 1.38 MiB, whatever the rate and however long it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvel::ui {

class PlotSeries {
 public:
  // The widest window the plot offers, and how finely it is kept.
  static constexpr double kWidestSeconds = 600;
  static constexpr std::size_t kBuckets = 16384;
  static constexpr double kBucketSeconds = kWidestSeconds / kBuckets;  // 36.6 ms
  // The raw stretch: 8 s at 8,000 reports/s.
  static constexpr std::size_t kRawSamples = 65536;

  PlotSeries();

  // A sample at t seconds (t >= 0, not before the last one; an earlier t
  // is taken as the last one's). A value that is no number is a gap.
  void Add(double t, double value);
  // The line breaks here (the device went away).
  void AddGap(double t);
  void Clear();

  // One pixel column: the least and greatest sample in it. A column without
  // samples has count 0; gap: a break falls in it, after its samples.
  struct Column {
    double min = 0, max = 0;
    std::uint32_t count = 0;
    bool gap = false;
  };
  // count columns of equal width over [t0, t1). From the raw samples where
  // a column is narrower than a bucket and the raw stretch still holds it,
  // otherwise from the buckets (each counted in the column its start is in).
  void Columns(double t0, double t1, int count, std::vector<Column>* out) const;

  // The raw samples held with t in [t0, t1), oldest first (gaps left out).
  template <typename F>
  void ForEachRaw(double t0, double t1, F f) const {
    for (std::size_t i = LowerBound(t0); i < m_rawCount; ++i) {
      const Sample& s = RawAt(i);
      if (s.t >= t1) break;
      if (!s.gap()) f(s.t, s.v);
    }
  }

  // The raw sample nearest to t; false when the stretch holds none.
  bool Nearest(double t, double* at, double* value) const;

  bool empty() const { return m_rawCount == 0 && !m_any; }
  double LastTime() const { return m_last; }
  // The oldest time the raw stretch still holds (LastTime when empty).
  double RawStart() const { return m_rawCount == 0 ? m_last : RawAt(0).t; }
  std::size_t RawCount() const { return m_rawCount; }
  // What this series holds, in bytes: fixed.
  std::size_t MemoryBytes() const;

 private:
  // 16 bytes: a gap is a value that is no number.
  struct Sample {
    double t, v;
    bool gap() const { return v != v; }
  };
  // 24 bytes: single precision is finer than any pixel.
  struct Bucket {
    std::int64_t index = -1;  // which bucket of time this slot holds now
    float min = 0, max = 0;
    std::uint32_t count = 0;
    bool gap = false;
  };
  const Sample& RawAt(std::size_t i) const { return m_raw[(m_rawHead + i) % kRawSamples]; }
  // The first raw sample at or after t.
  std::size_t LowerBound(double t) const;
  void Push(double t, double v);

  std::vector<Sample> m_raw;
  std::size_t m_rawHead = 0, m_rawCount = 0;
  std::vector<Bucket> m_buckets;
  double m_last = 0;
  bool m_any = false;
  bool m_rolled = false;  // the raw stretch has let samples go
};

}  // namespace corvel::ui
