// Modified UTF-8 decoding of the same 4 KiB of ASCII text through the reader's
// widening fast path and through the general path.
#include "runtime/util/ModifiedUtf8.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using qkrn::util::ModifiedUtf8;
using qkrn::util::ModifiedUtf8Reader;

// Decodes one repeated alphabet text in both benchmarks, so the difference lies in the decoding
// path alone. Each ASCII byte yields one 16-bit unit, so the output needs exactly as many units as
// the input has bytes.
constexpr int kLength = 4096;

struct Text {
  alignas(8) char bytes[kLength + 1];
  alignas(8) std::uint16_t units[kLength];
  Text() {
    for (int i = 0; i < kLength; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    // initReader receives no length, so the text must end in a zero byte; decodeSequences is given
    // kLength instead.
    bytes[kLength] = 0;
  }
};

void BM_Mutf8DecodeAsciiFastPath(benchmark::State& state) {
  static Text text;
  ModifiedUtf8Reader reader;
  ModifiedUtf8::initReader(&reader, text.bytes);
  for (auto _ : state) {
    ModifiedUtf8::decode(&reader, text.units);
    benchmark::DoNotOptimize(text.units);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kLength);
}
BENCHMARK(BM_Mutf8DecodeAsciiFastPath);

void BM_Mutf8DecodeGeneralPath(benchmark::State& state) {
  static Text text;
  for (auto _ : state) {
    ModifiedUtf8::decodeSequences(text.bytes, kLength, text.units);
    benchmark::DoNotOptimize(text.units);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kLength);
}
BENCHMARK(BM_Mutf8DecodeGeneralPath);

}  // namespace

BENCHMARK_MAIN();
