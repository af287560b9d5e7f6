// The dispatch layer between the allocation routines and the NORMAL and
// LARGE engines: the thread's own free-object pool or LARGE cache first, then
// the shared engine under the heap lock, raising OutOfMemoryError (after
// releasing the lock) when it gives up. Sizes are in granules; NORMAL
// requests carry one granule more than the object.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::jalloc::engines {

struct AllocEngines {
  // Heap lock held: the shared engine for `granules` (the request, extra
  // granule included), with the thread's own index made first when the
  // settings ask for it. On failure the lock is released, OutOfMemoryError
  // is pending and 0 is answered. The chunk is counted in the used bytes.
  static uint64_t allocateNormalLocked(thread::ExecEnv* ee, uint32_t granules,
                                       bool contended) noexcept;
  // A NORMAL chunk for an object of `granules` (g + 1 are requested): the
  // thread's pool, else the shared engine. 0 with OutOfMemoryError pending.
  static uint64_t allocateNormal(thread::ExecEnv* ee, uint32_t granules) noexcept;
  // SMALL for at most 32 granules unless the copy mode is 8 or 9, else
  // NORMAL. 0 with OutOfMemoryError pending.
  static uint64_t allocateSmallOrNormal(thread::ExecEnv* ee, uint32_t granules,
                                        uint32_t mode) noexcept;
  // Heap lock held: a LARGE chunk of `granules` (the whole request) from the
  // shared engine; `cacheFlag` lets the engine refill the thread's cache. On
  // failure the lock is released, OutOfMemoryError is pending and 0 is
  // answered. The answer is the object header, bit 1 set when the memory is
  // known to be zero.
  static uint64_t allocateLargeLocked(thread::ExecEnv* ee, uint64_t granules,
                                      bool cacheFlag) noexcept;
  // The thread's LARGE cache, else the shared engine under the heap lock.
  static uint64_t allocateLarge(thread::ExecEnv* ee, uint64_t granules, bool cacheFlag) noexcept;
  // Grows an object in place to `granules` (object size, extra granule
  // excluded): in the thread's pool when `inPool` and it fits; otherwise the
  // LARGE engine runs its growth check under the heap lock and never grows
  // in place. The object, or 0.
  static uint64_t expandInPlace(thread::ExecEnv* ee, uint64_t object, bool inPool,
                                uint32_t granules) noexcept;
  static void throwNegativeArraySize(thread::ExecEnv* ee) noexcept;
};

}  // namespace qkrn::memory::jalloc::engines
