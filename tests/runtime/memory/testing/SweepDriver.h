// A test-only sweep driver that plays the collector with the allocator's own
// operations, the world stopped (the caller has parked every thread):
//   1. retire: every heaplet (the threads' and the shared ones), every
//      free-object index;
//   2. dead-mark the unswept parts of the blocks on the global lists;
//   3. mark what the threads hold (the live objects given, and every object
//      on a finalizable list);
//   4. relist or release SMALL and KEY blocks: no live bytes -> the page
//      goes back to the heap; below 90% live -> cursor reset, onto the
//      global list of its class; denser -> walked (marks cleared, the rest
//      dead) and left unlisted;
//   5. sweep NORMAL blocks: a block with nothing live goes back, otherwise
//      its free chunks go onto the index that owns it (the shared index when
//      its owner is gone);
//   6. sweep LARGE through the LARGE engine's sweep contract;
//   7. restart every index, count the used bytes again, give free memory back.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qvm::testing {

struct SweepStats {
  uint64_t liveBytes = 0;
  uint64_t releasedPages = 0;
  uint64_t relistedBlocks = 0;
  uint64_t denseBlocks = 0;
  uint64_t normalFreeBytes = 0;
  uint64_t decommittedBytes = 0;
};

struct SweepDriverOptions {
  // The memory-manager areas of every thread (parked or about to run).
  std::vector<void*> threads;
  // Object headers that are live.
  std::vector<uint64_t> liveHeaders;
  // LARGE objects are swept through the LARGE engine's contract: chunks
  // whose object header is marked are kept (the mark cleared), the rest
  // freed; with `shrink`, the engine's free memory is given back too.
  bool largeSweep = true;
  // Give committed free block pages back to the system.
  bool shrink = true;
};

SweepStats sweepHeap(const SweepDriverOptions& options);

}  // namespace qvm::testing
