// Objects per second of the allocation entries, called as compiled code
// calls them, against glibc malloc plus memset of the same sizes. Each
// iteration allocates one batch; between iterations, outside the timing,
// every SMALL block goes back to the heap as a collection that finds nothing
// alive would leave it. The reference starts every size from the same glibc
// heap (all memory freed and trimmed, then one untimed batch of the size),
// so its speed does not depend on the sizes measured before; each size's
// two measurements run one after the other.
//
// A batch holds 65,536 objects, or 2 MiB of objects where that is fewer
// (8,192 of 256 bytes). Batches of 65,536 objects at every size wrote 7 to
// 16 MB per batch at the larger sizes: beyond what the shared last-level
// cache keeps for one process on a busy machine, so both sides waited on
// memory for the same bytes and the ratio measured the neighbours' cache use
// rather than the allocation (at 192 bytes the entry took 30.7 ns an object
// against 11.1 ns with cache-sized batches; glibc 41.1 against 29.8 ns).
//
// Both sides are timed by the thread's processor time, not the wall clock:
// on a shared machine a batch is often descheduled part way, and the wall
// clock then measures the other processes rather than the allocation.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/jalloc/NormalEngine.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

extern "C" void bench_allocationLoop(const void* entry, qkrn::thread::ExecEnv* ee, const void* td,
                                     uint64_t count);

namespace {

using namespace qkrn::memory;

constexpr uint64_t kBatchObjects = 1 << 16;
constexpr uint64_t kBatchBytes = 2 << 20;

// The objects of one batch of the size.
uint64_t batchOf(uint64_t size) {
  return std::min(kBatchObjects, kBatchBytes / size);
}

// The calling thread's processor time in seconds.
double threadSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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
    jalloc::ThreadLocalMMData::of(reinterpret_cast<qkrn::thread::ExecEnv*>(record))->init();
  }
  // Commits more pages than any batch needs (the largest objects, as many as
  // a batch of the smallest holds), so that no measured batch pays for first
  // touches.
  void warmUp(const void* entry, const void* td) {
    bench_allocationLoop(entry, reinterpret_cast<qkrn::thread::ExecEnv*>(record), td, batchOf(16));
    recycle();
  }
  // Every SMALL block back to the heap, every heaplet exhausted: the heap
  // as a collection that finds nothing alive leaves it.
  void recycle() {
    jalloc::ThreadLocalMMData::of(reinterpret_cast<qkrn::thread::ExecEnv*>(record))
        ->heaplets.resetAll();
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
  const uint64_t batch = batchOf(size);
  for (auto _ : state) {
    const double start = threadSeconds();
    bench_allocationLoop(entry, reinterpret_cast<qkrn::thread::ExecEnv*>(h.record), k.bytes, batch);
    state.SetIterationTime(threadSeconds() - start);
    h.recycle();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
}

void BM_Malloc(benchmark::State& state) {
  // glibc keeps freed memory instead of giving it back between batches, as
  // the heap keeps its committed pages.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  const auto size = static_cast<size_t>(state.range(0));
  const uint64_t batch = batchOf(size);
  std::vector<void*> blocks(batch);
  malloc_trim(0);
  for (uint64_t i = 0; i < batch; ++i) blocks[i] = std::malloc(size);
  for (void* p : blocks) std::free(p);
  for (auto _ : state) {
    const double start = threadSeconds();
    for (uint64_t i = 0; i < batch; ++i) {
      void* p = std::malloc(size);
      std::memset(p, 0, size);
      blocks[i] = p;
    }
    benchmark::ClobberMemory();
    state.SetIterationTime(threadSeconds() - start);
    for (void* p : blocks) std::free(p);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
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
