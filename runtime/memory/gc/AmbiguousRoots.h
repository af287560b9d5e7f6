// The conservative half of root enumeration: words of thread stacks and
// saved registers that may be object addresses. A candidate inside a LARGE
// object is resolved at once through the heap-range table; one in a page of
// the collected heap passes a seen-filter and waits in a buffer, which is
// sorted and resolved block by block, so each block is walked once per
// flush. A candidate keeps the object that contains it alive (or, with
// "vex.gc.reduce.conservatism", only the object whose header or object
// address it is) and flags its block as pinned for defragmentation.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

struct AmbiguousRoots {
  static constexpr uint32_t CAPACITY = 2048;
  static constexpr uint32_t FILTER_SLOTS = 4096;
  static constexpr uint32_t FILTER_PROBES = 6;
  // Buffer states.
  static constexpr uint32_t EMPTY = 1;
  static constexpr uint32_t UNSORTED = 2;
  static constexpr uint32_t SORTED = 3;
  static constexpr uint32_t WALKING = 4;
  // The block flag of a block that a stack word, register or local
  // reference refers into.
  static constexpr uint32_t BLOCK_PINNED_BY_ROOT = 0x4;

  static void init() noexcept;
  // Start of every collection, recording or not: the filter cleared, state
  // 2.
  static void prepare(bool recording) noexcept;
  static void consider(uint64_t candidate) noexcept;
  static void flush() noexcept;

  // The header of the object that qualifies for `address` under the
  // conservative rules, or 0. LARGE objects included; `large` tells which.
  static uint64_t resolve(uint64_t address, bool* large) noexcept;

  static uint32_t count() noexcept { return used; }
  static uint32_t state() noexcept { return bufferState; }

  static constinit inline uint32_t used = 0;
  static constinit inline uint32_t bufferState = EMPTY;
  static constinit inline uint64_t entries[CAPACITY] = {};
  static constinit inline uint64_t filter[FILTER_SLOTS] = {};
};

}  // namespace qkrn::memory::gc
