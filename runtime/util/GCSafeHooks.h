// The GC-safe transition around a blocking call, as the ground floor and the
// OS layer see it. A thread running managed code must tell the collector that
// it holds no unrecorded references before it blocks (a lock, a system call,
// a native allocation); the memory manager knows how (its GCSafe), the
// layers below it do not, so they reach it through this pair.
//
// The memory manager installs the real pair (memory/gc/sections/GCSafe.h,
// GCSafe::installHooks) at the start-up step that makes the thread layer;
// before that no thread has a record, and the defaults do nothing. Tests
// install the real pair, or one of their own, in their fixtures.
//
//   bool OSEnvironment::getenv_gc_aware(const char* name, BStringBuffer* out) noexcept {
//     return util::runGCSafe([&] { return getenv(name, out); });
//   }
#pragma once

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::util {

struct GCSafeHooks {
  // Enters a GC-safe region of the calling thread and returns true, or
  // returns false when the thread is in one already. *ee receives the record
  // that leave takes (null for a thread without one).
  bool (*enter)(thread::ExecEnv** ee) noexcept;
  // Leaves the region that enter entered; the poll on the way out stops the
  // thread while a collection runs.
  void (*leave)(thread::ExecEnv* ee) noexcept;
  // Whether the calling thread is inside a section without GC-safety checks
  // (false for a thread without a record).
  bool (*inChecksFreeSection)() noexcept;

  // The pair in force.
  static const GCSafeHooks& current() noexcept;
  // Installs a pair; null restores the defaults, which do nothing.
  static void install(const GCSafeHooks* hooks) noexcept;
};

// Runs fn() inside a GC-safe region of the calling thread and returns its
// result; errno as fn() left it reaches the caller.
template <typename Fn>
inline decltype(auto) runGCSafe(Fn&& fn) noexcept(noexcept(fn())) {
  const GCSafeHooks& hooks = GCSafeHooks::current();
  thread::ExecEnv* ee = nullptr;
  if (!hooks.enter(&ee)) return fn();
  struct Leave {
    const GCSafeHooks& hooks;
    thread::ExecEnv* ee;
    ~Leave() { hooks.leave(ee); }
  } leave{hooks, ee};
  return fn();
}

}  // namespace qkrn::util
