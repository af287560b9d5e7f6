// Test hook: counts the GC-safe regions that the calling thread enters and
// leaves while a GCSafeCounter exists. A test of a _gc_aware twin checks that
// the twin entered and left in balanced pairs, and, through a fake that
// reads depth() when called, that the blocking call ran inside a region.
//
//   GCSafeCounter counter;
//   buffer.append_gc_aware('x');
//   EXPECT_EQ(counter.enters(), 1);
//   EXPECT_TRUE(counter.balanced());
#pragma once

#include "runtime/memory/gc/sections/GCSafe.h"

namespace qkrn::memory::gc::sections::testing {

class GCSafeCounter {
 public:
  GCSafeCounter() noexcept {
    state() = {};
    GCSafe::installHooks();
    GCSafe::setTestHook(&hook);
  }
  ~GCSafeCounter() { GCSafe::setTestHook(nullptr); }
  GCSafeCounter(const GCSafeCounter&) = delete;
  GCSafeCounter& operator=(const GCSafeCounter&) = delete;

  int enters() const noexcept { return state().enters; }
  int leaves() const noexcept { return state().leaves; }
  // Regions the calling thread is inside at this moment.
  static int depth() noexcept { return state().depth; }
  // Every leave matched an earlier enter, and all were left.
  bool balanced() const noexcept { return !state().leftUnentered && state().depth == 0; }
  void clear() noexcept { state() = {}; }

 private:
  struct State {
    int enters = 0;
    int leaves = 0;
    int depth = 0;
    bool leftUnentered = false;
  };
  static State& state() noexcept {
    thread_local State perThread;
    return perThread;
  }
  static void hook(GCSafeEvent event, thread::ExecEnv*) noexcept {
    State& s = state();
    if (event == GCSafeEvent::kEnter) {
      ++s.enters;
      ++s.depth;
    } else {
      ++s.leaves;
      if (--s.depth < 0) s.leftUnentered = true;
    }
  }
};

}  // namespace qkrn::memory::gc::sections::testing
