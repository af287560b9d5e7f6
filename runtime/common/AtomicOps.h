// Atomic operations on words shared between threads.
//
// On a machine with several processors each operation is a locked
// read-modify-write (or a full fence); on a single processor the same
// instruction without the bus lock is atomic enough, so the prefix is left
// out. The choice follows the multiprocessor flag `Q2J_multiCPUenv`
// (MultiCPUenv.h), which start-up sets once before any second thread exists.
// The instructions are written out, so that the unlocked forms are single
// read-modify-write instructions as well, never a compiler's load and store.
#pragma once

#include <cstdint>

#include "runtime/common/MultiCPUenv.h"

namespace qkrn::common {

struct AtomicOps {
  // Whether the process runs on several processors: the flag itself.
  static constexpr uint64_t& multiprocessor = Q2J_multiCPUenv;

  // 1 when *address held `expected` and now holds `value`, else 0.
  static int cas32(uint32_t* address, uint32_t expected, uint32_t value) noexcept {
    bool ok;
    if (multiprocessor) {
      asm volatile("lock cmpxchgl %3, %1"
                   : "+a"(expected), "+m"(*address), "=@ccz"(ok)
                   : "r"(value)
                   : "memory");
    } else {
      asm volatile("cmpxchgl %3, %1"
                   : "+a"(expected), "+m"(*address), "=@ccz"(ok)
                   : "r"(value)
                   : "memory");
    }
    return ok ? 1 : 0;
  }

  static int cas64(uint64_t* address, uint64_t expected, uint64_t value) noexcept {
    bool ok;
    if (multiprocessor) {
      asm volatile("lock cmpxchgq %3, %1"
                   : "+a"(expected), "+m"(*address), "=@ccz"(ok)
                   : "r"(value)
                   : "memory");
    } else {
      asm volatile("cmpxchgq %3, %1"
                   : "+a"(expected), "+m"(*address), "=@ccz"(ok)
                   : "r"(value)
                   : "memory");
    }
    return ok ? 1 : 0;
  }

  static void or32(uint32_t* address, uint32_t bits) noexcept {
    if (multiprocessor) {
      asm volatile("lock orl %1, %0" : "+m"(*address) : "ir"(bits) : "memory", "cc");
    } else {
      asm volatile("orl %1, %0" : "+m"(*address) : "ir"(bits) : "memory", "cc");
    }
  }

  static void and32(uint32_t* address, uint32_t bits) noexcept {
    if (multiprocessor) {
      asm volatile("lock andl %1, %0" : "+m"(*address) : "ir"(bits) : "memory", "cc");
    } else {
      asm volatile("andl %1, %0" : "+m"(*address) : "ir"(bits) : "memory", "cc");
    }
  }

  // Adds a signed delta to a u32.
  static void add32(uint32_t* address, int32_t delta) noexcept {
    if (multiprocessor) {
      asm volatile("lock addl %1, %0" : "+m"(*address) : "ir"(delta) : "memory", "cc");
    } else {
      asm volatile("addl %1, %0" : "+m"(*address) : "ir"(delta) : "memory", "cc");
    }
  }

  // Adds a signed delta; 1 when the result is zero.
  static int add32TestZero(uint32_t* address, int32_t delta) noexcept {
    bool zero;
    if (multiprocessor) {
      asm volatile("lock addl %2, %0" : "+m"(*address), "=@ccz"(zero) : "ir"(delta) : "memory");
    } else {
      asm volatile("addl %2, %0" : "+m"(*address), "=@ccz"(zero) : "ir"(delta) : "memory");
    }
    return zero ? 1 : 0;
  }

  // A full fence: a locked add of 0 at the stack top; nothing on a single
  // processor.
  static void fence() noexcept {
    if (multiprocessor) asm volatile("lock addl $0, (%%rsp)" ::: "memory", "cc");
  }
};

}  // namespace qkrn::common
