// The auxiliary GC threads and parallel tasks: a pool of worker threads that
// run one task together with the main GC thread. The pool's capacity is a
// build constant, 0 in this system, so start-up creates no thread and every
// parallel task runs on the main GC thread alone; a test hook sets another
// capacity to run the protocol with workers.
#pragma once

#include <cstdint>

#include "runtime/memory/gc/GCThreadRecord.h"
#include "runtime/os/Event.h"

namespace qkrn::memory::gc {

// A task receives the record of the thread that runs it.
using GCTask = void (*)(GCThreadRecord* runner) noexcept;

struct AuxiliaryGCThread : GCThreadRecord {
  // State word values.
  static constexpr uint32_t IDLE = 1;
  static constexpr uint32_t ASSIGNED = 2;
  static constexpr uint32_t RUNNING = 3;
  static constexpr uint32_t TERMINATED = 4;

  GCTask task;
  os::Event workEvent;  // auto-reset: hands over a task
  os::Event doneEvent;  // auto-reset: the task has finished
  uint32_t index;
};

struct GCParallel {
  static constexpr int32_t POOL_CAPACITY = 0;
  static constexpr int32_t MAX_TEST_CAPACITY = 8;
  // Pool states.
  static constexpr int32_t NOT_STARTED = 0;
  static constexpr int32_t READY = 1;
  static constexpr int32_t DISPATCHED = 2;
  static constexpr int32_t POOL_TERMINATED = 3;

  // Start-up step of the collector: creates the pool's threads one by one;
  // false at the first that fails.
  static bool initParallel() noexcept;
  // One worker, its OS thread created suspended with an 8,192-byte stack;
  // null when an event cannot be made ("Unable to create auxiliary GC
  // thread -- cannot create event." on standard error).
  static AuxiliaryGCThread* createAuxiliaryThread(AuxiliaryGCThread* record,
                                                  uint32_t index) noexcept;
  // Runs task on every worker and on the main GC thread (`mainRecord`), and
  // returns when all have finished.
  static void runParallel(GCTask task, GCThreadRecord* mainRecord) noexcept;
  static AuxiliaryGCThread* findAuxiliaryThread(uint32_t osThreadId) noexcept;
  static int32_t auxiliaryThreadCount() noexcept;
  static int32_t poolState() noexcept;
  static AuxiliaryGCThread* auxiliaryThread(int32_t index) noexcept;
  // At process exit: cancels every worker.
  static void terminateAuxiliaryThreads() noexcept;

  // Tests: the capacity the next initParallel uses (at most
  // MAX_TEST_CAPACITY), and a pool back in its first state.
  static void setCapacityForTests(int32_t capacity) noexcept;
  static void resetForTests() noexcept;
};

}  // namespace qkrn::memory::gc
