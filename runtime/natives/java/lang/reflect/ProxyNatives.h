// java.lang.reflect.Proxy.defineClass0: defines a proxy class's bytes in a
// loader (null: the boot loader), without a protection domain or source.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang::reflect {

struct ProxyNatives {
  // The new class; null with the loading error pending.
  static uint64_t defineClass0(thread::ExecEnv* env, uint64_t loader, uint64_t name, uint64_t bytes,
                               int32_t offset, int32_t length) noexcept;
};

}  // namespace qkrn::natives::lang::reflect
