#include "runtime/memory/gc/policies/MemoryPolicy.h"

#include "runtime/memory/gc/GC.h"

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/OomLog.h"

namespace qkrn::memory::gc::policies {

namespace {

// b - a, or 0 when a is larger.
uint64_t above(uint64_t b, uint64_t a) noexcept {
  return b > a ? b - a : 0;
}

}  // namespace

uint64_t MemoryPolicy::currentLimit() noexcept {
  switch (current) {
    case MemoryState::BOOT:
      // Only a failure collection leaves BOOT: while collections cannot run
      // (start-up, or "vex.gc.disable"), growth is bounded as in GREEN.
      return GC::collectionsEnabled() ? bootLimit : MemoryManager::heapLimitOrMax();
    case MemoryState::GREEN:
      return MemoryManager::heapLimitOrMax();
    default:
      return inflatedLimit;
  }
}

MemoryPolicy::Limits MemoryPolicy::heapLimit(uint64_t low, uint64_t high) noexcept {
  const uint64_t limit = MemoryManager::heapLimitOrMax();
  const uint64_t h = high < limit ? high : limit;
  return {low < h ? low : h, h};
}

bool MemoryPolicy::isGrowthCheckDue(uint64_t request) noexcept {
  const uint64_t busy = MemoryManager::busy();
  if (ratioCheckBusy > busy && busy + request >= ratioCheckBusy) return true;
  if (busy + request > currentLimit()) return true;
  const uint64_t growth = above(busy, busyAfterGC);
  return growth > 0 && (growth + request) / STEP > growth / STEP;
}

bool MemoryPolicy::isOverBudget(uint64_t request) noexcept {
  const uint64_t grown = above(MemoryManager::used(), usedAfterGC);
  return (grown + request) / STEP > grown / STEP;
}

int MemoryPolicy::shouldCollectBeforeGrowing(uint32_t attempt, int reason, uint64_t request,
                                             bool mayInflate) noexcept {
  if (reason == 5 || reason == 6) {
    switch (attempt) {
      case 0:
        return current == MemoryState::YELLOW && yellowCount == 4 ? COLLECT_FULL : COLLECT;
      case 1:
        return COLLECT_FULL;
      case 2:
        return mayInflate && tryInflate(request) ? COLLECT_INFLATED : GIVE_UP;
      default:
        return GIVE_UP;
    }
  }
  return attempt >= 2 ? GIVE_UP : static_cast<int>(attempt);
}

bool MemoryPolicy::checkThrashing(int code, int reason, uint64_t request, int outcome) noexcept {
  if (outcome == OUTCOME_NONE) {
    OomLog::report("Memory has run out hopelessly");
    return true;
  }
  switch (current) {
    case MemoryState::BOOT:
      current = MemoryState::GREEN;
      return false;
    case MemoryState::GREEN:
      if (outcome == OUTCOME_ORDINARY) return false;
      if (reason == 5) {
        OomLog::report("Unbearable GC threshing near to maxmem persists");
        return true;
      }
      if (reason == 6) {
        OomLog::report("Unbearable GC threshing near to phys mem persists");
        return !tryInflate(request);
      }
      OomLog::report("Unbearable GC threshing due to lack of phys mem or address space");
      return true;
    case MemoryState::RED:
      yellowCount = 1;
      current = MemoryState::YELLOW;
      return false;
    case MemoryState::YELLOW:
      if (systemCacheShortfall(request) == 0) {
        current = MemoryState::GREEN;
        return false;
      }
      if (code == COLLECT_FULL) return !tryInflate(request);
      ++yellowCount;
      return false;
    case MemoryState::OOM:
      return false;
  }
  return false;
}

}  // namespace qkrn::memory::gc::policies
