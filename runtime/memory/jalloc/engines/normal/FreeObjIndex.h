// Free chunks of NORMAL blocks and the indexes that find them again.
//
// A free chunk is a stretch of a NORMAL block's cell area with a header word
// (its size in the size bits plus the FREE tag) and, 16 bytes in, the link to
// the next chunk of its list. A `FreeObjIndex` keeps one list per exact chunk
// size in granules, a 2,048-bit map of the nonempty lists with a summary bit
// per pair of map words, a one-answer search cache, and a current chunk from
// which requests are carved. Each thread with a free-object pool owns an
// index; one shared index serves everything else under the heap lock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::memory::jalloc::engines::normal {

// Settings of the pools and the shared NORMAL engine (the option code fills
// them; tests install their own).
struct FreeObjPoolSettings {
  // "vex.disable.tlfop", stored inverted: threads may get their own index.
  bool poolsEnabled = true;
  // "vex.create.tlfop.on.contention": an own index only after contention on
  // the heap lock.
  bool createOnContention = false;
  // "vex.enable.tpm": the shared engine skips the shared lists and the budget
  // check; new NORMAL blocks belong to the requesting thread's index.
  bool enableTpm = false;
  static constinit inline FreeObjPoolSettings* current = nullptr;
  static const FreeObjPoolSettings& get() noexcept;
};

struct FreeChunk {
  static constexpr uint32_t FREE = 0x20000;
  static constexpr uint32_t SIZE_MASK = 0x3ff8;
  // A remainder is split off only when it exceeds this many bytes.
  static constexpr uint64_t SPLIT_SLACK = 256;

  uint32_t header;
  uint8_t unused[12];
  FreeChunk* next;

  uint64_t size() const noexcept { return header & SIZE_MASK; }
  uint64_t address() const noexcept { return reinterpret_cast<uint64_t>(this); }
  static FreeChunk* at(uint64_t address) noexcept { return reinterpret_cast<FreeChunk*>(address); }
  // Writes a free chunk of `bytes` at `address` with an empty link.
  static FreeChunk* format(uint64_t address, uint64_t bytes) noexcept;
  // Splits `bytes` off the front of the chunk when more than 256 bytes would
  // remain: the chunk's size becomes `bytes` (its other header bits kept) and
  // the remainder is answered; otherwise the whole chunk is used (its size
  // unchanged) and null is answered.
  static FreeChunk* carve(FreeChunk* chunk, uint64_t bytes) noexcept;
  // The chunk becomes an object of its size: the FREE tag and the link go;
  // its address is answered.
  uint64_t handOut() noexcept {
    header &= ~FREE;
    next = nullptr;
    return address();
  }
};
static_assert(offsetof(FreeChunk, next) == 16);
static_assert(sizeof(FreeChunk) == 24);

// The search structure over an index's lists.
struct FreeSizeIndex {
  // The answer when no list can serve.
  static constexpr uint32_t NONE = 0x80000005u;
  static constexpr uint32_t RESET_BOUND = 0x80000006u;
  static constexpr uint32_t RESET_FOUND = 3;
  static constexpr uint32_t LISTS = 2048;
  static constexpr uint32_t WORDS = LISTS / 64;

  uint32_t minFailed;    // requests of at least this many granules fail
  uint32_t lastRequest;  // the cached answer serves lastRequest..lastFound
  uint32_t lastFound;
  uint32_t padding;
  uint64_t summary;  // bit k: words 2k or 2k + 1 nonzero
  uint64_t words[WORDS];

  void reset() noexcept;
  void resetCache() noexcept {
    lastRequest = RESET_BOUND;
    lastFound = RESET_FOUND;
  }
  // The smallest nonempty list of at least n granules, or NONE.
  uint32_t find(uint32_t n) noexcept;
  // Records a found answer for a request of n granules.
  void record(uint32_t n, uint32_t answer) noexcept;
  bool test(uint32_t m) const noexcept { return (words[m / 64] >> (m % 64)) & 1; }
  // List m became nonempty, or empty.
  void listFilled(uint32_t m) noexcept;
  void listEmptied(uint32_t m) noexcept;
};

struct FreeObjIndex {
  static constexpr int32_t CURRENT_MIN_RESET = 0x7fffffff;
  // Pending bytes are flushed to the global counter beyond this sum.
  static constexpr uint32_t FLUSH_BYTES = 0x200000;

