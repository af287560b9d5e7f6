// Object.wait, notify and notifyAll on inflated monitors. A waiter queues a
// record (in its own frame) at the newest end of the monitor's waiter list,
// releases every hold, and sleeps on its own interrupt event; notify sets
// the event of the newest waiter still waiting and dequeues it, notifyAll
// does so for every waiter, newest first. A notification that arrives before
// the waiter sleeps is not lost: the event stays set.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::thread::sync {

// Points in a wait at which a test can interleave other threads' actions.
enum class WaitPoint : uint8_t {
  kQueued,     // queued, holds released, about to sleep
  kWoken,      // the sleep ended (the result says how), `waiting` not yet cleared
  kReacquired  // the monitor is held again, before the dequeue check
};

struct WaitNotify {
  // Called by the holder of the object's lock (thin locks are inflated
  // first). A timeout of 0 waits without limit. With recordState the thread
  // state shows WAITING or TIMED_WAITING, then BLOCKED while re-entering.
  // Answers false with an exception pending when inflation fails.
  static bool wait(ExecEnv* self, uint64_t ref, int64_t timeoutMillis, bool recordState) noexcept;
  static void notify(ExecEnv* self, uint64_t ref, bool all) noexcept;

  using TestHook = void (*)(WaitPoint point, ExecEnv* self, int32_t waitResult) noexcept;
  static void setTestHook(TestHook hook) noexcept;
};

}  // namespace qkrn::thread::sync
