/*
 * Keeps a thread's local references in a growable array used as a stack, where index is the next
 * free slot and size the capacity. Besides objects it holds frame markers, which popFrame cuts
 * back to, and zeros left by remove; the iterator passes over both. Allocation and release run
 * GC-safe, while entries are changed outside those sections. Growth therefore also has to preserve
 * the thread's saved register context.
 */
#include "runtime/jni/LocalRefsPool.h"

#include <cstring>

#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::jni {

namespace {

using memory::gc::sections::GCSafe;
using memory::rtalloc::RuntimeAllocator;

// Runs fn() with the thread GC-safe: registers and stack end saved first,
// the state second (a collector that sees the thread safe finds its roots
// recorded), unsafe again and a poll after. A thread without a record, or
// one already safe, just runs it.
template <typename Fn>
auto inGCSafeSection(thread::ExecEnv* ee, Fn&& fn) noexcept {
  // A caller that is already safe must stay so; leaving the region here would end its section
  // early.
  if (ee == nullptr || GCSafe::isSafe(ee)) return fn();
  GCSafe::enterGCSafeRegion(ee);
  // The result is held in a variable, so fn must return a value; callers with nothing to report
  // return 0.
  auto result = fn();
  GCSafe::leaveGCSafeRegion(ee);
  return result;
}

// Works only for a pool embedded in a thread record, as it steps back by the field's offset.
thread::ExecEnv* owner(LocalRefsPool::Pool* pool) noexcept {
  return reinterpret_cast<thread::ExecEnv*>(reinterpret_cast<char*>(pool) - EXECENV_localRefsPool);
}

}  // namespace

uint64_t* LocalRefsPool::allocEntries(uint64_t n) noexcept {
  return static_cast<uint64_t*>(RuntimeAllocator::checkedInstance.allocateWords(n));
}

LocalRefsPool::Pool* LocalRefsPool::createPlain(Pool* pool) noexcept {
  pool->index = 0;
  pool->size = INITIAL_CAPACITY;
  pool->objects = reinterpret_cast<uint64_t>(allocEntries(INITIAL_CAPACITY));
  if (pool->objects == 0) {
    // With size 0 the pool counts as never created, and a later add tries the allocation again
    // through ensureCapacity.
    pool->size = 0;
    return nullptr;
  }
  return pool;
}

LocalRefsPool::Pool* LocalRefsPool::create(Pool* pool) noexcept {
  thread::ExecEnv* ee = GCSafe::currentExecEnv();
  return inGCSafeSection(ee, [&] { return createPlain(pool); });
}

void LocalRefsPool::destroyPlain(Pool* pool) noexcept {
  if (pool->objects != 0) {
    RuntimeAllocator::checkedInstance.release(reinterpret_cast<void*>(pool->objects));
  }
  // Back to the empty state, so a second destroy releases nothing.
  pool->objects = 0;
  pool->size = 0;
  pool->index = 0;
}

void LocalRefsPool::destroy(Pool* pool) noexcept {
  thread::ExecEnv* ee = GCSafe::currentExecEnv();
  inGCSafeSection(ee, [&] {
    destroyPlain(pool);
    return 0;
  });
}

