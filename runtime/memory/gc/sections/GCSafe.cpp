#include "runtime/memory/gc/sections/GCSafe.h"

#include <atomic>
#include <cerrno>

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

// Without a saved context: the state byte becomes SAFE, then the poll.
void GCSafe::enterGCSafeRegion(thread::ExecEnv* ee) noexcept {
  notify(GCSafeEvent::kEnter, ee);
  if (ee != nullptr) {
    int saved = errno;
    __atomic_store_n(&ee->memoryManagerData[EXECENV_gcSafetyState - EXECENV_memoryManagerData],
                     uint8_t{GC_SAFETY_SAFE}, __ATOMIC_RELEASE);
    ee->gcPoll();
    errno = saved;
  }
}

// regDumpSize := 128 and the registers with the stack end first, then the
// state byte and the poll.
void GCSafe::enterGCSafeRegionWithContext(thread::ExecEnv* ee) noexcept {
  notify(GCSafeEvent::kEnter, ee);
  if (ee != nullptr) {
    int saved = errno;
    ee->enterGCSafeRegion();
    errno = saved;
  }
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

}  // namespace qkrn::memory::gc::sections
