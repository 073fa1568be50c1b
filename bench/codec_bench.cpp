// Cost of rendering one received report, the per-line work of the display.
#include <benchmark/benchmark.h>

#include <array>

#include "codec/hex_codec.h"

static void BM_RenderHex64(benchmark::State& state) {
  std::array<BYTE, 64> report{};
  // The cast keeps the low eight bits, so the bytes vary instead of staying zero: i = 37 gives
  // 259, stored as 3.
  for (std::size_t i = 0; i < report.size(); ++i) report[i] = static_cast<BYTE>(i * 7);
  for (auto _ : state) benchmark::DoNotOptimize(RenderReceivedBytes(report.data(), 64, TRUE));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderHex64);

static void BM_HexStringToBytes510(benchmark::State& state) {
  // At two hex digits a byte, 510 characters make 255 bytes, the size of out; change both
  // together.
  CString text(u'a', 510);
  std::array<BYTE, 255> out{};
  for (auto _ : state) benchmark::DoNotOptimize(HexStringToBytes(text, out.data()));
}
BENCHMARK(BM_HexStringToBytes510);

BENCHMARK_MAIN();
