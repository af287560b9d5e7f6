// Allocation throughput with collections on: objects of 16 to 256 bytes
// allocated through VR_NEW, called as compiled code calls it, each stored
// into a sliding window of references that keeps the last 1 MB of objects
// alive (the window a reference array held by a direct global slot); the
// heap is limited to 64 MB, so the allocator's failure collections reclaim
// what left the window. The reference does the same with glibc malloc,
// memset and free over a window of the same bytes. Both sides allocate the
// same seeded sequence of sizes; both are timed by the wall clock, since
// our side's time includes the collections, which run on the collector's
// own thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/CollectorThreads.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/os/OSThread.h"
#include "runtime/thread/ExecEnv.h"
#include "tests/runtime/memory/testing/Collections.h"
#include "tests/runtime/memory/testing/TestClass.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

extern "C" uint64_t bench_callNew(const void* entry, qkrn::thread::ExecEnv* ee, const void* td);

namespace {

using qkrn::memory::MemoryManager;

constexpr uint64_t kWindowBytes = 1 << 20;
constexpr uint64_t kHeapLimit = uint64_t{64} << 20;
constexpr uint32_t kSizes = 31;  // 16, 24, ..., 256
constexpr uint64_t kBatch = 1 << 16;

// The sizes of one batch, the same on both sides.
const std::vector<uint32_t>& sequence() {
  static const std::vector<uint32_t> sizes = [] {
    std::vector<uint32_t> s(kBatch);
    std::mt19937 rng(7);
    for (auto& size : s) size = 16 + 8 * (rng() % kSizes);
    return s;
  }();
  return sizes;
}

// The window's slot count: the mean size's objects that fill 1 MB.
uint64_t windowSlots() {
  return kWindowBytes / ((16 + 256) / 2);
}

struct OurHeap {
  qkrn::thread::ExecEnv* self = nullptr;
  std::vector<qvm::testing::TestClass*> classes;  // by size index
  uint64_t window = 0;                            // the reference array, rooted
  OurHeap() {
    qvm::testing::ensureHeap(uint64_t{1} << 30);
    fixture::CoreKernel::get();
    qvm::testing::startCollector(true);
    MemoryManager::setHeapLimitRaw(kHeapLimit);
    // This thread allocates as a Java thread does: on the thread list, its
    // stack scanned, GC-safe while a collection it asked for runs.
    self = qkrn::memory::gc::CollectorThreads::newKernelThreadRecord();
    qkrn::os::OSThread::attachCurrent(self->osThread, true, uint64_t{8} << 20);
    qkrn::memory::gc::CollectorThreads::attachKernelThread(
        self, reinterpret_cast<uint64_t>(__builtin_frame_address(0)) + 4096);
    for (uint32_t i = 0; i < kSizes; ++i)
      classes.push_back(new qvm::testing::TestClass((16 + 8 * i) | 1));
    static uint64_t root = 0;
    qkrn::jobject::strings::DirectGlobalReferenceManager::add(&root);
    root = qkrn::memory::jalloc::Allocator::newArray(
        self, reinterpret_cast<const qkrn::typedesc::TypeDesc*>(classes[0]->td()),
        static_cast<int32_t>(windowSlots()));
    window = root;
  }
  uint64_t* slots() { return reinterpret_cast<uint64_t*>(window - 0x11 + 48); }
};

OurHeap& ours() {
  static OurHeap* h = new OurHeap();
  return *h;
}

void BM_VrNewWindow(benchmark::State& state) {
  OurHeap& h = ours();
  const std::vector<uint32_t>& sizes = sequence();
  const uint64_t slots = windowSlots();
  const uint64_t collectionsBefore = qkrn::memory::gc::GC::collectionCount();
  uint64_t next = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < kBatch; ++i) {
      const uint64_t ref = bench_callNew(reinterpret_cast<const void*>(VR_NEW), h.self,
                                         h.classes[(sizes[i] - 16) / 8]->td());
      if (ref == 0) {
        state.SkipWithError("allocation failed");
        return;
      }
      h.slots()[next] = ref;
      next = next + 1 == slots ? 0 : next + 1;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["collections"] =
      static_cast<double>(qkrn::memory::gc::GC::collectionCount() - collectionsBefore);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_VrNewWindow)->UseManualTime();

void BM_MallocWindow(benchmark::State& state) {
  const std::vector<uint32_t>& sizes = sequence();
  const uint64_t slots = windowSlots();
  std::vector<void*> window(slots, nullptr);
  uint64_t next = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < kBatch; ++i) {
      void* p = std::malloc(sizes[i]);
      if (p == nullptr) {
        state.SkipWithError("allocation failed");
        return;
      }
      std::memset(p, 0, sizes[i]);
      std::free(window[next]);
      window[next] = p;
      next = next + 1 == slots ? 0 : next + 1;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  for (void* p : window) std::free(p);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_MallocWindow)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
