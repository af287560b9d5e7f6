// The stack of a thread that runs compiled code, with its two guard pages.
//
// From low to high addresses a stack holds: the bottom guard page
// (PROT_NONE), the 8,192-byte unmanaged reserve that serves as the thread's
// alternate signal stack, a second guard page (PROT_NONE), then the stack
// that compiled code uses. Compiled prologues probe below their frames, so
// an overflow faults on the second guard page while the fault handler still
// has the reserve to run on.
//
// Stacks of threads the kernel creates are mapped here (or taken from the
// free-stack pool) and owned; the main thread's stack and those of native
// threads that attach themselves are given by the system: only their guard
// pages are changed.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace qkrn::os {

struct ThreadStack {
  std::uint64_t base;  // lowest address of the area, bottom guard page included
  std::uint64_t size;  // size of the whole area
  std::uint8_t owned;  // the kernel mapped the area and hands it back at release

  // The unmanaged reserve, which is the alternate signal stack.
  static constexpr std::uint64_t UNMANAGED_STACK_RESERVE = 8192;
  // Smaller requests are raised to this.
  static constexpr std::uint64_t MIN_STACK_SIZE = 98304;

  // One-time start-up of the thread layer: reads the guard size (one page).
  static void initGuardSize() noexcept;
  static std::uint64_t guardSize() noexcept;

  // Accessors.
  static std::uint64_t getBase(const ThreadStack* stack) noexcept { return stack->base; }
  static std::uint64_t getSize(const ThreadStack* stack) noexcept { return stack->size; }
  // The lowest address above the bottom guard page (base + g).
  static std::uint64_t getStackBase(const ThreadStack* stack) noexcept;
  static std::uint64_t getAltStackBase(const ThreadStack* stack) noexcept;
  // The size without the bottom guard page.
  static std::uint64_t getSizeWithoutGuard(const ThreadStack* stack) noexcept;
  // The lowest address compiled code may use: base + 2g + 8,192.
  static std::uint64_t getManagedLimit(const ThreadStack* stack) noexcept;
  static void set(ThreadStack* stack, std::uint64_t base, std::uint64_t size) noexcept;
  static void clear(ThreadStack* stack) noexcept;

  // Gives the record a stack of at least `requested` bytes (a multiple of
  // the page size) for a thread about to be created: from the pool when an
  // area of exactly the total size is there, else freshly mapped with its
  // guard pages protected. Answers 0, or the errno of a failed mmap with the
  // record unchanged.
  static int allocate(ThreadStack* stack, std::uint64_t requested) noexcept;
  static int allocate_gc_aware(ThreadStack* stack, std::uint64_t requested) noexcept;
  // Hands an owned area to the pool together with the handle of the thread
  // that ran on it (the pool joins that thread before it reuses or unmaps
  // the area), then clears the record.
  static void release(ThreadStack* stack, pthread_t thread) noexcept;
  static void release_gc_aware(ThreadStack* stack, pthread_t thread) noexcept;
  // Fills the record with the calling thread's own stack and protects its
  // guard pages. The main thread's bounds come from its stack resource limit
  // and the requested size; any other thread's from the thread library.
  static void getBounds(ThreadStack* stack, bool isMainThread,
                        std::uint64_t requestedMainSize) noexcept;
  // Protects both guard pages.
  static void protectGuard(const ThreadStack* stack) noexcept;
  static void protectGuard_gc_aware(const ThreadStack* stack) noexcept;

  // The total area for a requested stack size: the size raised to the
  // minimum, plus the two guard pages and the reserve.
  static std::uint64_t totalSizeFor(std::uint64_t requested) noexcept;
};

static_assert(sizeof(ThreadStack) == 24 && alignof(ThreadStack) == 8);
static_assert(offsetof(ThreadStack, base) == 0 && offsetof(ThreadStack, size) == 8 &&
              offsetof(ThreadStack, owned) == 16);

}  // namespace qkrn::os
