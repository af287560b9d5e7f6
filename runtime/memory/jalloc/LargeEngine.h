// The LARGE engine: every LARGE object (8,128 bytes and more, or an instance
// whose template carries the LARGE tag) lives alone in a chunk of the heap
// region's LARGE area. Address space comes from the page-run allocator in
// areas: ordinary areas of 512 KB split among several chunks, and areas of
// exactly the request for bigger objects. All free chunks form one list
// sorted by capacity with 156 bucket entry points; pages are committed only
// under the parts of a chunk that hold an object and given back when free
// memory is released; neighbouring free chunks coalesce; each thread may keep
// one cached chunk to allocate from without the heap lock. After marking the
// collector frees unmarked chunks through the sweep operations below.
//
// Everything runs under the heap lock or with the world stopped, except the
// thread-cache allocation, which only its own thread performs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/memory/MemoryManager.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::jalloc {

// The system page the engine commits and decommits in, and rounding to it.
struct LargePages {
  static uint64_t size() noexcept;
  static uint64_t up(uint64_t n) noexcept { return (n + size() - 1) / size() * size(); }
  static uint64_t down(uint64_t n) noexcept { return n / size() * size(); }
};

// A node of a chunk's circular list of decommitted page ranges. The node
// inside the chunk header describes the lowest range; every further node
// sits at the start of the committed page just below the range it describes,
// so no node ever lies under an object.
struct DecommittedRange {
  uint64_t start;  // 0 in the head node of an empty list
  uint64_t length;
  uint64_t next;  // node addresses, circular through the head node
  uint64_t prev;
};

struct LargeChunk {
  static constexpr uint32_t MAGIC = 0x15b160b9u;
  static constexpr uint32_t HEADERS = 96;
  // Lists name a chunk by the address of its state byte.
  static constexpr uint32_t LINK_OFFSET = 64;
  static constexpr uint8_t FREE = 0;      // free and in no list
  static constexpr uint8_t LISTED = 1;    // in the free list
  static constexpr uint8_t YOUNG = 2;     // allocated since the last collection
  static constexpr uint8_t SURVIVOR = 3;  // allocated and survived a collection

  uint32_t magic;
  uint32_t reserved;
  uint64_t capacity;  // bytes of the chunk, headers included
  uint64_t lower;     // start of the adjacent chunk below in the area, or 0
  uint64_t upper;     // start of the adjacent chunk above, or 0
  DecommittedRange ranges;
  uint8_t state;
  uint8_t zeroed;
  uint8_t padding[6];
  uint64_t sizeOrPrev;    // object size (states 2, 3); previous free chunk (state 1)
  uint64_t next;          // young, old or free list successor
  uint64_t prevOrLinked;  // old-list predecessor (state 3); linked flag (state 1)

  static LargeChunk* ofObjectHeader(uint64_t header) noexcept {
    return reinterpret_cast<LargeChunk*>(header - HEADERS);
  }
  static LargeChunk* ofLink(uint64_t link) noexcept {
    return link == 0 ? nullptr : reinterpret_cast<LargeChunk*>(link - LINK_OFFSET);
  }
  uint64_t start() const noexcept { return reinterpret_cast<uint64_t>(this); }
  uint64_t end() const noexcept { return start() + capacity; }
  uint64_t link() const noexcept { return start() + LINK_OFFSET; }
  uint64_t objectHeader() const noexcept { return start() + HEADERS; }
  LargeChunk* lowerChunk() const noexcept { return reinterpret_cast<LargeChunk*>(lower); }
  LargeChunk* upperChunk() const noexcept { return reinterpret_cast<LargeChunk*>(upper); }
  // Bytes of the chunk in decommitted ranges.
  uint64_t decommittedBytes() const noexcept;
  uint64_t committedBytes() const noexcept { return capacity - decommittedBytes(); }
  // Calls fn(start, length, node address, ctx) for each decommitted range,
  // ascending.
  void forEachRange(void (*fn)(uint64_t start, uint64_t length, uint64_t node, void* ctx),
                    void* ctx) const noexcept;
};
static_assert(sizeof(LargeChunk) == LargeChunk::HEADERS);
static_assert(offsetof(LargeChunk, ranges) == 32);
static_assert(offsetof(LargeChunk, state) == LargeChunk::LINK_OFFSET);
static_assert(offsetof(LargeChunk, sizeOrPrev) == 72);
static_assert(offsetof(LargeChunk, next) == 80);
static_assert(offsetof(LargeChunk, prevOrLinked) == 88);

// A thread's LARGE cache: the `tll` words of its allocation data.
struct LargeThreadCache {
  uint8_t enabled;
  uint8_t padding[7];
  uint64_t cached;          // the cached chunk (its start), or 0
  uint64_t allocatedBytes;  // object bytes allocated through the cache
  int64_t committedBytes;   // bytes the cache committed, not yet counted globally
  uint64_t list;            // link of the newest chunk allocated through the cache

  static LargeThreadCache* of(thread::ExecEnv* ee) noexcept;
};
static_assert(sizeof(LargeThreadCache) == 40);

// The free list: every free chunk, sorted by capacity, with one entry point
// per capacity class and the search counters.
struct LargeFreeList {
  static constexpr uint32_t CLASSES = 156;
  uint64_t head;  // links
  uint64_t tail;
  uint64_t buckets[CLASSES];  // first chunk (link) of each class, or 0
  uint32_t indexSearches;
  uint32_t indexSteps;
  uint32_t requests;
  uint32_t instantHits;
  uint32_t listSteps;
};

