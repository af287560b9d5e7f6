// The 32-bit lock word at the start of every object's body (reference - 1).
//
// Thin shape (SHAPE clear), for reserving thread T and second holder U:
//   bit 0       STATUS  T holds the lock
//   bits 1-7    OWNER   low seven bits of T's number
//   bit 8       SHAPE   0
//   bits 9-10   RCNT    re-entries beyond the first (0 to 3)
//   bits 11-17  OWNER   high seven bits of T's number
//   bits 18-31  OTHER   U's number while U holds the lock, else 0
// Inflated shape: SHAPE set, bits 9-31 the monitor number, bits 0-7 zero.
//
// A thread's masks (ExecEnv): F = tmaskFree (its owner bits), L =
// tmaskLocked1 = F | 1, O = tmaskOther (its number in OTHER). The words
// 0 (free), F (reserved, not held), L + k*0x200 (held k+1 times by T) and
// F + O + k*0x200 (held k+1 times by U) are the thin states.
#pragma once

#include <cstdint>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/declared/ThreadLayout.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::thread::sync {

struct LockWord {
  static constexpr uint32_t STATUS = LOCKWORD_STATUS;
  static constexpr uint32_t SHAPE = LOCKWORD_SHAPE;
  static constexpr uint32_t RCNT_MASK = LOCKWORD_RCNT_MASK;
  static constexpr uint32_t RCNT_INC = LOCKWORD_RCNT_INC;
  static constexpr uint32_t OWNER_MASK = LOCKWORD_OWNER_MASK;
  static constexpr uint32_t OTHER_MASK = LOCKWORD_OTHER_MASK;
  static constexpr uint32_t MONITOR_ID_MASK = LOCKWORD_MONITOR_ID_MASK;
  static constexpr uint32_t MONITOR_ID_SHIFT = LOCKWORD_MONITOR_ID_SHIFT;
  static constexpr uint32_t FREE_OBJECT = LOCKWORD_FREE_OBJECT;

  // The lock word and the header word of an object reference.
  static uint32_t* of(uint64_t ref) noexcept { return &jobject::Ref(ref).body()->lockWord; }
  static uint32_t* tsWordOf(uint64_t ref) noexcept { return &jobject::Ref(ref).header()->tsWord; }
  static uint32_t load(uint64_t ref) noexcept { return __atomic_load_n(of(ref), __ATOMIC_ACQUIRE); }
  static bool isFlatContended(uint64_t ref) noexcept {
    return (__atomic_load_n(tsWordOf(ref), __ATOMIC_ACQUIRE) & TSWORD_FLC_MASK) != 0;
  }
  static void setFlatContention(uint64_t ref) noexcept;

  static constexpr bool isInflated(uint32_t w) noexcept { return (w & SHAPE) != 0; }
  // No holder and not inflated.
  static constexpr bool isFree(uint32_t w) noexcept { return (w & LOCKWORD_HOLDERS_OR_SHAPE) == 0; }
  static constexpr uint32_t holdCount(uint32_t w) noexcept {
    return ((w & RCNT_MASK) >> LOCKWORD_RCNT_SHIFT) + 1;
  }
  static constexpr uint32_t monitorId(uint32_t w) noexcept {
    return (w & MONITOR_ID_MASK) >> MONITOR_ID_SHIFT;
  }
  static constexpr uint32_t ownerNumber(uint32_t w) noexcept {
    return ((w & 0xfe) >> 1) | (((w & 0x3f800) >> 11) << 7);
  }
  static constexpr uint32_t otherNumber(uint32_t w) noexcept { return w >> LOCKWORD_OTHER_SHIFT; }
  static constexpr uint32_t inflatedWord(uint32_t monitorId) noexcept {
    return (monitorId << MONITOR_ID_SHIFT) | SHAPE;
  }
  static constexpr uint32_t ownerBits(uint32_t n) noexcept {
    return ((n & 0x7f) << 1) | ((n >> 7) << 11);
  }
  static constexpr uint32_t lockedWord(uint32_t n) noexcept { return ownerBits(n) | STATUS; }

  // The record of the thread that holds the lock, or null.
  static ExecEnv* ownerOf(uint32_t w) noexcept;
  static bool isHeldBy(uint32_t w, const ExecEnv* record) noexcept;
  // Whether the current thread (the given record) holds the object's lock.
  static bool holdsLock(const ExecEnv* self, uint64_t ref) noexcept;
};

}  // namespace qkrn::thread::sync
