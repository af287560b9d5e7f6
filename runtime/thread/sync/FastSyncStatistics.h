// The kinds of lock statistics that the thin-lock paths could count. Counting
// is off: the thread record keeps no counters (its fastSyncStatCounters area
// is empty) and no path counts.
#pragma once

#include <cstdint>

namespace qkrn::thread::sync {

struct FastSyncStatistics {
  static constexpr bool ENABLED = false;

  enum Kind : uint8_t {
    UNRESERVED_LOCK = 0,
    UNCONTENDED_LOCK_AS_OWNER = 1,
    UNCONTENDED_LOCK_AS_OTHER = 2,
    HEAVY_LOCK = 3,
    NESTED_LOCK = 4,
    NESTED_LOCK_AS_OWNER = 5,
    FLAT_CONTENTION = 6,
    RECURSIVE_COUNT_1 = 7,
    RECURSIVE_COUNT_2 = 8,
    RECURSIVE_COUNT_3 = 9,
    RECURSIVE_COUNT_OVERFLOW = 10,
  };
};

}  // namespace qkrn::thread::sync
