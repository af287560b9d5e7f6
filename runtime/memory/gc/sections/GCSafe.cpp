#include "runtime/memory/gc/sections/GCSafe.h"

#include <atomic>
#include <cerrno>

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

// Seam: the thread-local lookup of the thread record belongs to the thread
// layer; until it exists no thread has a record.
thread::ExecEnv* GCSafe::currentExecEnv() noexcept {
  return nullptr;
}

// Seam: with a record, the state byte becomes SAFE and the fast trap address
// is read; without one there is nothing to mark.
void GCSafe::enterGCSafeRegion(thread::ExecEnv* ee) noexcept {
  notify(GCSafeEvent::kEnter, ee);
}

// Seam: with a record, regDumpSize := 128 and VR_SaveContextToEE come first,
// then the state byte and the poll.
void GCSafe::enterGCSafeRegionWithContext(thread::ExecEnv* ee) noexcept {
  notify(GCSafeEvent::kEnter, ee);
}

// Seam: with a record, the state byte becomes UNSAFE and the fast trap
// address is read, which stops the thread while a collection runs.
void GCSafe::leaveGCSafeRegion(thread::ExecEnv* ee) noexcept {
  notify(GCSafeEvent::kLeave, ee);
}

void GCSafe::setTestHook(GCSafeTestHook hook) noexcept {
  testHook.store(hook, std::memory_order_release);
}

}  // namespace qkrn::memory::gc::sections
