// The SMALL and KEY engines: blocks of one cell size each, handed to
// heaplets; global per-class lists of blocks with reusable cells; heaplets
// shared by all threads for classes a thread allocates rarely.
#pragma once

#include <cstdint>

#include "runtime/memory/jalloc/BlockList.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/Heaplets.h"

namespace qkrn::memory::jalloc::engines::small {

struct SmallEngineSettings {
  // "vex.disable.tlh": every refill from the shared heaplets.
  bool disableTlh = false;
  // "vex.tlh.allocation.threshold" (0: no threshold, stored as -1).
  int32_t allocationThreshold = 100;
  // The processor-topology flag of start-up.
  bool multiprocessor = true;
  static constinit inline SmallEngineSettings* current = nullptr;
};

struct SmallEngine {
  static constexpr uint32_t MAX_GRANULES = 32;

  // Start-up (from the memory manager's init): lists and shared heaplets empty.
  static void reset() noexcept;

  // A fresh SMALL or KEY block of a class, or null when no page can be had.
  static HeapBlock* newBlock(uint32_t granules, bool key) noexcept;

  // Refills the thread's heaplet of a class and answers a cell (the zero
  // flag in bits 0-1; SMALL cells carry their size in the first word), or 0
  // when the heap is exhausted: the caller raises OutOfMemoryError.
  static uint64_t refillHeaplet(Heaplets* heaplets, uint32_t granules, bool key) noexcept;
  // The refill body with the heap lock held: answers 1 when the thread's
  // heaplet got a block (always tried when `forcePrivate`), else 0 with a
  // cell from the shared heaplet in `*cell` (0 when the heap is exhausted).
  static int refillHeapletLocked(Heaplets* heaplets, uint32_t granules, bool key, bool forcePrivate,
                                 uint64_t* cell) noexcept;
  // With the heap lock held: a cell from the shared heaplet, or 0.
  static uint64_t allocateShared(uint32_t granules, bool key) noexcept;
  // With the heap lock held: a block for the class, or null after the
  // failure path gave up.
  static HeapBlock* takeBlock(uint32_t granules, bool key, bool shared) noexcept;

  // The whole allocation of one cell for the calling thread: fast path,
  // slow step, refill.
  static uint64_t allocateCell(Heaplets* heaplets, uint32_t granules, bool key) noexcept;

  static rtalloc::BlockList* globalList(uint32_t granules, bool key) noexcept;
  // The global lists as the collector uses them (heap lock held or world
  // stopped).
  static HeapBlock* takeFromList(uint32_t granules, bool key) noexcept;
  static void putOnList(HeapBlock* block) noexcept;
  // Every SMALL list, then every KEY list, appended to `out`; all emptied.
  static void concatenateAll(rtalloc::BlockList* out) noexcept;
  static bool allListsEmpty() noexcept;
  static Heaplets* sharedHeaplets() noexcept;
};

}  // namespace qkrn::memory::jalloc::engines::small
