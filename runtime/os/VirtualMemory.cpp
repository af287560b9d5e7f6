/*
 * Wraps mprotect, mmap and munmap for protecting, allocating and releasing page ranges, and keeps
 * the page size for the kernel. The size must be taken by init before pageSize is of use, as there
 * is no lazy fallback. The operations keep no record of what was mapped, so callers must pass the
 * right address and size again on release. C-named functions at the end forward to the same
 * operations.
 */
#include "runtime/os/VirtualMemory.h"

#include <sys/mman.h>

#include <atomic>

#include "runtime/errorhandling/ModulePath.h"
#include "runtime/os/Memory.h"
#include "runtime/os/OSFailure.h"
#include "runtime/os/OSInfo.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

namespace {

// Written during start-up, before other threads exist, and rewritten with the
// same value by a later init.
constinit std::atomic<uint32_t> pageSizeTaken{0};

}  // namespace

void VirtualMemory::init() noexcept {
  pageSizeTaken.store(static_cast<uint32_t>(OSInfo::pageSize()), std::memory_order_relaxed);
}

uint32_t VirtualMemory::pageSize() noexcept {
  return pageSizeTaken.load(std::memory_order_relaxed);
}

void VirtualMemory::protect(void* address, uint64_t size, int protection) noexcept {
  if (mprotect(address, size, protection) != 0) QKRN_OS_FAILURE_ERRNO("mprotect() failed");
}

void* VirtualMemory::allocate(uint64_t size, int protection) noexcept {
  void* block = mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // MAP_FAILED is not a null pointer, so it is translated for callers that test for null.
  if (block == MAP_FAILED) return nullptr;
  // Anonymous pages already read as zero; the stores also make each page resident now instead of
  // at its first use.
  if ((protection & PROT_WRITE) != 0) clear(block, size);
  return block;
}

bool VirtualMemory::release(void* address, uint64_t size) noexcept {
  if (munmap(address, size) != 0) QKRN_OS_FAILURE_ERRNO("munmap() failed");
  return true;
}

void VirtualMemory::clear(void* address, uint64_t size) noexcept {
  // Division rounds down: a size of 20 clears two words, 16 bytes, and leaves the last 4
  // untouched.
  excepts::Memory::zeroQwords(address, static_cast<int64_t>(size / 8));
}

// The GC-aware twins: the plain operation inside a GC-safe region.
using util::runGCSafe;

void VirtualMemory::init_gc_aware() noexcept {
  runGCSafe([] { init(); });
}

void VirtualMemory::protect_gc_aware(void* address, uint64_t size, int protection) noexcept {
  runGCSafe([&] { protect(address, size, protection); });
}

void* VirtualMemory::allocate_gc_aware(uint64_t size, int protection) noexcept {
  return runGCSafe([&] { return allocate(size, protection); });
}

}  // namespace qkrn::os

void VirtualMemory_restoreGuardPage() noexcept {}

void VirtualMemory_ensureInit() noexcept {
  qkrn::os::VirtualMemory::init();
}

uint32_t VirtualMemory_getPageSize() noexcept {
  return qkrn::os::VirtualMemory::pageSize();
}

void VirtualMemory_clear(void* address, uint64_t size) noexcept {
  qkrn::os::VirtualMemory::clear(address, size);
}

bool VirtualMemory_release(void* address, uint64_t size) noexcept {
  return qkrn::os::VirtualMemory::release(address, size);
}

// Does the same as VirtualMemory_release, so a block goes to one of the two, once: a second call
// could unmap memory that has since been mapped at that address.
bool VirtualMemory_free(void* address, uint64_t size) noexcept {
  return qkrn::os::VirtualMemory::release(address, size);
}
