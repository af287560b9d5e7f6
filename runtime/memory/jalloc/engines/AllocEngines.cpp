/*
 * Routes allocation requests to the SMALL, NORMAL and LARGE engines and turns their failures into
 * Java exceptions. NORMAL and LARGE requests first try memory owned by the thread, without the
 * heap lock, and take the lock only when that fails. The two Locked methods share one rule: on
 * success the heap lock is still held and the caller releases it, while on failure they have
 * already released it, thrown and returned 0.
 */
#include "runtime/memory/jalloc/engines/AllocEngines.h"

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/HeapLock.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/NormalEngine.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"

namespace qkrn::memory::jalloc::engines {

namespace {

using normal::FreeObjPoolSettings;
using normal::ThreadLocalFreeObjPool;

ThreadLocalFreeObjPool* poolOf(thread::ExecEnv* ee) noexcept {
  return &ThreadLocalMMData::of(ee)->pool;
}

}  // namespace

// Expects the heap lock held and a granule count that already includes the extra granule.
uint64_t AllocEngines::allocateNormalLocked(thread::ExecEnv* ee, uint32_t granules,
                                            bool contended) noexcept {
  ThreadLocalFreeObjPool* pool = poolOf(ee);
  const FreeObjPoolSettings& s = FreeObjPoolSettings::get();
  // A thread without a pool gets its own index here, before the allocation, so that remainders
  // already go to it. With createOnContention set, this waits until the thread has met a contended
  // lock.
  if (!pool->enabled && s.poolsEnabled && (!s.createOnContention || contended))
    ThreadLocalFreeObjPool::ensureOwnIndex(pool);
  const uint64_t bytes = uint64_t{granules} * 8;
  const uint64_t chunk = NormalEngine::allocate(ee, bytes, pool->index);
  if (chunk == 0) {
    // The lock is released before the throw, because creating the exception may itself need to
    // allocate.
    MemoryManager::unlockHeap();
    excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return 0;
  }
  MemoryManager::addUsed(static_cast<int64_t>(bytes));
  return chunk;
}

uint64_t AllocEngines::allocateNormal(thread::ExecEnv* ee, uint32_t granules) noexcept {
  ThreadLocalFreeObjPool* pool = poolOf(ee);
  if (pool->enabled) {
    if (const uint64_t chunk = ThreadLocalFreeObjPool::allocate(pool, granules + 1)) return chunk;
  }
  // Waiting for the lock is GC-safe: the holder may be requesting a collection.
  const bool contended = !HeapLock::tryLock() && HeapLock::lock_gc_aware() != 0;
  const uint64_t chunk = allocateNormalLocked(ee, granules + 1, contended);
  // A result of 0 means the lock is already released, so unlocking again here would be wrong.
  if (chunk != 0) MemoryManager::unlockHeap();
  return chunk;
}

uint64_t AllocEngines::allocateSmallOrNormal(thread::ExecEnv* ee, uint32_t granules,
                                             uint32_t mode) noexcept {
  // Modes 8 and 9 go to the NORMAL path however small the request is.
  if (granules <= small::SmallEngine::MAX_GRANULES && mode != 8 && mode != 9) {
    if (granules < Heaplets::MIN_GRANULES) granules = Heaplets::MIN_GRANULES;
    const uint64_t cell =
        small::SmallEngine::allocateCell(&ThreadLocalMMData::of(ee)->heaplets, granules, false);
    if (cell == 0) excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return cell;
  }
  return allocateNormal(ee, granules);
}

uint64_t AllocEngines::allocateLargeLocked(thread::ExecEnv* ee, uint64_t granules,
                                           bool cacheFlag) noexcept {
  const uint64_t header = LargeEngine::allocate(ee, granules, cacheFlag);
  if (header == 0) {
    MemoryManager::unlockHeap();
    excepts::StandardExceptions::throwOutOfMemoryError(ee);
  }
  return header;
}

uint64_t AllocEngines::allocateLarge(thread::ExecEnv* ee, uint64_t granules,
                                     bool cacheFlag) noexcept {
  if (const uint64_t header = LargeEngine::allocateFromCache(ee, granules)) return header;
  MemoryManager::lockHeap();
  const uint64_t header = allocateLargeLocked(ee, granules, cacheFlag);
  if (header != 0) MemoryManager::unlockHeap();
  return header;
}

uint64_t AllocEngines::expandInPlace(thread::ExecEnv* ee, uint64_t object, bool inPool,
                                     uint32_t granules) noexcept {
  if (inPool) {
    ThreadLocalFreeObjPool* pool = poolOf(ee);
    // The extra granule counts towards the limit of 2,030, so 2,029 is the largest request that
    // can grow here.
    if (!pool->enabled || granules + 1 > NormalEngine::MAX_IN_PLACE_GRANULES) return 0;
    return ThreadLocalFreeObjPool::growInPlace(pool, object, granules + 1);
  }
  // A LARGE request carries the extra granule too.
  MemoryManager::lockHeap();
  // The count is widened before the addition so that it cannot wrap at 32 bits; 2,000 granules ask
  // for 16,008 bytes.
  const bool grown = LargeEngine::expandInPlace(object, (uint64_t{granules} + 1) * 8);
  MemoryManager::unlockHeap();
  return grown ? object : 0;
}

void AllocEngines::throwNegativeArraySize(thread::ExecEnv* ee) noexcept {
  excepts::StandardExceptions::throwNegativeArraySizeException(ee);
}

}  // namespace qkrn::memory::jalloc::engines
