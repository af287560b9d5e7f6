// The guard size, the accessors and the protection of the guard pages.
#include <sys/mman.h>

#include <atomic>

#include "runtime/os/OSFailure.h"
#include "runtime/os/OSInfo.h"
#include "runtime/os/ThreadStack.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

namespace {

constexpr const char* kModule = "runtime/os/ThreadStack0";

// Zero means the size has not been taken yet. Relaxed order is enough because nothing else is
// published through this value, and racing first callers store the same page size.
constinit std::atomic<std::uint64_t> guard{0};

}  // namespace

void ThreadStack::initGuardSize() noexcept {
  guard.store(static_cast<std::uint64_t>(OSInfo::pageSize()), std::memory_order_relaxed);
}

std::uint64_t ThreadStack::guardSize() noexcept {
  std::uint64_t g = guard.load(std::memory_order_relaxed);
  if (g == 0) [[unlikely]] {
    initGuardSize();
    g = guard.load(std::memory_order_relaxed);
  }
  return g;
}

std::uint64_t ThreadStack::getStackBase(const ThreadStack* stack) noexcept {
  return stack->base + guardSize();
}

std::uint64_t ThreadStack::getAltStackBase(const ThreadStack* stack) noexcept {
  return stack->base + guardSize();
}

// Leaves out only the lowest guard page; the unmanaged reserve and the second guard page are still
// part of the result.
std::uint64_t ThreadStack::getSizeWithoutGuard(const ThreadStack* stack) noexcept {
  return stack->size - guardSize();
}

// From base upwards a stack holds a guard page, the unmanaged reserve, a second guard page and
// then the managed part. With 4,096-byte pages the limit is base + 8,192 + the reserve.
std::uint64_t ThreadStack::getManagedLimit(const ThreadStack* stack) noexcept {
  return stack->base + 2 * guardSize() + UNMANAGED_STACK_RESERVE;
}

// Leaves owned as it was, whereas clear resets it too.
void ThreadStack::set(ThreadStack* stack, std::uint64_t base, std::uint64_t size) noexcept {
  stack->base = base;
  stack->size = size;
}

void ThreadStack::clear(ThreadStack* stack) noexcept {
  stack->base = 0;
  stack->size = 0;
  stack->owned = 0;
}

std::uint64_t ThreadStack::totalSizeFor(std::uint64_t requested) noexcept {
  // Raised before the overhead is added, so the part above getManagedLimit is at least
  // MIN_STACK_SIZE.
  if (requested < MIN_STACK_SIZE) requested = MIN_STACK_SIZE;
  return requested + 2 * guardSize() + UNMANAGED_STACK_RESERVE;
}

void ThreadStack::protectGuard(const ThreadStack* stack) noexcept {
  const std::uint64_t g = guardSize();
  // mprotect takes only page-aligned addresses, so base must lie on a page boundary.
  if (::mprotect(reinterpret_cast<void*>(stack->base), g, PROT_NONE) != 0) {
    OSFailure::reportErrno("mprotect() failed", kModule, __LINE__);
  }
  // This guard ends exactly at getManagedLimit, so managed code that runs past its limit faults
  // before it reaches the reserve.
  if (::mprotect(reinterpret_cast<void*>(stack->base + g + UNMANAGED_STACK_RESERVE), g,
                 PROT_NONE) != 0) {
    OSFailure::reportErrno("mprotect() failed", kModule, __LINE__);
  }
}

void ThreadStack::protectGuard_gc_aware(const ThreadStack* stack) noexcept {
  util::runGCSafe([&] { protectGuard(stack); });
}

}  // namespace qkrn::os
