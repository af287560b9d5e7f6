// The pairs of words a stack-trace capture records, kept on the capturing
// thread's own stack: the first 64 pairs in the buffer itself, later ones in
// an overflow array of native memory that starts with room for 64 pairs and
// doubles whenever it is full.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::excepts::stacktrace {

struct FrameBuffer {
  static constexpr int32_t INLINE_PAIRS = 64;

  struct Pair {
    uint64_t first;
    uint64_t second;
  };

  int32_t count;
  int32_t overflowCapacity;  // in pairs
  Pair pairs[INLINE_PAIRS];
  Pair* overflow;  // null until needed

  void init() noexcept;
  // Appends a pair; false with the preallocated OutOfMemoryError pending on
  // `ee` when the overflow array cannot grow.
  bool add(thread::ExecEnv* ee, uint64_t first, uint64_t second) noexcept;
  const Pair& at(int32_t i) const noexcept {
    return i < INLINE_PAIRS ? pairs[i] : overflow[i - INLINE_PAIRS];
  }
  // A new long[] of twice the count with the pairs in order (first word
  // first); 0 with the allocation's exception pending.
  uint64_t toLongArray(thread::ExecEnv* ee) const noexcept;
  void free() noexcept;
};

}  // namespace qkrn::excepts::stacktrace
