/*
 * Keeps a linked list of finished threads' stack areas, changed only under poolLock. An added area
 * belongs to the pool until take either hands it to the caller or unmaps it, and in both cases the
 * thread is joined and the list record freed. The lock has to be initialised before the first add,
 * take or count.
 */
#include "runtime/os/FreeThreadStackPool.h"

#include <sys/mman.h>

#include <atomic>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/OSFailure.h"
#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::os {

namespace {

constexpr const char* kModule = "runtime/os/FreeThreadStackPool";

constinit CriticalSection poolLock;
// Atomic because take reads it once without the lock; every store happens with the lock held.
constinit std::atomic<FreeThreadStackPool::Entry*> head{nullptr};

const memory::rtalloc::RuntimeAllocator& allocator() noexcept {
  return *memory::rtalloc::RuntimeAllocator::checkedMallocTable();
}

}  // namespace

FreeThreadStackPool::Entry* FreeThreadStackPool::Entry::make(Entry* entry, pthread_t thread,
                                                             std::uint64_t base,
                                                             std::uint64_t size) noexcept {
  entry->thread = thread;
  entry->base = base;
  entry->size = size;
  entry->next = nullptr;
  return entry;
}

void FreeThreadStackPool::init() noexcept {
  poolLock.init();
}

void FreeThreadStackPool::add(pthread_t thread, std::uint64_t base, std::uint64_t size) noexcept {
  // Allocated and filled before the lock is taken, which keeps the locked part down to linking the
  // entry in.
  auto* entry = static_cast<Entry*>(allocator().allocate(sizeof(Entry)));
  if (entry == nullptr) {
    errorhandling::report::FatalErrors::outOfMemory(kModule, __LINE__,
                                                    "unable to add thread stack to the pool");
  }
  Entry::make(entry, thread, base, size);
  CriticalSectionGuard guard(poolLock);
  entry->next = head.load(std::memory_order_relaxed);
  head.store(entry, std::memory_order_release);
}

void FreeThreadStackPool::add_gc_aware(pthread_t thread, std::uint64_t base,
                                       std::uint64_t size) noexcept {
  util::runGCSafe([&] { add(thread, base, size); });
}

void* FreeThreadStackPool::take(std::uint64_t total) noexcept {
  // At worst this misses an entry being added at this moment.
  if (head.load(std::memory_order_acquire) == nullptr) return nullptr;
  void* result = nullptr;
  CriticalSectionGuard guard(poolLock);
  // With entries of 65,536, 131,072 and 65,536 bytes from the head and a total of 131,072, the
  // first is unmapped, the second is returned and the third stays pooled.
  while (result == nullptr) {
    Entry* entry = head.load(std::memory_order_relaxed);
    if (entry == nullptr) break;
    head.store(entry->next, std::memory_order_release);
    // The thread that ran on the area must have ended completely first.
    int rc = ::pthread_join(entry->thread, nullptr);
    if (rc != 0) OSFailure::report(rc, "pthread_join failed", kModule, __LINE__);
    if (entry->size == total) {
      result = reinterpret_cast<void*>(entry->base);
    } else if (::munmap(reinterpret_cast<void*>(entry->base), entry->size) != 0) {
      OSFailure::reportErrno("munmap() failed", kModule, __LINE__);
    }
    allocator().release(entry);
  }
  return result;
}

void* FreeThreadStackPool::take_gc_aware(std::uint64_t total) noexcept {
  return util::runGCSafe([&] { return take(total); });
}

std::uint32_t FreeThreadStackPool::count() noexcept {
  // The lock keeps take from freeing an entry while the walk stands on it.
  CriticalSectionGuard guard(poolLock);
  std::uint32_t n = 0;
  for (Entry* e = head.load(std::memory_order_relaxed); e != nullptr; e = e->next) ++n;
  return n;
}

}  // namespace qkrn::os
