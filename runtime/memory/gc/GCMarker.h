// TEMPORARY SEAM until the garbage collector lands its marking engine: where
// root marking hands each root object. This double passes it to a hook that
// tests install (and drops it without one).
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

struct GCMarker {
  using RootHook = void (*)(uint64_t reference) noexcept;

  static void markRoot(uint64_t reference) noexcept {
    RootHook hook = __atomic_load_n(&rootHook, __ATOMIC_ACQUIRE);
    if (hook != nullptr) hook(reference);
  }
  static void setRootHook(RootHook hook) noexcept {
    __atomic_store_n(&rootHook, hook, __ATOMIC_RELEASE);
  }

 private:
  static constinit inline RootHook rootHook = nullptr;
};

}  // namespace qkrn::memory::gc
