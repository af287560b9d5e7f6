// Monitor entry and exit that always go through a monitor, and the heavy
// entry that the thin-lock slow path uses on inflated words.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::thread::sync {

struct Monitor;

struct HeavySync {
  // Inflates a free (or, after forceInflate, a thin) word, then enters.
  static bool monitorEnter(ExecEnv* self, uint64_t ref) noexcept;
  // IllegalMonitorStateException when the word is not inflated or the
  // caller does not own the monitor.
  static bool monitorExit(ExecEnv* self, uint64_t ref) noexcept;

  // The heavy entry: BLOCKED on the object while it waits for the mutex
  // (GC-safe, registers saved first), RUNNABLE once it holds it.
  static bool enterMonitor(ExecEnv* self, uint64_t ref, Monitor* m) noexcept;
};

}  // namespace qkrn::thread::sync
