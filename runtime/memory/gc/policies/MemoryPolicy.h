// The memory policy as the allocator sees it: the memory-manager state and
// the limits that bound heap growth. Until the collector brings the policy
// itself, the state is GREEN and growth is bounded by the heap limit alone;
// tests may set another state and limits.
#pragma once

#include <cstdint>

#include "runtime/memory/rtalloc/MemorySettings.h"

namespace qkrn::memory::gc::policies {

enum class MemoryState : uint32_t { BOOT = 0, GREEN = 1, RED = 2, OOM = 3, YELLOW = 4 };

struct MemoryPolicy {
  static MemoryState state() noexcept { return current; }
  // The byte limit that heap growth may reach in the current state.
  static uint64_t growthLimit() noexcept {
    switch (current) {
      case MemoryState::BOOT:
        return firstLimit;
      case MemoryState::GREEN: {
        const uint64_t limit = rtalloc::MemorySettings::getHeapLimit();
        return limit != 0 ? limit : rtalloc::MemorySettings::MAX_SIZE;
      }
      default:
        return secondLimit;
    }
  }

  // Clamps a pair of limits to the heap limit (or the maximum without one):
  // high' = min(high, limit), low' = min(low, high').
  struct Limits {
    uint64_t low;
    uint64_t high;
  };
  static Limits heapLimit(uint64_t low, uint64_t high) noexcept {
    const uint64_t set = rtalloc::MemorySettings::getHeapLimit();
    const uint64_t limit = set != 0 ? set : rtalloc::MemorySettings::MAX_SIZE;
    const uint64_t h = high < limit ? high : limit;
    return {low < h ? low : h, h};
  }

  static constinit inline MemoryState current = MemoryState::GREEN;
  // The boot limit (2 MB) and the limit of the other states.
  static constinit inline uint64_t firstLimit = 2097152;
  static constinit inline uint64_t secondLimit = rtalloc::MemorySettings::MAX_SIZE;
};

}  // namespace qkrn::memory::gc::policies
