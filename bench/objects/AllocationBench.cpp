// Objects per second of the allocation entries, called as compiled code
// calls them, against glibc malloc plus memset of the same sizes. Each
// iteration allocates one batch; between iterations, outside the timing,
// every SMALL block goes back to the heap as a collection that finds nothing
// alive would leave it. The reference starts every size from the same glibc
// heap (all memory freed and trimmed, then one untimed batch of the size),
// so its speed does not depend on the sizes measured before; each size's
// two measurements run one after the other.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/jalloc/NormalEngine.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/memory/rtalloc/ChunkArea.h"
#include "runtime/memory/rtalloc/PageTable.h"
#include "runtime/memory/rtalloc/RuntimeAllocator.h"
#include "runtime/typedesc/TypeDesc.h"

extern "C" void bench_allocationLoop(const void* entry, void* ee, const void* td, uint64_t count);

namespace {

using namespace qkrn::memory;

constexpr uint64_t kBatch = 1 << 16;

struct Heap {
  jalloc::engines::small::SmallEngineSettings settings;
  alignas(16) unsigned char record[0x79c] = {};
  Heap() {
    rtalloc::RuntimeAllocator::setInitialReserveSize(uint64_t{1} << 30);
    rtalloc::PageTable::init();
    rtalloc::ChunkArea::init();
    MemoryManager::init();
    jalloc::engines::small::SmallEngine::reset();
    jalloc::NormalEngine::reset();
    settings.allocationThreshold = 0;  // private blocks from the first refill
    jalloc::engines::small::SmallEngineSettings::current = &settings;
    jalloc::ThreadLocalMMData::of(record)->init();
  }
  // Commits the pages a batch of the largest objects needs, so that no
  // measured batch pays for first touches.
  void warmUp(const void* entry, const void* td) {
    bench_allocationLoop(entry, record, td, kBatch);
    recycle();
  }
  // Every SMALL block back to the heap, every heaplet exhausted: the heap
  // as a collection that finds nothing alive leaves it.
  void recycle() {
    jalloc::ThreadLocalMMData::of(record)->heaplets.resetAll();
    for (uint64_t page = rtalloc::ChunkArea::statistics(0); page != 0;
         page = rtalloc::ChunkArea::statistics(page)) {
      auto* block = reinterpret_cast<jalloc::HeapBlock*>(page);
      if (block->kind == jalloc::HeapBlock::SMALL) {
        block->kind = 0;
        *rtalloc::PageTable::entryOf(page) = 0;
        rtalloc::ChunkArea::releaseBlockPage(page);
      }
    }
    jalloc::engines::small::SmallEngine::reset();
    MemoryManager::resetUsed();
    // The page cursors restart, as after a collection: every batch takes the
    // same pages, in the same order (the reference, too, reuses its memory).
    rtalloc::ChunkArea::resetCursors();
  }
};

struct Klass;
Heap& heap();

struct Klass {
  alignas(16) unsigned char bytes[0x130] = {};
  explicit Klass(uint32_t size) {
    auto* td = reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(bytes);
    td->tag = qkrn::typedesc::TAG_CLASS;
    td->magic = qkrn::typedesc::TD_MAGIC;
    td->objTypeInfo = 0x80000001u | size;
    td->initialized = 1;
  }
};

Heap& heap() {
  static Heap* h = [] {
    auto* made = new Heap();
    Klass largest(256);
    made->warmUp(reinterpret_cast<const void*>(VR_NEW), largest.bytes);
    return made;
  }();
  return *h;
}

const void* entryFor(uint32_t size) {
  switch (size) {
    case 16:
      return reinterpret_cast<const void*>(VR_NEW16);
    case 24:
      return reinterpret_cast<const void*>(VR_NEW24);
    case 32:
      return reinterpret_cast<const void*>(VR_NEW32);
    case 40:
      return reinterpret_cast<const void*>(VR_NEW40);
    case 48:
      return reinterpret_cast<const void*>(VR_NEW48);
    case 56:
      return reinterpret_cast<const void*>(VR_NEW56);
    case 64:
      return reinterpret_cast<const void*>(VR_NEW64);
    case 72:
      return reinterpret_cast<const void*>(VR_NEW72);
    case 80:
      return reinterpret_cast<const void*>(VR_NEW80);
    case 88:
      return reinterpret_cast<const void*>(VR_NEW88);
    case 96:
      return reinterpret_cast<const void*>(VR_NEW96);
    default:
      return reinterpret_cast<const void*>(VR_NEW);
  }
}

void BM_VrNew(benchmark::State& state) {
  const auto size = static_cast<uint32_t>(state.range(0));
  Heap& h = heap();
  Klass k(size);
  const void* entry = entryFor(size);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bench_allocationLoop(entry, h.record, k.bytes, kBatch);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    h.recycle();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

void BM_Malloc(benchmark::State& state) {
  // glibc keeps freed memory instead of giving it back between batches, as
  // the heap keeps its committed pages.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  const auto size = static_cast<size_t>(state.range(0));
  std::vector<void*> blocks(kBatch);
  malloc_trim(0);
  for (uint64_t i = 0; i < kBatch; ++i) blocks[i] = std::malloc(size);
  for (void* p : blocks) std::free(p);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < kBatch; ++i) {
      void* p = std::malloc(size);
      std::memset(p, 0, size);
      blocks[i] = p;
    }
    benchmark::ClobberMemory();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    for (void* p : blocks) std::free(p);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

}  // namespace

int main(int argc, char** argv) {
  // Each size's entry and reference next to each other, so that a change of
  // the machine's load between them stays small.
  for (int size = 16; size <= 256; size += 8) {
    // The names Google Benchmark gives them: "BM_VrNew/<size>" and so on.
    benchmark::RegisterBenchmark("BM_VrNew", BM_VrNew)->Arg(size)->UseManualTime();
    benchmark::RegisterBenchmark("BM_Malloc", BM_Malloc)->Arg(size)->UseManualTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
