// A test-only heap walker: checks, with the world stopped, that the heap is
// exactly what the allocator's structures say it is.
//
// - Every committed page of the block area: an in-use page is a SMALL, KEY
//   or NORMAL block, a record-pool page or a weak global-reference block;
//   its page-table entry matches its kind; a free page has an empty entry.
// - SMALL and KEY blocks: every cell handed out (up to freshStart, or the
//   heaplet's position for a block a heaplet owns) is a well-formed object,
//   a KEY pair, or a dead or free cell; cursor and freshStart lie on cell
//   boundaries; owner says whether the block is on a global list.
// - NORMAL blocks: objects and free chunks tile the 16,240-byte cell area;
//   each free chunk is on exactly one list of the right size, or is the
//   current chunk of exactly one index; every index's map, summary, cache
//   and failure bound agree with its lists.
// - Record-pool pages: header, capacity, free list and counts.
// - The global block lists: counts, tails, kinds, classes, no block twice.
// - The engine counters: free pages; in-use and busy bytes agree, and cover
//   the in-use block pages (the rest is LARGE memory in use).
// - The LARGE areas, through the LARGE engine's own read-only check (chunks
//   tile each area, states match list membership, the free list is sorted
//   with the right buckets, the counters add up).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvm::testing {

struct HeapWalkStats {
  uint64_t smallBlocks = 0, keyBlocks = 0, normalBlocks = 0, poolPages = 0, otherPages = 0;
  uint64_t freePages = 0;
  uint64_t objects = 0, deadCells = 0, freeChunks = 0, freeChunkBytes = 0;
  uint64_t listedBlocks = 0;
};

struct HeapWalkOptions {
  // The memory-manager areas of the threads whose heaplets and pools count.
  std::vector<void*> threads;
  // Free chunks on no list are tolerated (an index freed at thread exit
  // leaves its chunks to the next sweep); otherwise each is an error.
  bool orphanChunksAllowed = false;
  // Extra check of an object's type descriptor word (instances only).
  std::function<bool(uint64_t typeDesc)> isKnownType;
  // The LARGE engine's check: empty, or an error text. Empty function: the
  // LARGE engine's own check over the given threads (`largeAreas` on).
  std::function<std::string(const std::vector<void*>& threads)> largeCheck;
  bool largeAreas = true;
};

struct HeapWalkReport {
  std::vector<std::string> errors;
  HeapWalkStats stats;
  bool ok() const { return errors.empty(); }
  // The first few errors, one per line.
  std::string summary() const;
};

HeapWalkReport walkHeap(const HeapWalkOptions& options);

}  // namespace qvm::testing
