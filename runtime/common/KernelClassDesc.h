// Descriptors of the kernel's own Java-level classes whose instances the
// kernel makes before any class is compiled (byte strings, the compiler
// arguments record): static storage for a class descriptor and its name,
// filled once as a prepared, initialised run-time class.
#pragma once

#include <sched.h>

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::common {

struct KernelClassDesc {
  alignas(16) unsigned char bytes[sizeof(typedesc::ClassTypeDesc) + 8];
  char name[48];

  typedesc::ClassTypeDesc* td() noexcept {
    return reinterpret_cast<typedesc::ClassTypeDesc*>(bytes);
  }
  // A class of `level` below java.lang.Object whose instances take `size`
  // bytes with the header; its display holds itself at its level.
  void build(const char* dottedName, uint32_t size, uint32_t level) noexcept;

  // Runs build() once for the state word (0 unbuilt, 1 building, 2 ready):
  // the first caller builds, the others wait until it is done.
  template <typename Build>
  static void once(int* state, Build build) noexcept {
    if (__atomic_load_n(state, __ATOMIC_ACQUIRE) == 2) return;
    int expected = 0;
    if (__atomic_compare_exchange_n(state, &expected, 1, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE)) {
      build();
      __atomic_store_n(state, 2, __ATOMIC_RELEASE);
      return;
    }
    while (__atomic_load_n(state, __ATOMIC_ACQUIRE) != 2) sched_yield();
  }
};

}  // namespace qkrn::common
