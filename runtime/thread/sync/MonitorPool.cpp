/*
 * Hands out fixed-size monitor records from a free list that is threaded through the unused
 * records themselves. An empty list is refilled with a whole chunk, and a freed record returns to
 * the head, so it is the next one handed out. One lock guards the list, the usage count and the
 * limit.
 */
#include "runtime/thread/sync/MonitorPool.h"

#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::thread::sync {

namespace {

using memory::rtalloc::RuntimeAllocator;

struct FreeElement {
  FreeElement* next;
};

constinit os::CriticalSection poolLock{};
constinit FreeElement* freeList = nullptr;
constinit uint32_t used = 0;
constinit uint32_t limit = 0;

// Call with poolLock held. Each record is pushed in front, so index 510 of a new chunk is handed
// out first and index 0 last.
bool addChunk() noexcept {
  auto* chunk = static_cast<char*>(RuntimeAllocator::checkedInstance.allocate(
      uint64_t{MonitorPool::kElementSize} * MonitorPool::kElementsPerChunk));
  if (chunk == nullptr) return false;
  for (uint32_t i = 0; i < MonitorPool::kElementsPerChunk; ++i) {
    auto* e = reinterpret_cast<FreeElement*>(chunk + uint64_t{i} * MonitorPool::kElementSize);
    e->next = freeList;
    freeList = e;
  }
  return true;
}

}  // namespace

bool MonitorPool::create() noexcept {
  os::CriticalSectionGuard guard(poolLock);
  return freeList != nullptr || addChunk();
}

void* MonitorPool::alloc() noexcept {
  os::CriticalSectionGuard guard(poolLock);
  if (limit != 0 && used >= limit) return nullptr;
  if (freeList == nullptr && !addChunk()) return nullptr;
  FreeElement* e = freeList;
  freeList = e->next;
  ++used;
  return e;
}

void* MonitorPool::alloc_gc_aware() noexcept {
  return memory::gc::sections::runGCSafe([] { return alloc(); });
}

void MonitorPool::free(void* element) noexcept {
  if (element == nullptr) return;
  os::CriticalSectionGuard guard(poolLock);
  // The link overwrites the start of the record, so its fields must not be read after this.
  auto* e = static_cast<FreeElement*>(element);
  e->next = freeList;
  freeList = e;
  --used;
}

void MonitorPool::setLimitForTesting(uint32_t n) noexcept {
  os::CriticalSectionGuard guard(poolLock);
  limit = n;
}

uint32_t MonitorPool::inUse() noexcept {
  os::CriticalSectionGuard guard(poolLock);
  return used;
}

}  // namespace qkrn::thread::sync
