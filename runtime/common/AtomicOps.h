// Atomic operations on words shared between threads.
//
// On a machine with several processors each operation is a locked
// read-modify-write (or a full fence); on a single processor a plain
// instruction is atomic enough, so the lock is left out. The choice follows
// the kernel's multiprocessor flag, which start-up sets once.
#pragma once

#include <cstdint>

namespace qkrn::common {

struct AtomicOps {
  // Whether the process runs on several processors. Start-up sets it from
  // the processor count before any second thread exists.
  static constinit inline bool multiprocessor = true;

  // 1 when *address held `expected` and now holds `value`, else 0.
  static int cas32(uint32_t* address, uint32_t expected, uint32_t value) noexcept {
    if (!multiprocessor) {
      if (*address != expected) return 0;
      *address = value;
      return 1;
    }
    return __atomic_compare_exchange_n(address, &expected, value, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST)
               ? 1
               : 0;
  }

  static int cas64(uint64_t* address, uint64_t expected, uint64_t value) noexcept {
    if (!multiprocessor) {
      if (*address != expected) return 0;
      *address = value;
      return 1;
    }
    return __atomic_compare_exchange_n(address, &expected, value, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST)
               ? 1
               : 0;
  }

  static void or32(uint32_t* address, uint32_t bits) noexcept {
    if (multiprocessor) {
      __atomic_fetch_or(address, bits, __ATOMIC_SEQ_CST);
    } else {
      *address |= bits;
    }
  }

  static void and32(uint32_t* address, uint32_t bits) noexcept {
    if (multiprocessor) {
      __atomic_fetch_and(address, bits, __ATOMIC_SEQ_CST);
    } else {
      *address &= bits;
    }
  }

  // Adds a signed delta to a u32.
  static void add32(uint32_t* address, int32_t delta) noexcept {
    if (multiprocessor) {
      __atomic_fetch_add(address, static_cast<uint32_t>(delta), __ATOMIC_SEQ_CST);
    } else {
      *address += static_cast<uint32_t>(delta);
    }
  }

  // Adds a signed delta; 1 when the result is zero.
  static int add32TestZero(uint32_t* address, int32_t delta) noexcept {
    uint32_t result;
    if (multiprocessor) {
      result = __atomic_add_fetch(address, static_cast<uint32_t>(delta), __ATOMIC_SEQ_CST);
    } else {
      result = (*address += static_cast<uint32_t>(delta));
    }
    return result == 0 ? 1 : 0;
  }

  static void fence() noexcept {
    if (multiprocessor) __atomic_thread_fence(__ATOMIC_SEQ_CST);
  }
};

}  // namespace qkrn::common
