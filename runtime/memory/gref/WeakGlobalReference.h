// JNI weak-global references and the runtime's own weak registries (monitor
// objects, class-loader registries, loader constraints, the string pool).
// A handle is a slot address + 2, as for global references; the slots live
// in 16 KB blocks outside the object graph, 2,042 to a block after its
// header. A free slot holds the next free slot's address with bit 1 set (2
// ends the list); an in-use slot holds the object reference, or 0 once the
// collector cleared it (its object died), so a cleared handle decodes to
// null until it is deleted.
//
// The table's lock is a critical section taken GC-safe; the collector's
// steps run with the world stopped and take no lock.
#pragma once

#include <cstdint>

namespace qkrn::memory::gref {

struct WeakGlobalReference {
  static constexpr uint32_t BLOCK_SIZE = 16384;
  static constexpr uint32_t BLOCK_SLOTS = 2042;

  // A handle of a new weak slot holding the object; null for null. When no
  // block can be had the preallocated OutOfMemoryError is pending (the lock
  // released) and the answer is null.
  static uint64_t create(uint64_t object) noexcept;
  // Frees the slot; null ignored; a value without bit 1 and a slot already
  // free are counted as misuses, nothing else.
  static void deleteReference(uint64_t handle) noexcept;
  static bool isWeakGlobalReference(uint64_t ref) noexcept;
  // Sets the slot to 0 (the monitors' clearing; one atomic store).
  static void clear(uint64_t handle) noexcept;
  // The object, or null once cleared.
  static uint64_t read(uint64_t handle) noexcept;

  struct Counters {
    int32_t live;
    int32_t blocks;
    int32_t adds;
    int32_t deletes;
    int32_t notWeakDeletes;
    int32_t doubleDeletes;
    int32_t totalFree;
  };
  static Counters counters() noexcept;
  // " WeakGRefs total %d in %d blocks, add %d, del %d | del misuses
  // notweak/dbl %d/%d\n".
  static void printStatistics(int fd) noexcept;

  // Tests: the next `count` block allocations fail.
  static void failNextBlocks(int count) noexcept;
};

struct WeakRefTable {
  // Collector step (world stopped, after reference processing): every
  // in-use, non-zero slot whose object was not marked becomes 0. Answers
  // how many were cleared.
  static uint32_t clearUnmarked() noexcept;
  // Compaction step (world stopped): every in-use, non-zero slot whose
  // object lies in a page being compacted (page-table tag 4) and carries the
  // moved bit gets the object's displacement (its header's type-descriptor
  // word) added: as is to an odd word, shifted left by 16 to an even one.
  // Answers how many slots moved.
  static uint32_t updateMoved() noexcept;
  // Collector step: returns wholly free blocks while at least a block's
  // worth of slots is free.
  static void releaseEmptyBlocks() noexcept;
};

}  // namespace qkrn::memory::gref
