// Safepoints: the GC-point data at the start of a thread's memory-manager
// area (the GC-safety state and the two trap addresses) and the trap pages
// that compiled code and the runtime read at their polls.
//
// A poll is an 8-byte read through the thread's trap address. The page is
// readable except while a stop-the-world period has armed it; then the read
// faults, the fault handler sends the thread to GCPoints_TrapHandler and
// VR_GCPointHandler blocks it until the world restarts. By default every
// thread shares one page; with the single-page setting off each thread has a
// page of its own, unmapped when its record is destroyed.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::gc {

struct GCPoints {
  // Maps the shared trap page readable once per process; every other
  // operation runs it first when it has not run yet. No page is a fatal
  // out-of-memory error.
  static void initTrapScheme() noexcept;
  static bool isInitialized() noexcept;

  // A thread's record (the data at memory-manager offset 0): UNSAFE, its
  // trap addresses, the per-thread lock and the suspension record.
  static void initThreadLocalData(void* data) noexcept;
  static void initThreadLocalData_gc_aware(void* data) noexcept;
  // Unmaps the thread's own page (the addresses then point at the shared
  // page, so a late poll still reads) and destroys the lock and events.
  static void destroyThreadLocalData(void* data) noexcept;

  // Mode 0 takes every trap page's access away (the next poll faults), mode
  // 1 makes them readable. Per-thread pages are found through the thread
  // list, whose lock the caller holds.
  static void protectTrapPages(int mode) noexcept;
  static void arm() noexcept { protectTrapPages(0); }
  static void disarm() noexcept { protectTrapPages(1); }

  // The shared page.
  static uint64_t trapPage() noexcept;
  // The runtime's safepoint poll for the thread record `ee` (null: none): a
  // read through its trap address, which stops the thread while a
  // collection has the trap armed.
  static void poll(const thread::ExecEnv* ee) noexcept;
  static uint64_t trapAddress(const void* data) noexcept;
  static uint64_t fastTrapAddress(const void* data) noexcept;
  // A read through the fast address, as runtime code polls after saving its
  // registers.
  static void fastPoll(const void* data) noexcept;
  // Where the fault handler sends a thread whose poll faulted.
  static uint64_t trampolineAddress() noexcept;
  // The inline-only poll of the code generator; a call is a fatal error.
  [[noreturn]] static void genTrapCheckOnAddress(uint64_t address) noexcept;

  // Settings of the trap scheme ("vex.gc.single.trap.memory.page",
  // "vex.gc.log.safe.points"): the option registry's validators hand the
  // options' values here; tests set them directly.
  static void setSingleTrapPage(bool on) noexcept;
  static bool singleTrapPage() noexcept;
  static void setLogSafePoints(bool on) noexcept;
  static bool logSafePoints() noexcept;
  // "vex.gc.log.safe.points.detailed": the per-thread detail lines of the
  // stop-the-world protocol.
  static void setLogSafePointsDetailed(bool on) noexcept;
  static bool logSafePointsDetailed() noexcept;
  // "vex.gc.safe.points.logging.level": "normal" switches the log on,
  // "detailed" both logs, "none" changes nothing; any other value is
  // ignored with a warning on standard error, and false.
  static bool setLoggingLevel(const char* value) noexcept;
};

}  // namespace qkrn::memory::gc

// The GC-point handler (VMCALL convention through its generated thunk): runs
// on a thread whose poll faulted, after the signal handler returned. Blocks
// the thread in the stop-the-world protocol and answers where it resumes
// (its exceptionIP, the faulting read). errno and every register are kept.
extern "C" uint64_t VR_GCPointHandler(qkrn::thread::ExecEnv* ee) noexcept;

// Entered instead of the faulting read: keeps every register, the flags and
// the interrupted code's red zone, calls the handler and continues at the
// address it answers.
extern "C" void GCPoints_TrapHandler() noexcept;
