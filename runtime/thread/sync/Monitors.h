// The table of inflated monitors. A monitor's number is its index: slot n of
// a number in use holds the monitor's address; the low 32 bits of a free slot
// hold the next free number (0xffffffff ends the list). The table starts with
// 4,096 slots and doubles when full, up to 8,388,608 (the numbers that fit in
// an inflated lock word). Freed numbers are reused last-in first-out before
// the table grows.
//
// Readers (every inflated entry and exit, including the hand-written ones)
// read the table pointer and the slot without the lock: a slot is written
// before its number is published in any lock word, and growing copies every
// slot before the new table replaces the old one. Old tables stay readable
// for the life of the process.
//
// Every numbered monitor is also on the in-use list, a lock-free stack
// changed only by compare-and-swap, which reclaim walks to free the monitors
// of dead objects.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/thread/sync/Monitor.h"

// The monitor table as the hand-written entries read it.
extern "C" {
extern uint64_t* qkrn_monitorTable;
extern uint32_t qkrn_monitorCapacity;
}

namespace qkrn::thread::sync {

struct Monitors {
  static constexpr uint32_t kInitialCapacity = 4096;
  static constexpr uint32_t kMaxCapacity = LOCKWORD_MAX_MONITORS;
  static constexpr uint32_t kNoNumber = 0xffffffff;

  // Start-up; false (with "Not enough memory to initialize monitors" pending
  // on `self` when it is not null) when the table or the pool cannot be had.
  static bool init(ExecEnv* self) noexcept;

  // A new numbered monitor for the object, on the in-use list; null with an
  // OutOfMemoryError pending on `self` when none can be had.
  static Monitor* allocate(ExecEnv* self, uint64_t ref) noexcept;
  // Numbers; false with "Reached hard limit of Java monitors" (or the
  // table's allocation failure) pending.
  static bool assignNumber(ExecEnv* self, Monitor* m) noexcept;
  static void releaseNumber(Monitor* m) noexcept;
  static bool grow(ExecEnv* self) noexcept;

  // Frees every monitor whose object has died.
  static void reclaim() noexcept;
  // Detaches the monitor of an object that is being freed: the lock word
  // becomes 0 and the monitor's reference is cleared, so the next reclaim
  // frees it.
  static void releaseMonitor(uint64_t ref) noexcept;

  // The monitor of a number in use (null for a free or unknown number).
  static Monitor* get(uint32_t id) noexcept {
    uint64_t* table = __atomic_load_n(&slots, __ATOMIC_ACQUIRE);
    if (table == nullptr || id >= __atomic_load_n(&capacity, __ATOMIC_ACQUIRE)) return nullptr;
    uint64_t v = __atomic_load_n(&table[id], __ATOMIC_ACQUIRE);
    if (v < 0x100000000ull) return nullptr;
    return reinterpret_cast<Monitor*>(v);
  }
  static Monitor* ofWord(uint32_t w) noexcept { return get(w >> LOCKWORD_MONITOR_ID_SHIFT); }

  static uint32_t currentCapacity() noexcept { return capacity; }
  static uint32_t usedNumbers() noexcept { return used; }
  // Tests: a lower hard limit for the table (a power of two times 4,096).
  static void setHardLimitForTesting(uint32_t limit) noexcept { hardLimit = limit; }
  // Tests: an empty table again (monitors in use are leaked on purpose).
  static void resetForTesting() noexcept;

  static constexpr uint64_t*& slots = qkrn_monitorTable;
  static constexpr uint32_t& capacity = qkrn_monitorCapacity;

 private:
  static constinit inline uint32_t used = 0;
  static constinit inline uint32_t freeHead = kNoNumber;
  static constinit inline uint32_t hardLimit = kMaxCapacity;
  static constinit inline Monitor* inUseHead = nullptr;
  static constinit inline os::CriticalSection lock{};
};

}  // namespace qkrn::thread::sync