bool LocalRefsPool::ensureCapacity(Pool* pool, thread::ExecEnv* ee, int64_t n) noexcept {
  if (n < 0 || n > MAX_REQUEST) return false;
  // Computed in 64 bits so that index + n cannot wrap. With size 64 and index 60, n = 10 needs 70
  // and grows to 128, while n = 100 needs 160 and gets exactly that.
  const uint64_t needed = uint64_t{pool->index} + static_cast<uint64_t>(n);
  if (needed <= pool->size) return true;
  uint64_t capacity = 2 * uint64_t{pool->size};
  if (capacity < needed) capacity = needed;
  // A pool that was never created starts at the initial capacity.
  if (pool->size == 0 && capacity < INITIAL_CAPACITY) capacity = INITIAL_CAPACITY;
  if (capacity > UINT32_MAX) return false;
  if (ee == nullptr) ee = owner(pool);
  // The dump must keep describing the native caller's context: the GC-safe
  // sections below overwrite it.
  uint64_t saved[16];
  std::memcpy(saved, ee->regDump, sizeof saved);
  const uint32_t savedSize = ee->regDumpSize;
  // Needed on the failure path as well, since the allocation attempt has already gone through a
  // GC-safe section. Slot 4 is the saved rsp.
  auto restore = [&] {
    std::memcpy(ee->regDump, saved, sizeof saved);
    ee->regDumpSize = savedSize;
    ee->stackEnd = saved[4];
  };
  uint64_t* fresh = inGCSafeSection(ee, [&] { return allocEntries(capacity); });
  if (fresh == nullptr) {
    restore();
    return false;
  }
  // Copied and switched while the thread is UNSAFE: a collection never sees
  // a half-copied pool.
  uint64_t* old = entries(pool);
  if (old != nullptr) std::memcpy(fresh, old, uint64_t{pool->size} * sizeof(uint64_t));
  pool->objects = reinterpret_cast<uint64_t>(fresh);
  pool->size = static_cast<uint32_t>(capacity);
  // Released only after the pool points at the new array, because a collection may run during this
  // GC-safe section and must not find the old one in use.
  if (old != nullptr) {
    inGCSafeSection(ee, [&] {
      RuntimeAllocator::checkedInstance.release(old);
      return 0;
    });
  }
  restore();
  return true;
}

bool LocalRefsPool::add(Pool* pool, thread::ExecEnv* ee, uint64_t object) noexcept {
  if (pool->index >= pool->size && !ensureCapacity(pool, ee, 1)) return false;
  entries(pool)[pool->index++] = object;
  return true;
}

bool LocalRefsPool::addIfNotNull(Pool* pool, thread::ExecEnv* ee, uint64_t object) noexcept {
  return object == 0 || add(pool, ee, object);
}

bool LocalRefsPool::pushFrame(Pool* pool, thread::ExecEnv* ee, int64_t n) noexcept {
  // One slot more than asked for, to hold the marker. n must stay below MAX_REQUEST so that n + 1
  // is still accepted.
  if (n < 0 || n >= MAX_REQUEST || !ensureCapacity(pool, ee, n + 1)) return false;
  entries(pool)[pool->index++] = FRAME_MARKER;
  return true;
}

// Drops the newest marker and everything above it: [A, marker, B, C] goes from index 4 to 1.
// Without a marker the whole pool is emptied.
void LocalRefsPool::popFrame(Pool* pool) noexcept {
  uint64_t* e = entries(pool);
  uint32_t i = pool->index;
  while (i > 0) {
    --i;
    if (e[i] == FRAME_MARKER) {
      pool->index = i;
      return;
    }
  }
  pool->index = 0;
}

void LocalRefsPool::remove(Pool* pool, uint64_t object) noexcept {
  if (object == 0 || pool->index == 0) return;
  uint64_t* e = entries(pool);
  uint32_t top = pool->index - 1;
  // Removing the top entry also drops the zeros directly below it: [A, 0, B] without B leaves
  // index 1.
  if (e[top] == object) {
    while (top > 0 && e[top - 1] == 0) --top;
    pool->index = top;
    return;
  }
  // Starts below the top, which was tested above, and clears just the newest match, across frame
  // markers too. The slot becomes 0 and nothing is shifted, so the other entries and markers keep
  // their places.
  for (uint32_t i = top; i-- > 0;) {
    if (e[i] == object) {
      e[i] = 0;
      return;
    }
  }
}

// Stops at a live object or with position equal to index, which marks the end.
void LocalRefsPool::skip(Iterator* it) noexcept {
  const uint64_t* e = entries(it->pool);
  while (it->position < it->pool->index &&
         (e[it->position] == 0 || e[it->position] == FRAME_MARKER)) {
    ++it->position;
  }
}

void LocalRefsPool::iterate(Iterator* it, const Pool* pool) noexcept {
  it->pool = pool;
  it->position = 0;
  skip(it);
}

// Call only while position is below the pool's index, as the read is not checked. The position
// then moves on to the next live object, so the end shows before another call.
uint64_t LocalRefsPool::next(Iterator* it) noexcept {
  const uint64_t value = entries(it->pool)[it->position++];
  skip(it);
  return value;
}

}  // namespace qkrn::jni
