// The kernel's native allocators: records of three operations (malloc,
// realloc, free) through which kernel buffers and registries get memory
// outside the Java heap. Three fixed instances exist:
// - checked: the default for kernel buffers;
// - plain: the C library directly, for code that must not collect (crash
//   reporting);
// - prohibited: every operation is a fatal error; bound to preallocated
//   buffers that must never grow.
// The instances are constant data, valid from the first instruction the
// kernel runs; installMallocHooks only records that they were asked for.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::memory::rtalloc {

struct RuntimeAllocator {
  using MallocFn = void* (*)(std::uint64_t size) noexcept;
  using ReallocFn = void* (*)(void* block, std::uint64_t size) noexcept;
  using FreeFn = void (*)(void* block) noexcept;

  // Slots, in this order: allocate, reallocate, release.
  MallocFn malloc;
  ReallocFn realloc;
  FreeFn free;

  // The three instances. Code that binds a buffer at compile time names them
  // directly; everything else uses the getters.
  static const RuntimeAllocator checkedInstance;
  static const RuntimeAllocator plainInstance;
  static const RuntimeAllocator prohibitedInstance;

  // Set on the collector's own threads (runtime/memory/gc/CollectorThreads
  // marks them when they start): the checked table refuses to run there.
  static constinit inline thread_local bool onCollectorThread = false;

  static void installMallocHooks() noexcept;
  static bool hooksInstalled() noexcept;

  static const RuntimeAllocator* checkedMallocTable() noexcept;
  static const RuntimeAllocator* plainMallocTable() noexcept;
  static const RuntimeAllocator* prohibitedMallocTable() noexcept;

  // Typed operations through an instance. The array, char and word forms
  // answer null, without calling the instance, when the byte count would
  // not fit in 64 bits.
  void* allocate(std::uint64_t size) const noexcept { return malloc(size); }
  void* reallocate(void* block, std::uint64_t size) const noexcept { return realloc(block, size); }
  void release(void* block) const noexcept { free(block); }
  void* allocateArray(std::uint64_t count, std::uint64_t elementSize) const noexcept;
  void* reallocateArray(void* block, std::uint64_t count, std::uint64_t elementSize) const noexcept;
  void* allocateChars(std::uint64_t count) const noexcept { return allocateArray(count, 2); }
  void* allocateInts(std::uint64_t count) const noexcept { return allocateArray(count, 4); }
  void* allocateWords(std::uint64_t count) const noexcept { return allocateArray(count, 8); }
  void* reallocateChars(void* block, std::uint64_t count) const noexcept {
    return reallocateArray(block, count, 2);
  }
  void* reallocateWords(void* block, std::uint64_t count) const noexcept {
    return reallocateArray(block, count, 8);
  }
  // A copy of a NUL-terminated string, terminator included, or null.
  char* duplicate(const char* text) const noexcept;

  // When the system runs out of native memory (defined with the memory
  // manager, runtime/memory/NativeMemoryCollection.cpp): under the heap lock (taken
  // GC-aware from managed code), asks for a collection that frees native
  // memory (reason 9); false when the step gives up (collections not
  // enabled, a third attempt, or no collection could run).
  static bool collectForNativeMemory(std::uint32_t attempt, std::uint64_t size,
                                     bool gcAware) noexcept;

  // ---- Memory for run-time compiled code (runtime/jit/mem/CompiledCodeMemory.cpp,
  // with the compiler interface: it blocks GC-safe, polls and raises
  // OutOfMemoryError, which the allocator below the OS layer cannot) ----
  // Address space for compiled code and its data; 0, with
  // java.lang.OutOfMemoryError pending on the calling thread, when none can
  // be reserved even after collecting.
  static std::uint64_t reserveCompiledCodeMemory(std::uint64_t size) noexcept;
  // Commits part of it zero-filled and applies `protection`; false, with
  // java.lang.OutOfMemoryError pending, when that fails even after collecting.
  static bool commitCompiledCodeMemory(std::uint64_t address, std::uint64_t size,
                                       int protection) noexcept;

  // ---- The heap region, reserved once at start-up (runtime/memory/jalloc/HeapRegion.cpp) ----
  struct Range {
    std::uint64_t address;
    std::uint64_t size;
  };
  static std::uint64_t heapReserveSize() noexcept;
  static void setHeapReserveSize(std::uint64_t size) noexcept;
  static void setInitialReserveSize(std::uint64_t size) noexcept;
  // The region size for a reserve size: two areas plus the page table.
  static std::uint64_t regionSizeFor(std::uint64_t reserveSize) noexcept;
  static void createHeapRegion() noexcept;
  static bool heapRegionExists() noexcept;
  static Range heapRegionRange() noexcept;
  static Range pageTableRange() noexcept;
  static Range markStackRange() noexcept;
  // The block area, on the first call only ({0, 0} afterwards).
  static Range blockAreaRange() noexcept;
  static Range largeAreaRange() noexcept;
  // The block-page supply (runtime/memory/jalloc/ChunkArea.cpp).
  static int tryGrowHeap() noexcept;
  static std::uint64_t takeBlockPage() noexcept;
  static void releaseBlockPage(std::uint64_t page) noexcept;
  static std::uint64_t shrinkHeap(std::uint64_t bytes) noexcept;
  static std::uint64_t committedHeapBytes() noexcept;
};

static_assert(sizeof(RuntimeAllocator) == 24);
static_assert(offsetof(RuntimeAllocator, malloc) == 0);
static_assert(offsetof(RuntimeAllocator, realloc) == 8);
static_assert(offsetof(RuntimeAllocator, free) == 16);

}  // namespace qkrn::memory::rtalloc
