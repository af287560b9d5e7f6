// System.arraycopy: the checks in their fixed order (null, not an array,
// type compatibility, bounds), a forward block copy whose head aligns the
// destination to 16 bytes, and the checked copy for one array copied onto a
// higher index of itself (backward) and for reference arrays of different
// types (a store check per element; the elements before a failing one stay
// copied).
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang {

struct ArrayCopyNatives {
  static void arraycopy(thread::ExecEnv* env, uint64_t src, int32_t srcPos, uint64_t dst,
                        int32_t dstPos, int32_t length) noexcept;
  static void checkedCopy(thread::ExecEnv* env, uint64_t src, int32_t srcPos, uint64_t dst,
                          int32_t dstPos, int32_t length) noexcept;
  // The bulk copy of n bytes: the non-temporal form from half the largest
  // cache up (every copy when no cache size was detected).
  static void blockCopy(const void* source, void* destination, int64_t n) noexcept;
};

}  // namespace qkrn::natives::lang
