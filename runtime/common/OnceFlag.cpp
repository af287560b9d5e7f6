/*
 * Runs work at most once per flag by combining a lock word with a done mark that is tested before
 * and after the lock is won. A false result is final too: it is stored and never retried.
 */
#include "runtime/common/OnceFlag.h"

#include <time.h>

#include "runtime/common/MultiCPUenv.h"

namespace qkrn::common {

namespace {

// A full fence, needed only when other processors may observe the stores.
void fenceIfMultiprocessor() noexcept {
  if (__atomic_load_n(&Q2J_multiCPUenv, __ATOMIC_RELAXED) != 0)
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

void sleepTenMilliseconds() noexcept {
  timespec delay{0, 10 * 1000 * 1000};
  // When a signal interrupts the sleep, nanosleep leaves the remaining time in delay, so the loop
  // sleeps only the rest.
  while (::nanosleep(&delay, &delay) != 0) {
  }
}

}  // namespace

bool OnceFlag::isDone() const noexcept {
  return __atomic_load_n(&done, __ATOMIC_ACQUIRE) != 0;
}

bool OnceFlag::run(Work work, void* context) noexcept {
  for (;;) {
    if (isDone()) return __atomic_load_n(&result, __ATOMIC_ACQUIRE) != 0;
    std::uint32_t expected = 0;
    if (__atomic_compare_exchange_n(&lock, &expected, 1u, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE)) {
      if (isDone()) {
        // Another caller finished between our test and the lock.
        __atomic_store_n(&lock, 0u, __ATOMIC_RELEASE);
        fenceIfMultiprocessor();
        continue;
      }
      // The lock is held during the work, so work that calls run on the same flag would wait
      // forever.
      const bool value = work(context);
      __atomic_store_n(&result, static_cast<std::uint8_t>(value ? 1 : 0), __ATOMIC_RELEASE);
      fenceIfMultiprocessor();
      // The result must be stored before done, because a caller that sees done set reads the
      // result without taking the lock.
      __atomic_store_n(&done, std::uint8_t{1}, __ATOMIC_RELEASE);
      fenceIfMultiprocessor();
      __atomic_store_n(&lock, 0u, __ATOMIC_RELEASE);
      fenceIfMultiprocessor();
      return value;
    }
    sleepTenMilliseconds();
  }
}

}  // namespace qkrn::common
