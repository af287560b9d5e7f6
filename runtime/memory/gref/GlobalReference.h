// JNI global references: a handle is the address of an 8-byte slot plus 2
// (WRAPPER_FLAG), so bit 1 is set and bit 0 clear, while an object reference
// (and a local reference) is odd with bit 1 clear. A slot holds the object
// reference; decoding reads it as an `Eop` (odd: the reference; else the
// word >> 16, so a cleared slot gives null).
//
// Strong slots live in blocks of 4,096 that never move; every slot of a
// block is registered as a direct global reference, so each collection
// marks the slots' objects as roots. An index free list outside the heap
// hands the slots out: next[i] = -1 marks index i in use, a free index holds
// the next free one, -2 ends the list. Only an index that is in use is
// freed: a second DeleteGlobalRef of one handle is counted as a misuse and
// changes nothing else.
#pragma once

#include <cstdint>

namespace qkrn::memory::gref {

struct GlobalReference {
  static constexpr uint64_t WRAPPER_FLAG = 2;
  static constexpr int32_t BLOCK_SLOTS = 4096;

  // A handle of a new strong slot holding the object; null for null. On
  // exhausted memory null with OutOfMemoryError pending ("Not enough memory
  // to initialize global references storage" the first time, "Failed to
  // expand global reference storage" later).
  static uint64_t create(uint64_t object) noexcept;
  // Frees the slot; null, a handle in no block, and a slot already free
  // change nothing (the last one is counted).
  static void deleteReference(uint64_t handle) noexcept;
  // True for a handle of an in-use strong slot.
  static bool isGlobalReference(uint64_t ref) noexcept;

  // The object of a handle (global or weak: the slot's word as an `Eop`).
  static uint64_t decode(uint64_t handle) noexcept {
    const uint64_t word = *reinterpret_cast<const uint64_t*>(handle - WRAPPER_FLAG);
    return (word & 1) != 0 ? word : word >> 16;
  }
  static uint64_t handleOf(const uint64_t* slot) noexcept {
    return reinterpret_cast<uint64_t>(slot) + WRAPPER_FLAG;
  }

  struct Counters {
    int32_t live;
    int32_t adds;
    int32_t deletes;
    int32_t doubleDeletes;
    int32_t blocks;
  };
  static Counters counters() noexcept;
  // " GRefs total %d, add %d, del %d\n" (live, adds, deletes).
  static void printStatistics(int fd) noexcept;

  // Tests: the next `count` growths of the index array fail.
  static void failNextGrowths(int count) noexcept;
};

}  // namespace qkrn::memory::gref
