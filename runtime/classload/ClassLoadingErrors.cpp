/*
 * Copies error messages into a shared ring before handing them to StandardExceptions. Both raise
 * paths go through keep, which claims a slot with an atomic counter, so threads may raise at the
 * same time without a lock.
 */
#include "runtime/classload/ClassLoadingErrors.h"

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::classload {

namespace {

constinit char* kept[ClassLoadingErrors::kKept] = {};
constinit unsigned next = 0;

// The message's copy in the ring (the message itself when no copy can be
// made).
const char* keep(const char* message) noexcept {
  if (message == nullptr) return nullptr;
  char* copy = memory::rtalloc::RuntimeAllocator::checkedInstance.duplicate(message);
  if (copy == nullptr) return message;
  // The counter picks the slot modulo 64: the 65th message gets 64 from the counter, lands in slot
  // 0 and frees the first one. Its wrap at 2^32 keeps the sequence, as 64 divides 2^32.
  const unsigned slot = __atomic_fetch_add(&next, 1u, __ATOMIC_RELAXED) % ClassLoadingErrors::kKept;
  // The exchange hands each old copy to exactly one thread, so no copy is freed twice.
  char* old = __atomic_exchange_n(&kept[slot], copy, __ATOMIC_ACQ_REL);
  if (old != nullptr) memory::rtalloc::RuntimeAllocator::checkedInstance.release(old);
  return copy;
}

}  // namespace

void ClassLoadingErrors::raise(thread::ExecEnv* ee, const char* className,
                               const char* message) noexcept {
  excepts::StandardExceptions::raiseNamed(ee, className, keep(message));
}

void ClassLoadingErrors::raiseObject(thread::ExecEnv* ee, const char* className, uint64_t exception,
                                     const char* message) noexcept {
  excepts::StandardExceptions::lastClassName = className;
  excepts::StandardExceptions::raise(ee, exception, keep(message));
}

}  // namespace qkrn::classload
