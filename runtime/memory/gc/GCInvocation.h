// The one door through which anything asks for a collection: System.gc
// (explicit), the allocator after a failed allocation (implicit), and the
// prelocked callers that already hold the heap lock. Every request is
// recorded in the request record and carried out by the GC Invoker thread,
// which hands it to the main GC thread and wakes the requester when the
// collection is over. The requester waits GC-safe and holds the heap lock,
// so at most one request is outstanding.
//
// The Invoker runs on a kernel thread with a thread record of its own
// (`CollectorThreads`) and holds the monitor of the reference lock around
// every collection. Start-up gives it its Java thread object ("System
// thread I") through `invokerThreadStart`, which runs Java code: an Invoker
// that has it is on the thread list (its stack is scanned; it is GC-safe
// whenever it waits), one without it stays off the list.
#pragma once

#include <cstdint>

namespace qkrn::os {
struct Event;
}

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::gc {

// The last request, as the collector reads it.
struct GCRequest {
  uint8_t kind;  // 0 ordinary, 1 full cycle
  uint64_t firstSize;
  uint64_t secondSize;
  uint32_t reason;
  uint32_t outcome;  // 1 when the policy found that the collection freed too little
};

// Plays the collection of a request in tests of the allocator's failure
// paths: answers the exception flag and may set the outcome. While one is
// installed, requests go to it instead of the Invoker.
using CollectorHook = int (*)(GCRequest* request) noexcept;

struct GCInvocation {
  // Takes the heap lock, makes a prelocked request, releases the lock.
  static void explicitCall(uint32_t reason) noexcept;
  static void explicitCall_gc_aware(uint32_t reason) noexcept;
  // With the heap lock held: an ordinary collection for `reason` when
  // collections are enabled.
  static void explicitPrelockedCall(uint32_t reason) noexcept;
  static void explicitPrelockedCall_gc_aware(uint32_t reason) noexcept;
  // 0 when collections are disabled; otherwise runs the collection: 2 when
  // it ended with an exception, else the request's outcome (0 or 1).
  static int implicitCall(bool full, uint64_t firstSize, uint64_t secondSize,
                          uint32_t reason) noexcept;
  // The same, GC-safe while the collection runs.
  static int implicitCall_gc_aware(bool full, uint64_t firstSize, uint64_t secondSize,
                                   uint32_t reason) noexcept;
  // Records the request, hands it to the Invoker and waits; answers the
  // exception flag. A request from a thread that is not GC-safe is fatal
  // ("GC invocation from unsafe state.") unless that check is off; the
  // thread is then made safe for the wait.
  static int invoke(bool full, uint64_t firstSize, uint64_t secondSize, uint32_t reason) noexcept;

  // Java-level start-up: the events and the Invoker thread ("Unable to
  // create GC Invoker thread -- cannot create event."). Repeated calls do
  // nothing.
  static void start() noexcept;
  static bool isStarted() noexcept;
  static os::Event* requestEvent() noexcept;
  static os::Event* doneEvent() noexcept;

  // Runs first on the Invoker thread (start-up gives it its Java thread
  // object there); `start` returns once it has run, before collections can
  // be booted, so the Invoker never has to serve a request of its own.
  using ThreadStart = void (*)(thread::ExecEnv* self) noexcept;
  static constinit inline ThreadStart invokerThreadStart = nullptr;
  // The Invoker's thread record once started (null before).
  static thread::ExecEnv* invokerThread() noexcept;

  static const GCRequest& lastRequest() noexcept { return request; }
  static uint32_t requestCount() noexcept { return requests; }
  static void setCollectorForTests(CollectorHook hook) noexcept { collector = hook; }

  static constinit inline GCRequest request = {};
  static constinit inline uint32_t requests = 0;
  static constinit inline uint8_t exceptionFlag = 0;
  static constinit inline CollectorHook collector = nullptr;
};

}  // namespace qkrn::memory::gc
