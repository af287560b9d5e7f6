// What WeakHashtableBase needs of the layers above it: weak global references
// (JNI), a pool of fixed-size nodes (memory manager), raising Java's
// OutOfMemoryError in the calling thread, and the safepoint poll.
//
// The string pool's start-up installs the kernel's bindings (weak global
// references, FixedPool, the preallocated OutOfMemoryError, a GC-safe
// poll); this header keeps the utility free of those layers. Before any
// install(), each hook ends the process with a runtime error naming itself;
// tests install fakes.
#pragma once

#include <cstdint>

namespace qkrn::util {

struct WeakHashtableHooks {
  // A new weak global reference to object (a handle with bit 1 set), or 0
  // when none could be made.
  std::uintptr_t (*createWeakReference)(void* object) noexcept;
  // The object the reference designates, or null once it was collected.
  void* (*resolveWeakReference)(std::uintptr_t reference) noexcept;
  void (*deleteWeakReference)(std::uintptr_t reference) noexcept;

  // A pool of elementSize-byte records, or null when it cannot be made.
  void* (*createNodePool)(std::uint32_t elementSize) noexcept;
  // One element, or null when the pool cannot grow; runs GC-safe.
  void* (*allocateNode_gc_aware)(void* pool) noexcept;
  void (*freeNode)(void* pool, void* node) noexcept;

  // Leaves java.lang.OutOfMemoryError with the message pending in the
  // calling thread; the caller then returns to managed code.
  void (*raiseOutOfMemoryError)(const char* message) noexcept;
  void (*pollSafepoint)() noexcept;

  // The hooks in force.
  static const WeakHashtableHooks& current() noexcept;
  // Installs bindings; null restores the defaults.
  static void install(const WeakHashtableHooks* hooks) noexcept;
};

}  // namespace qkrn::util
