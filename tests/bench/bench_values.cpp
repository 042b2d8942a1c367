// The value texts that every log record and settings read pays for: the time stamp of a file
// record, a compact duration, and integers parsed from attribute texts.
#include <benchmark/benchmark.h>

#include <string>

#include "support/date_format.h"
#include "support/duration_format.h"
#include "support/number_parser.h"
#include "support/value_format.h"

namespace {

void BM_AppendRecordTime(benchmark::State& state) {
  std::u16string buffer;
  std::int64_t t = 1425284130250;
  for ([[maybe_unused]] auto _ : state) {
    buffer.clear();
    quil::appendDate(buffer, t++, quil::kTimePattern);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_AppendRecordTime);

void BM_FormatDurationCompact(benchmark::State& state) {
  std::int64_t d = 90061001;
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(quil::formatDurationCompact(d++));
}
BENCHMARK(BM_FormatDurationCompact);

void BM_FormatBytesCompact(benchmark::State& state) {
  std::int64_t v = 15000;
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(quil::formatValue(v, quil::kUnitBytes | quil::kFormatCompact));
    v += 1000;
  }
}
BENCHMARK(BM_FormatBytesCompact);

void BM_ParseInt(benchmark::State& state) {
  const std::u16string texts[] = {u"100", u"536870912", u"1'000", u"512Mi", u"0x1F"};
  std::size_t i = 0;
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(quil::parseInt(texts[i++ % 5]));
}
BENCHMARK(BM_ParseInt);

void BM_ParseIntOrMalformed(benchmark::State& state) {
  const std::u16string text = u"12x";
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(quil::parseIntOr(text, -1));
}
BENCHMARK(BM_ParseIntOrMalformed);

}  // namespace

BENCHMARK_MAIN();
