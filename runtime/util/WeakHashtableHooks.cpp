/*
 * Keeps one process-wide pointer to the table of callbacks in force. It starts at a constant table
 * whose entries stop the process, so current can dereference the pointer without a null check.
 * install swaps the pointer, and passing null goes back to the starting table.
 */
#include "runtime/util/WeakHashtableHooks.h"

#include <atomic>

#include "runtime/errorhandling/Assert.h"

namespace qkrn::util {

namespace {

// Until the string pool (or a test) installs its bindings, reaching one is a
// fault in the caller's set-up.
std::uintptr_t createWeakReference(void*) noexcept {
  QKRN_RUNTIME_ERROR("%s is not bound", "WeakGlobalReference.create");
}
void* resolveWeakReference(std::uintptr_t) noexcept {
  QKRN_RUNTIME_ERROR("%s is not bound", "WeakGlobalReference.resolve");
}
void deleteWeakReference(std::uintptr_t) noexcept {
  QKRN_RUNTIME_ERROR("%s is not bound", "WeakGlobalReference.delete");
}
void* createNodePool(std::uint32_t) noexcept {
  QKRN_RUNTIME_ERROR("%s is not bound", "FixedPool.create");
}
void* allocateNode(void*) noexcept {
  QKRN_RUNTIME_ERROR("%s is not bound", "FixedPool.alloc_gc_aware");
}
void freeNode(void*, void*) noexcept {
  QKRN_RUNTIME_ERROR("%s is not bound", "FixedPool.free");
}
void raiseOutOfMemoryError(const char* message) noexcept {
  QKRN_RUNTIME_ERROR("%s is not bound (%s)", "OutOfMemoryError", message);
}
void pollSafepoint() noexcept {
  QKRN_RUNTIME_ERROR("%s is not bound", "safepoint poll");
}

constexpr WeakHashtableHooks kUnbound = {
    createWeakReference,   resolveWeakReference, deleteWeakReference,
    createNodePool,        allocateNode,         freeNode,
    raiseOutOfMemoryError, pollSafepoint,
};

// The table itself is not copied, so an installed one must stay alive as long as it can be
// reached. Constant initialization makes the pointer usable before any dynamic initializer runs.
constinit std::atomic<const WeakHashtableHooks*> installed{&kUnbound};

}  // namespace

const WeakHashtableHooks& WeakHashtableHooks::current() noexcept {
  // The acquire pairs with the release in install: a thread that sees a new pointer also sees the
  // table contents written before it.
  return *installed.load(std::memory_order_acquire);
}

void WeakHashtableHooks::install(const WeakHashtableHooks* hooks) noexcept {
  installed.store(hooks != nullptr ? hooks : &kUnbound, std::memory_order_release);
}

}  // namespace qkrn::util