struct LargeEngine {
  static constexpr uint64_t ORDINARY_AREA = 524288;
  // The smallest remainder a split leaves.
  static constexpr uint64_t MIN_SPLIT_REST = 8232;
  // Chunks above 512 KB serve only requests within this much of their size.
  static constexpr uint64_t BIG_REUSE_SLACK = 16384;
  // Object bytes plus these make a chunk's capacity.
  static constexpr uint64_t CHUNK_OVERHEAD = 104;
  // The array requests (object bytes with the extra granule) the LARGE
  // path accepts.
  static constexpr uint64_t MAX_ARRAY_REQUEST = MemoryManager::MAX_LARGE_ARRAY_REQUEST;
  static constexpr uint64_t MIN_ARRAY_REQUEST = MemoryManager::MIN_LARGE_ARRAY_REQUEST;

  // "vex.disable.tll": keeps every thread cache disabled.
  static constinit inline bool tllDisabled = false;

  // Start-up: takes the heap region's second area; false when it cannot.
  static bool init() noexcept;
  // Start-up (memory manager): counters 0, free list and lists empty.
  static void reset() noexcept;

  // Heap lock held: an object of `granules` x 8 bytes with the retry loop
  // and the out-of-memory line; the object header, bit 1 set when the
  // memory is known to be zero; 0 when the failure path gave up.
  static uint64_t allocate(thread::ExecEnv* ee, uint64_t granules, bool cacheFlag) noexcept;
  // Heap lock held: one attempt of the shared chunk allocation, or 0.
  static uint64_t allocateChunk(thread::ExecEnv* ee, uint64_t granules, bool cacheFlag) noexcept;
  // No lock: from the thread's cached chunk, or 0 (take the shared path).
  static uint64_t allocateFromCache(thread::ExecEnv* ee, uint64_t granules) noexcept;
  // Coalesces with free neighbours and inserts into the free list.
  static void free(LargeChunk* chunk) noexcept;

  // The collector's side.
  // The young list (link of its newest chunk) emptied; the area counts are
  // copied for the statistics.
  static uint64_t beginCollection() noexcept;
  // A thread's list of chunks allocated through its cache, emptied.
  static uint64_t takeThreadChunks(thread::ExecEnv* ee) noexcept;
  // The cached chunk back to the free list and the cache's counts into the
  // global ones; answers the committed bytes of the chunk returned.
  static uint64_t flushThreadCache(LargeThreadCache* cache) noexcept;
  // Heap lock held: the cache's committed and allocated bytes into the
  // global counters; the cached chunk stays.
  static void chargeThreadCache(LargeThreadCache* cache) noexcept;
  // Thread exit, heap lock held: the cache flushed and disabled, and the
  // chunks allocated through it moved to the young list.
  static void releaseThread(thread::ExecEnv* ee) noexcept;
  static void resetCounters() noexcept;
  static void survive(LargeChunk* chunk) noexcept;
  static void freeDead(LargeChunk* chunk) noexcept;
  static void flushPendingFree() noexcept;
  // Decommits up to `bytes` (rounded up to the page size) of free chunks and
  // gives empty areas back; answers the bytes released.
  static uint64_t releaseMemory(uint64_t bytes) noexcept;
  static void printStatistics(int fd) noexcept;

  // The in-place growth check of a LARGE object: never grows in place.
  static bool expandInPlace(uint64_t objectHeader, uint64_t newSize) noexcept;

  // The capacity class of c bytes (0 to 155).
  static uint32_t capacityClass(uint64_t c) noexcept;

  // ---- Read-only views for heap walkers and tests ----
  struct Counters {
    uint64_t used;
    uint64_t busy;
    uint64_t committed;
    uint64_t reserved;
    uint64_t freeCommitted;
    uint64_t capacityCount;
    uint32_t ordinaryAreas;
    uint32_t bigAreas;
    uint32_t ordinaryAreasAtStart;
    uint32_t bigAreasAtStart;
  };
  static Counters counters() noexcept;
  static const LargeFreeList& freeList() noexcept;
  static LargeChunk* youngList() noexcept;
  // A member of the circular old list, or null.
  static LargeChunk* oldList() noexcept;
  static LargeChunk* pendingFree() noexcept;
  // Calls fn(area start, area size, ctx) for every area, ascending.
  static void forEachArea(void (*fn)(uint64_t start, uint64_t size, void* ctx), void* ctx) noexcept;
  // Checks every area (chunks tile it, neighbour links, decommitted ranges),
  // the free list (sorted, states, buckets), the young and old lists, the
  // given threads' lists and the counters. True when all hold; otherwise the
  // first problem is written to `message`.
  static bool validate(thread::ExecEnv* const* threads, uint32_t threadCount, char* message,
                       size_t size) noexcept;
  // The collector's LARGE sweep, world stopped:
  // gathers the lists, flushes the given threads' caches, resets the
  // counters, visits every allocated chunk in descending address order and
  // keeps those `isLive` accepts (their mark bit cleared), then flushes the
  // pending chunk.
  static void sweep(thread::ExecEnv* const* threads, uint32_t threadCount,
                    bool (*isLive)(uint64_t objectHeader, void* ctx), void* ctx) noexcept;
};

}  // namespace qkrn::memory::jalloc
