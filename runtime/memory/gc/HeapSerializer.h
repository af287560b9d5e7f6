// The heap serializer ("vex.gc.serialize"): the first collection that starts
// with at least "vex.gc.serialize.threshold" bytes in use after the previous
// one writes its object graph to "vex.gc.heap" and ends the process (exit
// status 9) after marking. The file is a sequence of little-endian u64
// records whose low two bits give the kind: a root (header + 3), an edge
// (the target's header, 0 for a null slot) and the end of an object
// (header + 1); an object's edges precede its end record. Reporting a root
// or an edge sets SERIALIZED on its object.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

struct HeapSerializer {
  static constexpr uint32_t BUFFER_WORDS = 1024;

  // With "vex.gc.serialize": the file is made (opened on first write).
  static void init() noexcept;
  // At the start of a collection: whether this one is serialized.
  static bool decide() noexcept;
  static void reportRoot(uint64_t object) noexcept;
  static void reportEdge(uint64_t targetHeader) noexcept;
  static void reportFinished(uint64_t header) noexcept;
  // After the main closure of a serialized collection: the file is flushed
  // and synced, "Heap is serialized, terminating." is printed, and the
  // process ends with status 9.
  [[noreturn]] static void finish() noexcept;
  // At the end of every collection: the memory in use, for the next
  // decision.
  static void recordUsage() noexcept;

  static constinit inline uint64_t usageAfterLastGC = 0;
};

}  // namespace qkrn::memory::gc
