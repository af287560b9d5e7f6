// The background GC thread: between collections it sleeps until the
// finalizer side wakes it, then checks every 400 ms whether the policy's
// ratio check is due and the used bytes have grown by 2 MB since the last
// collection; if so, and the heap lock is free at once, it requests a
// collection for reason 4 ("background ratio check"). The driver parks it
// before the world stops and releases it after the restart.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

struct BackgroundGC {
  static constexpr int64_t TICK_MILLIS = 400;
  static constexpr uint64_t GROWTH = 0x200000;
  static constexpr uint32_t REASON = 4;

  // Collector start-up: the events and the thread; false on any failure.
  static bool init() noexcept;
  static bool isStarted() noexcept;
  // The finalizer side: a round is over.
  static void wake() noexcept;
  // The driver: wake and tick set, wait until the thread has parked, reset
  // both; after the restart, release it.
  static void parkForCollection() noexcept;
  static void release() noexcept;
  // 1 while the thread is parked for a collection or runs a request.
  static uint8_t busy() noexcept;
};

}  // namespace qkrn::memory::gc
