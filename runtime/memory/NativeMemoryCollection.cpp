// The runtime allocator's answer to exhausted native memory: a collection
// that may free some. It lives with the memory manager, whose heap lock and
// collections it uses; runtime/util/rtalloc/RuntimeAllocator.h declares it.
#include <cstdint>

#include "runtime/memory/HeapLock.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::rtalloc {

bool RuntimeAllocator::collectForNativeMemory(uint32_t attempt, std::uint64_t size,
                                              bool gcAware) noexcept {
  // A GC-aware caller may be GC-unsafe: it requests the collection GC-safe.
  const uint32_t kind = attempt == 0 ? 0 : 1;
  int giveUp;
  if (gcAware) {
    MemoryManager::lockHeap();
    giveUp = MemoryManager::collectForAllocation_gc_aware(attempt, kind, size, size, 9);
  } else {
    HeapLock::lockFast();
    giveUp = MemoryManager::collectForAllocation(attempt, kind, size, size, 9);
  }
  HeapLock::unlockFast();
  return giveUp == 0;
}

}  // namespace qkrn::memory::rtalloc
