// A thread's pool of JNI local references: a growable array of 8-byte
// entries from the runtime's native allocator (never a heap object) that
// keeps the objects handed to native code reachable and in place. Entries
// below `index` hold an object reference (odd), 0 (a deleted entry) or 1 (a
// frame marker). The pool lives in the thread record (`localRefsPool`), is
// used only by its own thread and needs no lock; the collector reads it as
// roots, so growth copies and switches the array while the thread is UNSAFE
// and calls the allocator only inside GC-safe sections.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ThreadLayout.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jni {

struct LocalRefsPool {
  using Pool = jobject::LocalRefsPoolLayout;

  static constexpr uint32_t INITIAL_CAPACITY = 64;
  static constexpr uint64_t FRAME_MARKER = 1;
  // The most entries one request may ask for (2^28); larger or negative
  // counts are refused without touching the allocator.
  static constexpr int64_t MAX_REQUEST = int64_t{1} << 28;

  // Capacity 64, empty; the allocation inside a GC-safe section of the
  // calling thread. Answers the pool, or null when the allocation failed.
  static Pool* create(Pool* pool) noexcept;
  // The same without the GC-safe section (plain thread-record constructor).
  static Pool* createPlain(Pool* pool) noexcept;
  static void destroy(Pool* pool) noexcept;
  static void destroyPlain(Pool* pool) noexcept;

  // True when n more entries fit, growing the array if needed (capacity
  // max(2 * size, index + n)); false, the pool unchanged, when growth failed
  // or n is negative or above MAX_REQUEST. Sums and byte counts are 64-bit.
  static bool ensureCapacity(Pool* pool, thread::ExecEnv* ee, int64_t n) noexcept;
  static bool add(Pool* pool, thread::ExecEnv* ee, uint64_t object) noexcept;
  static bool addIfNotNull(Pool* pool, thread::ExecEnv* ee, uint64_t object) noexcept;
  // Room for n + 1 entries, then the marker.
  static bool pushFrame(Pool* pool, thread::ExecEnv* ee, int64_t n) noexcept;
  // Drops the topmost marker and everything above it; no marker empties the
  // pool.
  static void popFrame(Pool* pool) noexcept;
  // Removes one entry holding the object: the top entry trims the pool to
  // just above the highest non-zero entry below it (a marker stops the
  // trim), a lower one (searched downward, across markers) becomes 0.
  static void remove(Pool* pool, uint64_t object) noexcept;
  static uint64_t* allocEntries(uint64_t n) noexcept;

  // Visits the live entries (neither 0 nor a marker) in ascending order.
  struct Iterator {
    const Pool* pool;
    uint32_t position;
  };
  static void iterate(Iterator* it, const Pool* pool) noexcept;
  static bool hasNext(const Iterator* it) noexcept { return it->position < it->pool->index; }
  static uint64_t next(Iterator* it) noexcept;
  static void skip(Iterator* it) noexcept;

  static uint64_t* entries(const Pool* pool) noexcept {
    return reinterpret_cast<uint64_t*>(pool->objects);
  }
};

}  // namespace qkrn::jni
