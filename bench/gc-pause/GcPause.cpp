// Times our collection, requested as System.gc() requests it, over a graph
// built in C++: a complete binary tree of small nodes (two references and
// 32 bytes of payload each, as the Java side's Node) held by one root.
// Three warm-up collections, then seven timed ones; prints the live bytes,
// each time and the median in milliseconds. tools/gc-pause runs it beside
// the same graph under `java -XX:+UseSerialGC`.
//
//   bench_gc_pause [nodes]      (2,000,000 by default)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "tests/runtime/memory/testing/Collections.h"
#include "tests/runtime/memory/testing/TestClass.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

int main(int argc, char** argv) {
  using qkrn::memory::MemoryManager;
  using qkrn::memory::jalloc::Allocator;
  const int64_t n = argc > 1 ? std::atoll(argv[1]) : 2'000'000;
  if (n < 1) return 2;
  qvm::testing::ensureHeap(uint64_t{2} << 30);
  fixture::CoreKernel::get();
  // Only the collections below run: the builder's objects are held by this
  // thread, which no collection scans.
  qvm::testing::startCollector(false);
  static qvm::testing::ThreadRecord builder;
  qvm::testing::listRecord(builder.bytes);
  // Node: header, left, right, four longs.
  static qvm::testing::TestClass node(64 | 1);
  static const int32_t offsets[] = {16, 24, 1};
  node.td()->refFieldOffs = reinterpret_cast<uint64_t>(offsets);
  std::vector<uint64_t> refs(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    refs[i] = Allocator::newInstance(builder.ee(), node.td());
    if (refs[i] == 0) {
      std::fprintf(stderr, "allocation %lld failed\n", static_cast<long long>(i));
      return 1;
    }
  }
  for (int64_t i = 0; i < n; ++i) {
    auto* fields = reinterpret_cast<uint64_t*>(refs[i] - 0x11 + 16);
    fields[0] = 2 * i + 1 < n ? refs[2 * i + 1] : 0;
    fields[1] = 2 * i + 2 < n ? refs[2 * i + 2] : 0;
  }
  const std::vector<uint64_t> root{refs[0] - 0x11};
  refs.clear();
  refs.shrink_to_fit();
  std::vector<double> times;
  for (int k = 0; k < 10; ++k) {
    const auto start = std::chrono::steady_clock::now();
    qvm::testing::collectWith(root);
    const auto end = std::chrono::steady_clock::now();
    if (k >= 3) times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::printf("live %llu bytes\n", static_cast<unsigned long long>(MemoryManager::used()));
  for (double t : times) std::printf("time %.3f ms\n", t);
  std::sort(times.begin(), times.end());
  std::printf("median %.3f ms\n", times[times.size() / 2]);
  return 0;
}
