// Finalizable objects: each thread keeps the objects it allocated on its own
// list, chained through the link word in each object's trailer; the stop of
// the world and thread exit hand the lists to the global list of allocated
// finalizables. Each collection moves the allocated finalizables that
// marking did not reach to the F-reachables and keeps them, and what their
// finalizers may read, alive; the finalizer side takes them one by one and
// runs their finalizers.
//
// The Finalizer thread (`startFinalizerThread`) and the short-lived
// Secondary finalizer threads of `runFinalization` and `runAllFinalizers`
// run on kernel threads with thread records of their own
// (`CollectorThreads`). Start-up sets how a finalizer runs
// (`finalizeRoutine`) and gives the Finalizer thread its Java thread object
// (`finalizerThreadStart`) and each Secondary finalizer thread its own
// (`secondaryThreadStart`); the caller of a Secondary finalizer runs it as
// a privileged action.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::gc {

// {head, tail} of object addresses (header + 0x10); 0 ends the chain.
struct FinalizableList {
  uint64_t head;
  uint64_t tail;
};

struct Finalization {
  // Runs the finalizer of an object (its reference) on the calling thread;
  // an exception it leaves pending is discarded by the caller.
  using FinalizeRoutine = void (*)(thread::ExecEnv* self, uint64_t reference) noexcept;

  // Start-up: both global lists empty, the finalizer event.
  static void init() noexcept;

  // The link word of an object: the 8 bytes before its end, or before the
  // stored hash when the object has one.
  static uint64_t* linkOf(uint64_t object) noexcept;
  // Pushes the object on the list.
  static void registerFinalizable(FinalizableList* list, uint64_t object) noexcept;
  // Moves the list in front of the allocated finalizables and empties it.
  static void adoptThreadList(FinalizableList* list) noexcept;

  // With the world stopped, after the main closure and reference
  // processing: the unreachable allocated finalizables become F-reachable
  // and are kept alive. Optimized (the default), only the fields their
  // class's finalizer may use are followed, and the other reference fields
  // of the new F-reachables are cleared.
  static void discover() noexcept;
  // Sets the finalizer event (the end of a collection).
  static void signalFinalizer() noexcept;
  // Pops one F-reachable under the finalization lock (waited for GC-safe)
  // and clears its FINALIZABLE bit; 0 when there is none.
  static uint64_t takeNextFReachable() noexcept;
  // Takes and finalizes F-reachables until none is left; answers how many.
  static uint32_t runRound(thread::ExecEnv* self) noexcept;
  // For ever: waits for the finalizer event (GC-safe), then a round.
  [[noreturn]] static void finalizerLoop(thread::ExecEnv* self) noexcept;
  // Starts the Finalizer thread: `finalizerThreadStart` (when set), which
  // has run when this returns, then `finalizerLoop` for ever; false when
  // the thread cannot be made.
  static bool startFinalizerThread() noexcept;
  // `Runtime.runFinalization`: a round on a Secondary finalizer thread,
  // waited for (GC-safe); answers how many objects were finalized.
  static uint32_t runFinalization() noexcept;
  // The shut-down path: every thread's list joins the allocated
  // finalizables, then a Secondary finalizer thread runs the finalizer of
  // each of them (popped without the lock, FINALIZABLE left set);
  // F-reachables are left to the Finalizer thread. Answers how many.
  static uint32_t runAllFinalizers() noexcept;
  // Runs `task` on a new Secondary finalizer thread and waits for it to
  // end (GC-safe); one at a time. Answers the task's result, or 0 when the
  // thread cannot be made.
  static uint32_t runOnSecondaryFinalizer(
      uint32_t (*task)(thread::ExecEnv* self) noexcept) noexcept;
  // Waits (GC-safe) for the finalizer event at most `millis`; true when
  // signalled.
  static bool waitForSignal(int64_t millis) noexcept;

  static uint64_t allocatedHead() noexcept { return allocated; }
  static uint64_t fReachableHead() noexcept { return fReachables; }
  static void resetForTests() noexcept { allocated = fReachables = 0; }

  // With "vex.gc.finalizer.stat": the type groups of the allocated
  // finalizables and of the F-reachables on "vex.finalizer.stat.log", and
  // the live and total bytes the last discovery kept alive.
  static void printStatistics() noexcept;
  static constinit inline uint64_t liveBytesDelta = 0;
  static constinit inline uint64_t totalBytesDelta = 0;

  // "vex.gc.dont.optimize.finalization" turns the optimized discovery off.
  static constinit inline bool optimized = true;
  static constinit inline FinalizeRoutine finalizeRoutine = nullptr;
  // Runs first on the Finalizer thread (start-up gives it its Java thread
  // object there).
  using ThreadStart = void (*)(thread::ExecEnv* self) noexcept;
  static constinit inline ThreadStart finalizerThreadStart = nullptr;
  // Runs first on each Secondary finalizer thread (start-up gives it its
  // Java thread object there); a thread that has one ends as a Java thread
  // does (Thread.exit, its joiners woken) before its record goes.
  static constinit inline ThreadStart secondaryThreadStart = nullptr;
  static constinit inline uint64_t allocated = 0;
  static constinit inline uint64_t fReachables = 0;
};

}  // namespace qkrn::memory::gc
