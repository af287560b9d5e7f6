// The native of Method.invoke: NativeMethodAccessorImpl.invoke0 (the
// method's code found from its declaring class's reflection data, the call
// made through ReflectionMetaCall, the result boxed).
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::sun::reflect {

struct NativeMethodAccessorImplNatives {
  // A static method's class is initialised first and the receiver ignored;
  // an instance method needs a receiver (NullPointerException) that is an
  // instance of the declaring class (IllegalArgumentException "object is not
  // an instance of declaring class") and runs its override.
  static uint64_t invoke0(thread::ExecEnv* env, uint64_t method, uint64_t receiver,
                          uint64_t args) noexcept;
};

}  // namespace qkrn::natives::sun::reflect
