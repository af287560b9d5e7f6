// The record of one of the collector's native threads: the OS thread (first,
// so the start routine receives the record), its kernel id, what it runs,
// its state and the two events through which the main GC thread is handed a
// collection. The auxiliary threads use the first four fields.
#pragma once

#include <cstdint>

#include "runtime/os/Event.h"
#include "runtime/os/OSThread.h"

namespace qkrn::memory::gc {

struct GCThreadRecord {
  static constexpr uint32_t NOT_CREATED = 0;
  static constexpr uint32_t IDLE = 1;
  static constexpr uint32_t REQUESTED = 2;
  static constexpr uint32_t COLLECTING = 3;
  static constexpr uint32_t TERMINATED = 4;
  // The main GC thread's stack; sanitizer builds need more room for their
  // redzones.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  static constexpr uint32_t MAIN_STACK_SIZE = 0x40000;
#else
  static constexpr uint32_t MAIN_STACK_SIZE = 0x8000;
#endif

  os::OSThread thread;
  uint32_t osThreadId;
  void (*entry)(void* record) noexcept;
  uint32_t state;
  os::Event work;  // auto reset: a collection is handed over
  os::Event done;  // manual reset: the collection is over

  // Initialises the native thread record and creates the thread suspended
  // with `body` as its routine; false after printing "Unable to create GC
  // thread." or "Unable to create GC thread (error %d) -- check stack
  // limit.".
  static bool create(GCThreadRecord* record, void (*body)(void* record) noexcept,
                     uint32_t stackSize) noexcept;
  // The GC Invoker's side: hands the collection to the main GC thread and
  // waits for it, GC-safe.
  static void runOnMainThread(GCThreadRecord* record) noexcept;
  static void mainLoop(void* record) noexcept;
  // Cancels the thread; state 4.
  static void terminate(GCThreadRecord* record) noexcept;
};

}  // namespace qkrn::memory::gc
