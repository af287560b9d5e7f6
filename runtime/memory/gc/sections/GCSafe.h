// GC-safe regions: how a thread running managed code tells the collector
// that it holds no unrecorded references while it blocks in a call (a lock,
// a system call, a native allocation), and how it comes back.
//
// Entering saves the thread's registers and stack end into its thread record
// first and marks the thread safe second, so the collector never scans stale
// roots; leaving marks it unsafe and polls, which stops the thread while a
// collection runs.
//
// A thread without a record (a native thread, or any thread before the
// thread layer starts) has nothing to mark; the regions then only report to
// the test hook. A region entered while the thread is already safe (nested
// twins, a detaching thread) changes nothing. While a stop-the-world period
// has armed the trap page, the polls stop the thread (GCPoints).
//
// Every _gc_aware twin of a kernel operation is written with runGCSafe around
// the plain operation, never as a copy of it (util/GCSafeHooks.h: the layers
// below the memory manager reach these regions through its hooks):
//
//   bool OSEnvironment::getenv_gc_aware(const char* name, BStringBuffer* out) noexcept {
//     return runGCSafe([&] { return getenv(name, out); });
//   }
#pragma once

#include <cstdint>

#include "runtime/util/GCSafeHooks.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::gc::sections {

enum class GCSafeEvent : std::uint8_t { kEnter, kLeave };

// Observes every region entry and exit; tests install one to check that the
// twins enter and leave in balanced pairs around their blocking calls.
using GCSafeTestHook = void (*)(GCSafeEvent event, thread::ExecEnv* ee) noexcept;

struct GCSafe {
  // The calling thread's record, or null for a thread without one.
  static thread::ExecEnv* currentExecEnv() noexcept;

  // Both entries save the registers and the stack end into the record
  // (regDumpSize 128), then mark the thread safe, then poll.
  static void enterGCSafeRegion(thread::ExecEnv* ee) noexcept;
  static void enterGCSafeRegionWithContext(thread::ExecEnv* ee) noexcept;
  // Marks the thread unsafe, then polls.
  static void leaveGCSafeRegion(thread::ExecEnv* ee) noexcept;
  // Reads through the thread's fast trap address: stops there while a
  // collection runs (nothing for a thread without a record).
  static void poll(thread::ExecEnv* ee) noexcept;
  // Whether the thread of the record is marked safe (false without one).
  static bool isSafe(const thread::ExecEnv* ee) noexcept;
  static bool isInGCSafeRegion(const thread::ExecEnv* ee) noexcept;
  static bool isOutsideGCSafeRegion(const thread::ExecEnv* ee) noexcept;

  // The region sequences that generated code expands inline; reaching one
  // as a call is a fatal error.
  [[noreturn]] static void enter() noexcept;
  [[noreturn]] static void leave() noexcept;

  static void setTestHook(GCSafeTestHook hook) noexcept;

  // Installs the regions above as the GC-safe transition of the layers
  // below the memory manager (util::GCSafeHooks): the start-up step that
  // makes the thread layer, and tests, call it.
  static void installHooks() noexcept;
};

// The GC-safe run of the layers below, which reach these regions through
// util::GCSafeHooks (installHooks above).
using util::runGCSafe;

}  // namespace qkrn::memory::gc::sections
