// Whether the calling thread is one of the collector's own threads, on which
// the kernel's checked native allocator refuses to run. The collector's
// threads mark themselves when they start.
#pragma once

namespace qkrn::memory::gc {

struct CollectorThreads {
  static bool isCollectorThread() noexcept { return current; }
  static void markCurrentAsCollector(bool on) noexcept { current = on; }

  static constinit inline thread_local bool current = false;
};

}  // namespace qkrn::memory::gc
