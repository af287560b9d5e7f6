/*
 * Resolves a lock word, thin or inflated, to the thread that holds it, and sets an object's
 * flat-contention bit.
 */
#include "runtime/thread/sync/LockWord.h"

#include "runtime/common/AtomicOps.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/ThreadIds.h"
#include "runtime/thread/sync/Monitors.h"

namespace qkrn::thread::sync {

void LockWord::setFlatContention(uint64_t ref) noexcept {
  common::AtomicOps::or32(tsWordOf(ref), TSWORD_FLC_MASK);
}

ExecEnv* LockWord::ownerOf(uint32_t w) noexcept {
  if (w == 0) return nullptr;
  if (isInflated(w)) {
    Monitor* m = Monitors::get(monitorId(w));
    return m == nullptr ? nullptr : m->holder();
  }
  // OTHER is tested before STATUS: the word F + O carries the reserving thread's number too, but U
  // is the holder.
  if (w & OTHER_MASK) return ThreadIds::get(otherNumber(w));
  if (w & STATUS) return ThreadIds::get(ownerNumber(w));
  return nullptr;
}

bool LockWord::isHeldBy(uint32_t w, const ExecEnv* record) noexcept {
  if (isInflated(w)) {
    Monitor* m = Monitors::get(monitorId(w));
    return m != nullptr && m->holder() == record;
  }
  // Masking drops the re-entry count, so L + 2*0x200, held three times, still compares equal to L.
  return (w & LOCKWORD_OWNER_STATUS_MASK) == record->tmaskLocked1 ||
         (w & OTHER_MASK) == record->tmaskOther;
}

bool LockWord::holdsLock(const ExecEnv* self, uint64_t ref) noexcept {
  return isHeldBy(load(ref), self);
}

}  // namespace qkrn::thread::sync