  FreeChunk* current;
  int32_t currentMin;
  uint32_t padding;
  FreeChunk* heads[FreeSizeIndex::LISTS];
  FreeSizeIndex sizeIndex;
  uint32_t pendingBytes;
  uint32_t padding2;

  static FreeObjIndex* init(FreeObjIndex* index) noexcept;
  // A malloc'ed, initialised index, or null when malloc fails.
  static FreeObjIndex* create() noexcept;
  // A chunk of exactly `bytes` or a little more (its size in the header's
  // size bits, the FREE tag cleared), or null; counts nothing.
  static uint64_t allocate(FreeObjIndex* index, uint64_t bytes) noexcept;
  // Removes the head of list `listSize`, carves `bytes` from it and keeps the
  // remainder as the index's current chunk.
  static uint64_t takeFromList(FreeObjIndex* index, uint32_t listSize, uint64_t bytes) noexcept;
  // The same on the shared index; the remainder becomes the holder's current
  // chunk.
  static uint64_t takeFromListFor(FreeObjIndex* shared, uint32_t listSize, uint64_t bytes,
                                  FreeObjIndex* holder) noexcept;
  // Pushes a free chunk onto the list of its size, keeping the map exact.
  static void push(FreeObjIndex* index, FreeChunk* chunk) noexcept;
  // Makes `chunk` the current chunk, or pushes the smaller of it and the
  // current one when there is a current chunk already.
  static void adoptRemainder(FreeObjIndex* index, FreeChunk* chunk) noexcept;
  // A sweep's chain onto the shared index; nothing when "vex.enable.tpm" is
  // set (the second form pushes regardless).
  static void pushShared(FreeChunk* chain) noexcept;
  static void pushSharedAlways(FreeChunk* chain) noexcept;
  static FreeObjIndex* shared() noexcept;
  // Carves `bytes` from the current chunk, which must hold them.
  static uint64_t carveCurrent(FreeObjIndex* index, uint64_t bytes) noexcept;
};

// The `threadLocalFreeObjPool` field of a thread's memory-manager area.
struct ThreadLocalFreeObjPool {
  uint8_t enabled;  // 1 exactly when `index` is the thread's own
  uint8_t padding[7];
  FreeObjIndex* index;

  // Thread start: the shared index, disabled.
  void init() noexcept {
    enabled = 0;
    index = FreeObjIndex::shared();
  }
  bool hasOwnIndex() const noexcept { return index != nullptr && index != FreeObjIndex::shared(); }
  // A chunk from the thread's own index (counted in its pending bytes), or
  // null.
  static uint64_t allocate(ThreadLocalFreeObjPool* pool, uint32_t granules) noexcept;
  // Grows an object by absorbing the current chunk right after it; the
  // object, or null when that chunk is not there or too small.
  static uint64_t growInPlace(ThreadLocalFreeObjPool* pool, uint64_t object,
                              uint32_t granules) noexcept;
  // The sweep's entry: every chunk of the chain is marked FREE with its size
  // (the first one's size given), unlinked and pushed onto the list of its
  // size; the map is rebuilt by `restart`.
  static void pushFree(FreeObjIndex* index, FreeChunk* chain, uint64_t firstSize) noexcept;
  // Before a collection: no current chunk, lists and size index emptied,
  // pending bytes added to the used bytes.
  static void retire(FreeObjIndex* index) noexcept;
  // After a collection: the map rebuilt from the lists, the cache reset.
  static void restart(FreeObjIndex* index) noexcept;
  static void ensureOwnIndex(ThreadLocalFreeObjPool* pool) noexcept;
  // Thread end: the own index's pending bytes counted and the index freed.
  static void release(ThreadLocalFreeObjPool* pool) noexcept;
  // The collector's per-thread wrappers.
  static void retirePool(ThreadLocalFreeObjPool* pool) noexcept;
  static void restartPool(ThreadLocalFreeObjPool* pool) noexcept;
  static void retireShared() noexcept;
  static void restartShared() noexcept;
};
static_assert(offsetof(ThreadLocalFreeObjPool, index) == 8);
static_assert(sizeof(ThreadLocalFreeObjPool) == 16);

}  // namespace qkrn::memory::jalloc::engines::normal
