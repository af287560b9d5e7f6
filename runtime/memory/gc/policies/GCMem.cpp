/*
 * Splits the heap's used and committed bytes between two pools and keeps a peak record for each.
 * The incremental pool is sized first and the other pool gets the remainder, so the two add up to
 * the clamped heap figures. Current usage is computed anew on each request; the peaks change only
 * when folded or reset.
 */
#include "runtime/memory/gc/policies/GCMem.h"

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"

namespace qkrn::memory::gc::policies {

namespace {

uint64_t smaller(uint64_t a, uint64_t b) noexcept {
  return a < b ? a : b;
}

uint64_t larger(uint64_t a, uint64_t b) noexcept {
  return a > b ? a : b;
}

[[noreturn]] void unknownPool(uint32_t pool) noexcept {
  // The position is the one the diagnostics have always named.
  errorhandling::report::FatalErrors::runtimeError(
      "runtime/memory/gc/policies/GCMem", 287, "Unknown memory pool %d", static_cast<int>(pool));
}

}  // namespace

PoolUsage GCMem::poolUsage(uint32_t pool) noexcept {
  if (pool > IGC_POOL) unknownPool(pool);
  const uint64_t max = MemoryManager::heapLimitOrMax();
  const MemoryPolicy::Limits heap =
      MemoryPolicy::heapLimit(MemoryManager::used(), MemoryManager::footprint());
  const uint64_t igcCommitted = smaller(igcSetSize(), heap.high);
  // Clamping to both the pool's committed bytes and the heap's used bytes keeps the subtractions
  // below from wrapping. In a heap with 30 MB used and 40 MB committed, a set of 8 MB with 5 MB
  // live would give 5/8 here and 25/32 for the rest.
  const uint64_t igcUsed = smaller(smaller(igcLiveBytes(), igcCommitted), heap.low);
  if (pool == IGC_POOL) return {0, igcUsed, igcCommitted, max};
  const MemoryPolicy::Limits rest =
      MemoryPolicy::heapLimit(heap.low - igcUsed, heap.high - igcCommitted);
  return {0, rest.low, rest.high, max};
}

void GCMem::peakUsage() noexcept {
  for (uint32_t pool = HEAP_POOL; pool <= IGC_POOL; ++pool) {
    const PoolUsage now = poolUsage(pool);
    PoolUsage& p = peaks[pool];
    // Each figure peaks separately, so a record can mix moments: 10 used of 20, then 8 of 30,
    // leaves 10 of 30.
    p = {larger(p.init, now.init), larger(p.used, now.used), larger(p.committed, now.committed),
         larger(p.max, now.max)};
  }
}

PoolUsage GCMem::peak(uint32_t pool) noexcept {
  if (pool > IGC_POOL) unknownPool(pool);
  return peaks[pool];
}

void GCMem::resetPeakUsage() noexcept {
  for (uint32_t pool = HEAP_POOL; pool <= IGC_POOL; ++pool) peaks[pool] = poolUsage(pool);
}

}  // namespace qkrn::memory::gc::policies
