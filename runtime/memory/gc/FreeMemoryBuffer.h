// Memory that collections freed and keep committed for reuse, handled as a
// pair: block memory (the heap region's free committed block pages) and large
// memory (committed bytes inside free LARGE chunks). After each collection
// the buffer gives back what was buffered before it (half of it after
// System.gc()) and keeps what the collection freed itself, unless buffering
// is off ("vex.gc.disable.buffering") or memory is short (a state other than
// BOOT and GREEN), when it gives back everything. An allocation that grows
// the heap by one kind first gives back its shortfall from the other kind.
//
// onGCStart, onGCFree and report run on the collecting thread with the world
// stopped; release and releaseForGrowth run in allocation paths under the
// heap lock, which also guards the running total.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

// Bytes of block memory and of large memory.
struct MemoryPair {
  uint64_t block;
  uint64_t large;
  bool operator==(const MemoryPair&) const = default;
};

struct FreeMemoryBuffer {
  // Where the buffer reads its two sizes and gives memory back; tests
  // replace them to drive the rule over chosen sizes and states.
  struct Sources {
    uint64_t (*blockBytes)() noexcept;          // committed free block memory
    uint64_t (*largeBytes)() noexcept;          // committed free large memory
    uint64_t (*shrinkHeap)(uint64_t) noexcept;  // block memory given back by an allocation
    // Block memory given back by the collector, at most `limit` decommit calls.
    uint64_t (*shrinkHeapLimited)(uint64_t, uint32_t limit) noexcept;
    uint64_t (*releaseLarge)(uint64_t) noexcept;  // large memory given back
    uint32_t (*memoryState)() noexcept;           // the memory manager's state
  };
  static const Sources DEFAULT_SOURCES;
  static constinit Sources sources;

  // "vex.gc.disable.buffering": every collection gives back both buffers.
  static constinit inline bool disabled = false;
  // "vex.gc.buffer.flush.limit": decommit calls a collection may make when it
  // gives block memory back; -1 (all bits set) is no limit.
  static constinit inline int64_t flushLimit = -1;

  // The pairs of the report (see the statistics line).
  static constinit inline MemoryPair beforeGC = {};
  static constinit inline MemoryPair gcAdded = {};
  static constinit inline MemoryPair gcFlushed = {};
  static constinit inline MemoryPair mutatorFlushed = {};
  static constinit inline MemoryPair mutatorFlushedReported = {};
  static constexpr MemoryPair EXTRA_GC_FLUSHED = {0, 0};

  // The bytes buffered of one kind (large memory when `large`).
  static uint64_t buffered(bool large) noexcept;
  // Start of a collection: before GC := the two sizes; the running total
  // moves to the reported pair and restarts at 0.
  static void onGCStart() noexcept;
  // The "Free memory" phase of a collection with the given reason.
  static void onGCFree(uint32_t reason) noexcept;
  // Gives back n bytes from both buffers in proportion to their sizes; true
  // when at least n went back (always for n = 0).
  static bool release(uint64_t n) noexcept;
  // Before the heap grows by n bytes of one kind (large memory when `large`)
  // whose buffer holds less: gives the shortfall back from the other kind.
  static void releaseForGrowth(uint64_t n, bool large) noexcept;
  // Writes the buffering line of the statistics record.
  static void report(int fd) noexcept;

  // The rule's parts, for the collection with reason r in state s.
  static uint64_t olderShare(uint64_t x, uint32_t reason, uint32_t state, bool off) noexcept;
  static uint64_t newerShare(uint64_t x, uint32_t reason, uint32_t state, bool off) noexcept;
  // The block part of a release of n bytes from buffers of b and l bytes:
  // n x b / (b + l) computed without overflow (n when l is 0).
  static uint64_t blockPart(uint64_t n, uint64_t b, uint64_t l) noexcept;
  // Back to the state of start-up (all pairs 0).
  static void reset() noexcept;
};

}  // namespace qkrn::memory::gc
