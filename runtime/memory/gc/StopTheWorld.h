// Stopping and resuming the threads that run managed code around a
// collection, and Thread.suspend / Thread.resume, which share the same
// per-thread suspension record.
//
// The collecting thread arms the trap page, counts every started thread that
// is not GC-safe (each must report once at a GC point), opens the points and
// waits until the count reaches zero. Threads that trap wait for the points
// to open, report, and wait for the world to restart. With late suspension
// on, threads that have not reported within the time-out are suspended by
// signal and scanned from their signal context.
//
// The thread-list lock is held from the first step of stopAll to
// restartAll, so no thread starts or ends while the world is stopped.
#pragma once

#include <cstdint>

namespace qkrn::os {
struct CriticalSection;
}
namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::gc {

struct StopTheWorld {
  // Suspension states of the per-thread suspension record.
  static constexpr uint32_t SUSPENDED_BY_OS = 0;
  static constexpr uint32_t BLOCKED_AT_GC_POINT = 1;
  static constexpr uint32_t NOT_SUSPENDED = 2;

  // Creates the three events and reads the late-suspension settings; runs
  // itself on first use when start-up has not called it.
  static void init() noexcept;

  // On the collecting thread: returns with the world stopped and the
  // thread-list lock held.
  static void stopAll() noexcept;
  // On the collecting thread: disarms, resumes the threads suspended for
  // lateness, releases the thread-list lock and restarts the world.
  static void restartAll() noexcept;

  // A thread that trapped at a GC point (registers preserved by the trap
  // path); returns once the world restarts, or for a thread suspended from
  // outside, once it is resumed.
  static void atGCPoint(thread::ExecEnv* ee, uint64_t ip) noexcept;

  // The PROHIBITED state: a thread in it is never stopped at a GC point; a
  // collection that finds it counted waits for it to leave. Leaving sets
  // UNSAFE and polls through the slow trap address, so a waiting collection
  // sees the thread report once, with its registers saved by the trap path.
  static void enterProhibited(thread::ExecEnv* ee) noexcept;
  static void leaveProhibited(thread::ExecEnv* ee) noexcept;

  // The late-suspension settings ("vex.gc.suspend.late.threads", off, and
  // "vex.gc.suspend.late.threads.timeout", 100 ms); read by init.
  static void setSuspendLateThreads(bool on, int64_t timeoutMillis = 100) noexcept;
  static bool suspendsLateThreads() noexcept;

  // Observability for tests: threads inside atGCPoint now, GC points
  // reached in all, and the number of threads the last stopAll counted.
  static int32_t stoppedCount() noexcept;
  static uint64_t gcPointCount() noexcept;
  static int32_t lastCountedThreads() noexcept;
  // Replaces what atGCPoint does (null restores the protocol): tests of the
  // trap path that have no collector behind it.
  using AtGCPointHook = void (*)(thread::ExecEnv* ee, uint64_t ip) noexcept;
  static void setAtGCPointHook(AtGCPointHook hook) noexcept;
};

// Thread.suspend and Thread.resume, called by the thread natives while they
// hold their own suspend lock (`nativesLock`, released around a
// self-suspension's wait; may be null).
struct ThreadSuspension {
  static void suspend(thread::ExecEnv* target, os::CriticalSection* nativesLock = nullptr) noexcept;
  static void resume(thread::ExecEnv* target) noexcept;
  static uint32_t state(const thread::ExecEnv* target) noexcept;
};

}  // namespace qkrn::memory::gc
