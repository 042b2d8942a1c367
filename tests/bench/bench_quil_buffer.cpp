// It reads a strings file's lines as they lie on the disk, so they hold raw message codes.
// Throughput of QuilBuffer for 1 MB and 16 MB of ints, prefixed strings and byte blocks, written
// into a buffer that starts at its default capacity (so growth is included) and read back.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "support/quil_buffer.h"

namespace {

using quil::Bytes;
using quil::QuilBuffer;

constexpr std::int32_t kBlock = 4096;
const std::u16string kAscii = u"Quillavon client library module";  // 31 characters
const std::u16string kAccented = u"Param\u00E8tres d'installation \u00E9t\u00E9";

// Fills a fresh buffer with about `bytes` bytes of the given kind; returns it.
QuilBuffer writeInts(std::int64_t bytes) {
  QuilBuffer buffer;
  for (std::int64_t i = 0; i < bytes / 4; ++i) buffer.writeInt(static_cast<std::int32_t>(i));
  return buffer;
}

QuilBuffer writeStrings(std::int64_t bytes) {
  QuilBuffer buffer;
  std::int64_t written = 0;
  for (std::int64_t i = 0; written < bytes; ++i) {
    written += buffer.writePrefixedString((i & 1) ? kAccented : kAscii);
  }
  return buffer;
}

QuilBuffer writeBlocks(std::int64_t bytes) {
  QuilBuffer buffer;
  static const Bytes block(kBlock, 0x5A);
  for (std::int64_t i = 0; i < bytes / kBlock; ++i) buffer.writeBytes(block);
  return buffer;
}

void BM_WriteInts(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(writeInts(state.range(0)));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The same into a buffer made large enough up front: the cost of the writes without growth.
void BM_WriteIntsPresized(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state) {
    QuilBuffer buffer(static_cast<std::int32_t>(state.range(0)));
    for (std::int64_t i = 0; i < state.range(0) / 4; ++i)
      buffer.writeInt(static_cast<std::int32_t>(i));
    benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_WriteStrings(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(writeStrings(state.range(0)));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_WriteBytes(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(writeBlocks(state.range(0)));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Reads run over a copy of a prepared buffer; making the copy is not timed.
template <typename Read>
void readBack(benchmark::State& state, const QuilBuffer& prepared, Read read) {
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    QuilBuffer buffer = prepared;
    state.ResumeTiming();
    while (!buffer.isEmpty()) read(buffer);
  }
  state.SetBytesProcessed(state.iterations() * prepared.size());
}

void BM_ReadInts(benchmark::State& state) {
  readBack(state, writeInts(state.range(0)),
           [](QuilBuffer& b) { benchmark::DoNotOptimize(b.readInt()); });
}

void BM_ReadStrings(benchmark::State& state) {
  readBack(state, writeStrings(state.range(0)),
           [](QuilBuffer& b) { benchmark::DoNotOptimize(b.readPrefixedString()); });
}

void BM_ReadBytes(benchmark::State& state) {
  readBack(state, writeBlocks(state.range(0)),
           [](QuilBuffer& b) { benchmark::DoNotOptimize(b.readBytes(kBlock)); });
}

// Lines of 60 characters with LF ends, read one by one (the strings file's way).
void BM_ReadLines(benchmark::State& state) {
  QuilBuffer prepared;
  const std::u16string line = u"\"{%]abc\" = \"a readable text of some fifty characters\";";
  while (prepared.size() < state.range(0)) {
    prepared.writeRawString(line);
    prepared.writeByte('\n');
  }
  readBack(state, prepared, [](QuilBuffer& b) { benchmark::DoNotOptimize(b.readLine()); });
}

// Interleaved: a small buffer that never grows, with the unread bytes running round its seam.
void BM_StreamThroughSmallBuffer(benchmark::State& state) {
  for ([[maybe_unused]] auto _ : state) {
    QuilBuffer buffer(4096);
    for (std::int64_t i = 0; i < state.range(0) / 8; ++i) {
      buffer.writeLong(i);
      if (buffer.size() > 2048) benchmark::DoNotOptimize(buffer.readLong());
    }
    benchmark::DoNotOptimize(buffer.readAll());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr std::int64_t kOneMb = 1 << 20;
constexpr std::int64_t kSixteenMb = 16 << 20;

}  // namespace

BENCHMARK(BM_WriteInts)->Arg(kOneMb)->Arg(kSixteenMb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteIntsPresized)->Arg(kOneMb)->Arg(kSixteenMb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadInts)->Arg(kOneMb)->Arg(kSixteenMb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteStrings)->Arg(kOneMb)->Arg(kSixteenMb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStrings)->Arg(kOneMb)->Arg(kSixteenMb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBytes)->Arg(kOneMb)->Arg(kSixteenMb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Arg(kOneMb)->Arg(kSixteenMb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLines)->Arg(kOneMb)->Arg(kSixteenMb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamThroughSmallBuffer)->Arg(kOneMb)->Arg(kSixteenMb)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
