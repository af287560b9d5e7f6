// The native of Constructor.newInstance:
// NativeConstructorAccessorImpl.newInstance0 (a new instance, then the
// constructor's code through ReflectionMetaCall).
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::sun::reflect {

struct NativeConstructorAccessorImplNatives {
  // An abstract class: InstantiationException before anything is allocated.
  static uint64_t newInstance0(thread::ExecEnv* env, uint64_t constructor, uint64_t args) noexcept;
};

}  // namespace qkrn::natives::sun::reflect
