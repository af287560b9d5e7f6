// The collector's threads. `isCollectorThread`: whether the calling thread
// is one of the collector's own (the main GC thread and its helpers), on
// which the kernel's checked native allocator refuses to run; they mark
// themselves when they start.
//
// Kernel threads that act as Java threads (the GC Invoker and the
// finalizer threads) run on a thread record of their own, GC-safe whenever
// they wait. Start-up gives each its Java thread object ("System thread I",
// "Finalizer", "Secondary finalizer") on the thread itself, through the
// hooks of `GCInvocation` and `Finalization`. Threads that run Java code are
// on the thread list with their stacks scanned; an Invoker without a thread
// object holds no reference but the reference lock (a root of its own) and
// runs only between collections, so it stays off the list.
#pragma once

#include <cstdint>

#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::gc {

struct CollectorThreads {
  // The mark is the runtime allocator's, which reads it on every checked
  // allocation.
  static bool isCollectorThread() noexcept { return rtalloc::RuntimeAllocator::onCollectorThread; }
  static void markCurrentAsCollector(bool on) noexcept {
    rtalloc::RuntimeAllocator::onCollectorThread = on;
  }

  // A thread record for a kernel thread (checked allocator; null when there
  // is no memory).
  static thread::ExecEnv* newKernelThreadRecord() noexcept;
  // On the new native thread, first: binds the record to it and, when
  // `listed`, sets its stack limit (the thread runs Java code) and its stack
  // start from `stackTop`, and puts it on the thread list.
  static void attachKernelThread(thread::ExecEnv* record, uint64_t stackTop,
                                 bool listed = true) noexcept;
  // Starts `body(record)` on a new native thread attached to `record`
  // and returns once the thread has attached (and, when `listed`, put its
  // record on the list) and has run `start(record)` when given (where
  // start-up gives it its Java thread object), GC-safe meanwhile: what the
  // caller does next, a thread enumeration included, finds the thread
  // complete. False when the thread cannot be made.
  using ThreadStep = void (*)(thread::ExecEnv* record) noexcept;
  static bool startKernelThread(thread::ExecEnv* record, ThreadStep body, uint32_t stackSize,
                                bool listed = true, ThreadStep start = nullptr) noexcept;
};

}  // namespace qkrn::memory::gc
