// The native of sun.misc.Unsafe that defines classes with a host class.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::sun::misc {

struct UnsafeNatives {
  // Defines the class of the bytes in the loader of `hostClass`, with its
  // host's access and registered with no loader; null with the error
  // pending.
  static uint64_t defineAnonymousClass0(thread::ExecEnv* env, uint64_t self, uint64_t hostClass,
                                        uint64_t data) noexcept;
};

}  // namespace qkrn::natives::sun::misc
