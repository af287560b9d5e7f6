// The runtime-type roots: type descriptors registered at run time whose
// static reference slots the collector treats as roots, because no
// component's data that the root scan covers holds them. The table lives in
// the kernel's native memory, starts at 4,096 entries and only grows, by
// doubling; entries are never removed. It has no lock: types are appended by
// the registering thread and read by the collector with the world stopped.
#pragma once

#include <cstdint>

namespace qkrn::typedesc {
struct ClassOrInterfTypeDesc;
}

namespace qkrn::memory::gc {

struct GCRoots {
  static constexpr int32_t INITIAL_CAPACITY = 4'096;

  // Start-up step: count 0, capacity 4,096. On failure prints "Not enough
  // memory for initialization" to standard error and answers false. A table
  // that already exists is kept.
  static bool init() noexcept;

  // Appends the descriptor when it has static reference slots (one-word or
  // interface ones); a growth that finds no memory is fatal. Runs init
  // first if start-up has not.
  static void registerRuntimeTypes(typedesc::ClassOrInterfTypeDesc* td) noexcept;
  // The same with each native-allocator call inside a GC-safe region.
  static void registerRuntimeTypes_gc_aware(typedesc::ClassOrInterfTypeDesc* td) noexcept;

  // Marks every object the registered static slots refer to (null slots
  // skipped; an odd value is the reference, an even one an interface value
  // reference << 16 | method-table distance). Interface slots are a fatal
  // error on this platform.
  static void markRuntimeTypes() noexcept;

  static int32_t runtimeTypeCount() noexcept;
  static int32_t runtimeTypeCapacity() noexcept;
  static typedesc::ClassOrInterfTypeDesc* const* runtimeTypes() noexcept;

  struct RuntimeTypeIterator {
    int32_t index = 0;
    bool hasNext() const noexcept { return index < runtimeTypeCount(); }
    typedesc::ClassOrInterfTypeDesc* next() noexcept { return runtimeTypes()[index++]; }
  };

  // Tests: frees the table; the next registration starts a fresh one.
  static void releaseForTests() noexcept;
};

}  // namespace qkrn::memory::gc
