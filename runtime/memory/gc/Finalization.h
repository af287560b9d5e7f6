// Finalizable objects as the allocator registers them: each thread keeps the
// objects it allocated on its own list, chained through the link word in
// each object's trailer, and hands the list to the global list of allocated
// finalizables when it exits. Discovery and the finalizer threads come with
// the collector.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

// {head, tail} of object addresses (header + 0x10); 0 ends the chain.
struct FinalizableList {
  uint64_t head;
  uint64_t tail;
};

struct Finalization {
  // The link word of an object: the 8 bytes before its end, or before the
  // stored hash when the object has one.
  static uint64_t* linkOf(uint64_t object) noexcept;
  // Pushes the object on the list.
  static void registerFinalizable(FinalizableList* list, uint64_t object) noexcept;
  // Moves the list in front of the allocated finalizables and empties it.
  static void adoptThreadList(FinalizableList* list) noexcept;
  // The head of the allocated finalizables.
  static uint64_t allocatedHead() noexcept { return allocated; }
  static void resetForTests() noexcept { allocated = 0; }

  static constinit inline uint64_t allocated = 0;
};

}  // namespace qkrn::memory::gc
