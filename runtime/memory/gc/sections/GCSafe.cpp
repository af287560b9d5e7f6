#include "runtime/memory/gc/sections/GCSafe.h"

#include <atomic>
#include <cerrno>

#include "runtime/errorhandling/Assert.h"
#include "runtime/memory/gc/sections/GCSafetyValidator.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::memory::gc::sections {

namespace {

constinit std::atomic<GCSafeTestHook> testHook{nullptr};

void notify(GCSafeEvent event, thread::ExecEnv* ee) noexcept {
  GCSafeTestHook hook = testHook.load(std::memory_order_acquire);
  if (hook != nullptr) [[unlikely]] {
    int saved = errno;
    hook(event, ee);
    errno = saved;
  }
}

}  // namespace

thread::ExecEnv* GCSafe::currentExecEnv() noexcept {
  return thread::ExecEnv::current();
}

// Every entry follows one order: regDumpSize := 128, the registers and the
// stack end saved, then the state byte SAFE, then the poll. A collector that
// sees the thread safe therefore finds its roots already recorded. The hook
// runs once the thread is safe, so it sees what the collector would see.
void GCSafe::enterGCSafeRegion(thread::ExecEnv* ee) noexcept {
  if (ee != nullptr) {
    int saved = errno;
    ee->enterGCSafeRegion();
    errno = saved;
  }
  notify(GCSafeEvent::kEnter, ee);
}

void GCSafe::enterGCSafeRegionWithContext(thread::ExecEnv* ee) noexcept {
  enterGCSafeRegion(ee);
}

// The state byte becomes UNSAFE and the fast trap address is read, which
// stops the thread while a collection runs.
void GCSafe::leaveGCSafeRegion(thread::ExecEnv* ee) noexcept {
  if (ee != nullptr) {
    int saved = errno;
    ee->leaveGCSafeRegion();
    errno = saved;
  }
  notify(GCSafeEvent::kLeave, ee);
}

bool GCSafe::isInGCSafeRegion(const thread::ExecEnv* ee) noexcept {
  return isSafe(ee);
}

bool GCSafe::isOutsideGCSafeRegion(const thread::ExecEnv* ee) noexcept {
  return !isSafe(ee);
}

void GCSafe::enter() noexcept {
  QKRN_RUNTIME_ERROR(
      "QX fatal error: qx intrinsic com/corvantis/vex/runtime/memory/gc/sections/GCSafe.enter()V "
      "called");
}

void GCSafe::leave() noexcept {
  QKRN_RUNTIME_ERROR(
      "QX fatal error: qx intrinsic com/corvantis/vex/runtime/memory/gc/sections/GCSafe.leave()V "
      "called");
}

void GCSafe::poll(thread::ExecEnv* ee) noexcept {
  if (ee != nullptr) ee->gcPoll();
}

bool GCSafe::isSafe(const thread::ExecEnv* ee) noexcept {
  return ee != nullptr &&
         __atomic_load_n(&ee->memoryManagerData[EXECENV_gcSafetyState - EXECENV_memoryManagerData],
                         __ATOMIC_ACQUIRE) == GC_SAFETY_SAFE;
}

void GCSafe::setTestHook(GCSafeTestHook hook) noexcept {
  testHook.store(hook, std::memory_order_release);
}

namespace {

// The transition as runGCSafe makes it: nothing for a thread already safe,
// else the region with the registers saved, left with the poll.
bool enterHook(thread::ExecEnv** out) noexcept {
  thread::ExecEnv* ee = GCSafe::currentExecEnv();
  *out = ee;
  if (GCSafe::isSafe(ee)) return false;
  GCSafe::enterGCSafeRegionWithContext(ee);
  return true;
}

void leaveHook(thread::ExecEnv* ee) noexcept {
  GCSafe::leaveGCSafeRegion(ee);
}

bool inChecksFreeSectionHook() noexcept {
  return GCSafetyValidator::isInChecksFreeSection();
}

constexpr util::GCSafeHooks kRegions = {enterHook, leaveHook, inChecksFreeSectionHook};

}  // namespace

void GCSafe::installHooks() noexcept {
  util::GCSafeHooks::install(&kRegions);
}

}  // namespace qkrn::memory::gc::sections
