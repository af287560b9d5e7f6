// The natives of java.lang.invoke.MethodHandleNatives: member-name
// resolution through the class-loading resolver; and MethodHandle's
// signature-polymorphic methods called reflectively.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang::invoke {

struct MethodHandleNatives {
  // Fills the member name's declaring class, flags, slot and (for a method)
  // entry point from the member the reference kind reaches from `caller`;
  // an already resolved member name (slot >= 0 or an entry point) is
  // answered as it is. Null with the linkage error pending.
  static uint64_t resolve(thread::ExecEnv* env, uint64_t self, uint64_t caller) noexcept;
  // MethodHandle.invokeExact and invoke called reflectively (compiled sites
  // never reach a body): UnsupportedOperationException with java 17's text.
  static uint64_t invokeExactReflectively(thread::ExecEnv* env, uint64_t self,
                                          uint64_t args) noexcept;
  static uint64_t invokeReflectively(thread::ExecEnv* env, uint64_t self, uint64_t args) noexcept;
};

}  // namespace qkrn::natives::lang::invoke
