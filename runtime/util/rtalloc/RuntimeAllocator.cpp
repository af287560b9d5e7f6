/*
 * Fills the three operation tables and hands them out. The plain and checked tables both end in
 * OSMalloc; the checked one adds a thread test and a loop that alternates between trying the heap
 * and asking for a collection. The table getters also set a flag that hooksInstalled reports, but
 * no allocation depends on it. The array forms check the byte count before they call through
 * whichever instance they were invoked on.
 */
#include "runtime/util/rtalloc/RuntimeAllocator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/util/rtalloc/OSMalloc.h"

namespace qkrn::memory::rtalloc {

namespace {

using os::OSMalloc;

void* prohibitedMalloc(std::uint64_t) noexcept {
  QKRN_RUNTIME_ERROR("malloc is called from prohibited allocator");
}

void* prohibitedRealloc(void*, std::uint64_t) noexcept {
  QKRN_RUNTIME_ERROR("realloc is called from prohibited allocator");
}

void prohibitedFree(void*) noexcept {
  QKRN_RUNTIME_ERROR("free is called from prohibited allocator");
}

void* plainMalloc(std::uint64_t size) noexcept {
  return OSMalloc::malloc(size);
}

void* plainRealloc(void* block, std::uint64_t size) noexcept {
  return OSMalloc::realloc(block, size);
}

void plainFree(void* block) noexcept {
  // Users of a table may release null, whereas OSMalloc::free treats it as fatal, so it is
  // filtered here.
  if (block != nullptr) OSMalloc::free(block);
}

// The checked instance refuses to run on a collector thread, then retries
// the C library after each collection the memory manager grants.
void* checkedMalloc(std::uint64_t size) noexcept {
  if (RuntimeAllocator::onCollectorThread) QKRN_RUNTIME_ERROR("malloc is called from GC");
  // The loop has no limit of its own: it ends when the heap delivers or collectForNativeMemory
  // answers false. That function receives 0 after the first failure, 1 after the second, and so
  // on.
  for (uint32_t attempt = 0;; ++attempt) {
    if (void* p = OSMalloc::malloc(size)) return p;
    if (!RuntimeAllocator::collectForNativeMemory(attempt, size, false)) return nullptr;
  }
}

void* checkedRealloc(void* block, std::uint64_t size) noexcept {
  if (RuntimeAllocator::onCollectorThread) QKRN_RUNTIME_ERROR("realloc is called from GC");
  for (uint32_t attempt = 0;; ++attempt) {
    // A failed realloc leaves the old block intact, which is why the same pointer can be tried
    // again. After a null result the caller still owns that block.
    if (void* p = OSMalloc::realloc(block, size)) return p;
    if (!RuntimeAllocator::collectForNativeMemory(attempt, size, false)) return nullptr;
  }
}

constinit std::atomic<bool> installed{false};

}  // namespace

constinit const RuntimeAllocator RuntimeAllocator::prohibitedInstance{
    prohibitedMalloc, prohibitedRealloc, prohibitedFree};
constinit const RuntimeAllocator RuntimeAllocator::plainInstance{plainMalloc, plainRealloc,
                                                                 plainFree};
// Release is shared with the plain table, so it neither collects nor tests the thread: a collector
// thread may free through this table though it may not allocate.
constinit const RuntimeAllocator RuntimeAllocator::checkedInstance{checkedMalloc, checkedRealloc,
                                                                   plainFree};

void RuntimeAllocator::installMallocHooks() noexcept {
  installed.store(true, std::memory_order_release);
}

bool RuntimeAllocator::hooksInstalled() noexcept {
  return installed.load(std::memory_order_acquire);
}

const RuntimeAllocator* RuntimeAllocator::checkedMallocTable() noexcept {
  installMallocHooks();
  return &checkedInstance;
}

const RuntimeAllocator* RuntimeAllocator::plainMallocTable() noexcept {
  installMallocHooks();
  return &plainInstance;
}

const RuntimeAllocator* RuntimeAllocator::prohibitedMallocTable() noexcept {
  installMallocHooks();
  return &prohibitedInstance;
}

void* RuntimeAllocator::allocateArray(std::uint64_t count,
                                      std::uint64_t elementSize) const noexcept {
  std::uint64_t bytes;
  // For example, 2^61 elements of 8 bytes need 2^64 bytes, which would wrap to 0 and yield a block
  // far too small.
  if (__builtin_mul_overflow(count, elementSize, &bytes)) return nullptr;
  return malloc(bytes);
}

void* RuntimeAllocator::reallocateArray(void* block, std::uint64_t count,
                                        std::uint64_t elementSize) const noexcept {
  std::uint64_t bytes;
  // On overflow the old block has not been touched and still belongs to the caller.
  if (__builtin_mul_overflow(count, elementSize, &bytes)) return nullptr;
  return realloc(block, bytes);
}

char* RuntimeAllocator::duplicate(const char* text) const noexcept {
  std::size_t bytes = std::strlen(text) + 1;
  char* copy = static_cast<char*>(malloc(bytes));
  if (copy != nullptr) std::memcpy(copy, text, bytes);
  return copy;
}

}  // namespace qkrn::memory::rtalloc
