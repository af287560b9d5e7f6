/*
 * Runs at the exit of a thread that carries the marker value: checks the marker, then calls the
 * detach function held in one atomic pointer. That pointer starts at a stand-by function and is
 * never set to null, so the exit path calls it without a test.
 */
#include "runtime/os/JavaThreadAutoDetach.h"

#include <atomic>

#include "runtime/errorhandling/report/FatalErrors.h"

namespace qkrn::os {

namespace {

constexpr const char* kModule = "runtime/os/JavaThreadAutoDetach";
constexpr int JNI_EDETACHED = -2;

// Returns the code onThreadExit accepts as harmless, so exits before setDetachFunction raise no
// error.
int notAttached() noexcept {
  return JNI_EDETACHED;
}

constinit std::atomic<JavaThreadAutoDetach::DetachFunction> detachFunction{notAttached};

}  // namespace

void JavaThreadAutoDetach::onThreadExit(void* value) noexcept {
  using errorhandling::report::FatalErrors;
  if (reinterpret_cast<std::uint64_t>(value) != MARKER) {
    FatalErrors::runtimeError(kModule, __LINE__, "wrong value: expected %p, got %p",
                              reinterpret_cast<void*>(MARKER), value);
  }
  const int rc = detachFunction.load(std::memory_order_acquire)();
  if (rc != 0 && rc != JNI_EDETACHED) {
    FatalErrors::runtimeError(kModule, __LINE__, "wrong native thread state at exit");
  }
}

void JavaThreadAutoDetach::setDetachFunction(DetachFunction detach) noexcept {
  // Null puts the default back.
  detachFunction.store(detach != nullptr ? detach : notAttached, std::memory_order_release);
}

}  // namespace qkrn::os

void JavaThreadAutoDetach_onThreadExit(void* value) noexcept {
  qkrn::os::JavaThreadAutoDetach::onThreadExit(value);
}
