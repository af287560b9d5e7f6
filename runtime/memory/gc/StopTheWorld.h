// TEMPORARY SEAM until the garbage collector lands its stop-the-world
// protocol: what a thread does when it reaches a GC point while the trap
// page is armed. This double blocks the thread until restartWorld() is
// called (or runs a hook a test installs) and counts the threads it holds.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::gc {

struct StopTheWorld {
  using AtGCPointHook = void (*)(thread::ExecEnv* ee, uint64_t ip) noexcept;

  // Returns when the world restarts.
  static void atGCPoint(thread::ExecEnv* ee, uint64_t ip) noexcept;

  // The double's controls. A hook replaces the blocking (null restores it).
  static void setAtGCPointHook(AtGCPointHook hook) noexcept;
  // Threads blocked in atGCPoint now, and GC points reached in all.
  static int32_t stoppedCount() noexcept;
  static uint64_t gcPointCount() noexcept;
  // Releases every thread blocked in atGCPoint.
  static void restartWorld() noexcept;
};

}  // namespace qkrn::memory::gc
