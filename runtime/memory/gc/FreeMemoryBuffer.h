// Memory that collections freed and keep committed for reuse: block memory
// (free committed block pages) and large memory (committed bytes of free
// LARGE chunks), given back when the heap would otherwise grow.
//
// Temporary: the buffers and their accounting come with the collector's
// free-memory buffering. Until then nothing is buffered: no release gives
// anything back, a release of n bytes succeeds only for n = 0, and the
// statistics record gets no buffering line.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

struct FreeMemoryBuffer {
  // The bytes buffered of one kind (large memory when `large`).
  static uint64_t buffered(bool large) noexcept { return large ? largeBytes : blockBytes; }
  // Gives back n bytes from both buffers; true when at least n went back.
  static bool release(uint64_t n) noexcept { return n == 0; }
  // Called before the heap grows by n bytes of one kind whose buffer holds
  // less: gives the shortfall back from the other kind.
  static void releaseForGrowth(uint64_t, bool) noexcept {}
  // The buffering line of the statistics record: nothing while nothing is
  // buffered.
  static void report(int) noexcept {}

  static constinit inline uint64_t largeBytes = 0;
  static constinit inline uint64_t blockBytes = 0;
};

}  // namespace qkrn::memory::gc
