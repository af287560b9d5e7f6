// The marking engine: with the world stopped, one thread at a time marks
// what the roots, reference processing and finalization hand over, and the
// closure marks everything reachable from it.
//
// An object is marked by MARKED in its TSWord, and the live counter of its
// page (bits 5-15 of the page entry's low half, 8-byte units) grows by its
// size. Only objects whose header lies in a markable page (bit 0 of the low
// half) are marked; anything else is live and never marked, counted or
// scanned.
//
// The mark stack is one 32 KB segment, aligned to its size, from the heap
// region; its first word is never used, so it is empty exactly when the low
// 15 bits of top are 0. A push onto a full segment goes to overflow storage,
// which needs no memory: objects wait in lists linked through their own
// `typeDesc` word, per class, with the classes chained through their
// descriptor's `mmlElement` (first waiting object, next waiting class; the
// last class links to itself). Arrays of references never enter the stack:
// they wait on a list of their own, linked the same way, and get `ArrayTD`
// back when taken. While an object waits, nothing but this engine may read
// its descriptor word.
//
// Arguments named "object" accept an object address (header + 16) or a
// reference (header + 0x11); 0 is null.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::memory::gc {

// The mark stack's state; owned by the marking thread.
struct MarkStack {
  static constexpr uint64_t SEGMENT_SIZE = 32768;
  static constexpr uint64_t OFFSET_MASK = SEGMENT_SIZE - 1;
  static constexpr int DEFAULT_REFILL_RATIO = 25;

  // Takes the segment from the heap region ("Cannot commit mark stack" when
  // there is none); top := segment. The refill threshold already stored (the
  // default ratio, or one set before start-up) is kept.
  static void init() noexcept;
  // threshold := percent * 32,768 / 100, rounded down to a multiple of 8.
  static void setRefillRatio(int percent) noexcept;
  static bool isValidRefillRatio(int percent) noexcept { return percent >= 1 && percent <= 99; }
  // The setter of "vex.gc.markstack.refill.ratio": a valid value is
  // installed, an invalid one is refused with a warning on standard output
  // and the threshold stays. Answers whether the value was taken.
  static bool applyRefillRatioOption(int percent) noexcept;

  static bool isEmpty() noexcept { return (top & OFFSET_MASK) == 0; }
  static uint64_t filledBytes() noexcept { return top & OFFSET_MASK; }
  static uint32_t refillThreshold() noexcept { return threshold; }

  static constinit inline uint64_t segment = 0;
  static constinit inline uint64_t top = 0;
  static constinit inline uint32_t threshold = (DEFAULT_REFILL_RATIO * 32768 / 100) & ~7u;
};

// The timing of one of a cycle's four closures (main, f, s, p).
struct ClosureRecord {
  uint64_t previousDuration;
  uint64_t lastDuration;  // milliseconds
  uint8_t parallel;       // always 0: the closure runs on one thread
  uint32_t kind;          // 0 for main, 1 for the others
};

struct LiveHeap {
  uint64_t liveBytes;
  uint64_t totalBytes;
};

struct GCMarker {
  // Sets up the mark stack and clears the drained-class and reference-array
  // lists; part of the collector's start-up, after the heap region exists.
  static void init() noexcept;

  // Marks a root; an object outcome is pushed, and the stack is drained at
  // once when that brings it to the refill threshold.
  static void markRoot(uint64_t object) noexcept;
  // Sets the mark and counts the object's bytes on its page without queuing
  // it: what it refers to is not followed.
  static void markInPlace(uint64_t object) noexcept;
  // As markRoot, never draining.
  static void mark(uint64_t object) noexcept;
  // For a reference object (WEAK_REF): marks the object that reference
  // processing (the main thread's discovered set) keeps alive now, if any.
  static void markReferent(uint64_t object) noexcept;
  // Runs the closure until nothing is left.
  static void closure() noexcept;
  // Runs the closure and records its duration in milliseconds.
  static void timedClosure(ClosureRecord* record) noexcept;
  // Marked, or outside the markable pages.
  static bool isMarked(uint64_t object) noexcept;
  static bool isUnreachable(uint64_t object) noexcept { return !isMarked(object); }
  // The stack or any of the three lists holds something.
  static bool hasWork() noexcept;
  // Fatal "Mark stack is not empty on GC start" / "... on GC finish" when
  // work is left over.
  static void checkEmptyAtStart() noexcept;
  static void checkEmptyAtFinish() noexcept;
  // The live estimate after marking: the live counters of the active blocks
  // (the chain from `firstActiveBlock`, linked through the page table) over
  // 16 KB per block, and each marked LARGE object's size over its chunk's
  // capacity. `rangeFirstWords` holds the first word of each heap-range
  // entry: an even word names a LARGE chunk, an odd one a block chunk
  // (skipped).
  static void measureLiveHeap(LiveHeap* out, uint64_t firstActiveBlock,
                              const uint64_t* rangeFirstWords, size_t rangeCount) noexcept;

  // Drains the mark stack, following each object's first unmarked child
  // without a push.
  static void drain() noexcept;
  // Moves waiting objects from the overflow storage until the stack reaches
  // the threshold or nothing waits.
  static void refill() noexcept;

  // ---- Recording marking: a collection with "vex.gc.trace" verifies ----
  // Every reference is validated by the heap tracer before it is marked;
  // the first damage is reported and ends the process ("GC roots are
  // corrupted" for a root, "heap is corrupted" otherwise). The verifying
  // closure follows no first child directly and never drains early.
  static void recordingClosure() noexcept;
  // A root under the current root description (0 does nothing).
  static void recordRoot(uint64_t object) noexcept;
  // The same under a description of the object itself.
  static void recordDescribedRoot(uint64_t object) noexcept;
  // Marking from reference processing: validated, then marked.
  static void recordMark(uint64_t object) noexcept;
  // An object outside the collected pages whose reference slots are roots
  // (a class object): its slots verified and marked, the object never.
  static void recordObjectRoot(uint64_t header) noexcept;

  static constinit inline ClosureRecord mainRecord{0, 0, 0, 0};
  static constinit inline ClosureRecord fRecord{0, 0, 0, 1};
  static constinit inline ClosureRecord sRecord{0, 0, 0, 1};
  static constinit inline ClosureRecord pRecord{0, 0, 0, 1};

  // An observer of every root handed to markRoot, before it is marked
  // (tests that check which roots an enumeration finds); none by default.
  using RootHook = void (*)(uint64_t object) noexcept;
  static void setRootHook(RootHook hook) noexcept {
    __atomic_store_n(&rootHook, hook, __ATOMIC_RELEASE);
  }
  static constinit inline RootHook rootHook = nullptr;
  // The wall clock in microseconds; tests may install their own.
  using Clock = int64_t (*)() noexcept;
  static constinit inline Clock clock = nullptr;

  // Overflow and list heads (0: empty).
  static constinit inline uint64_t pendingClasses = 0;
  static constinit inline uint64_t drainedFirst = 0;
  static constinit inline uint64_t drainedClass = 0;
  static constinit inline uint64_t refArrays = 0;
};

}  // namespace qkrn::memory::gc
