/*
 * Sends both kinds of error through one function pointer, or to a fatal report while it is null;
 * the release store in setRaiser pairs with the acquire load in raise, so a throwing thread sees
 * what was set up before.
 */
#include "runtime/thread/sync/SyncExceptions.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::thread::sync {

namespace {

constinit SyncExceptions::Raiser raiser = nullptr;

void raise(ExecEnv* self, SyncException kind, const char* message) noexcept {
  SyncExceptions::Raiser r = __atomic_load_n(&raiser, __ATOMIC_ACQUIRE);
  if (r == nullptr) {
    if (kind == SyncException::kOutOfMemory) {
      QKRN_OUT_OF_MEMORY("%s", message);
    }
    // This kind comes with a null message, so the report prints a fixed name instead.
    QKRN_RUNTIME_ERROR("%s", "java.lang.IllegalMonitorStateException");
  }
  r(self, kind, message);
}

}  // namespace

void SyncExceptions::throwIllegalMonitorState(ExecEnv* self) noexcept {
  raise(self, SyncException::kIllegalMonitorState, nullptr);
}

void SyncExceptions::throwOutOfMemory(ExecEnv* self, const char* message) noexcept {
  raise(self, SyncException::kOutOfMemory, message);
}

bool SyncExceptions::pending(const ExecEnv* self) noexcept {
  return self->exceptionObj != 0;
}

void SyncExceptions::setRaiser(Raiser r) noexcept {
  __atomic_store_n(&raiser, r, __ATOMIC_RELEASE);
}

}  // namespace qkrn::thread::sync
