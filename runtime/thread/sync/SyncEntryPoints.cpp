// The C++ side of the hand-written monitor entries (ThinLockEntries.S): the
// slow routines they call behind a frame header and the fatal ends of a
// failed mutex call. A pending exception leaves through VR_ForwardException.
#include "runtime/thread/sync/SyncEntryPoints.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/os/OSFailure.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/FlatContention.h"
#include "runtime/thread/sync/HeavySync.h"
#include "runtime/thread/sync/Synchronization.h"

using qkrn::thread::ExecEnv;
using qkrn::thread::sync::FlatContention;
using qkrn::thread::sync::Synchronization;

extern "C" {

void qkrn_syncLockSlow(ExecEnv* self, uint64_t ref) noexcept {
  Synchronization::lockSlow(self, ref);
}

void qkrn_syncUnlockSlow(ExecEnv* self, uint64_t ref) noexcept {
  Synchronization::unlockSlow(self, ref);
}

void qkrn_syncHeavyEnter(ExecEnv* self, uint64_t ref) noexcept {
  qkrn::thread::sync::HeavySync::monitorEnter(self, ref);
}

void qkrn_syncHeavyExit(ExecEnv* self, uint64_t ref) noexcept {
  qkrn::thread::sync::HeavySync::monitorExit(self, ref);
}

void qkrn_syncBackOff(ExecEnv* self, uint64_t ref) noexcept {
  FlatContention::backOff(self, ref);
}

void qkrn_syncSwitchToHeavySync(ExecEnv* self, uint64_t ref) noexcept {
  Synchronization::switchToHeavySync(self, ref);
}

[[noreturn]] void qkrn_syncMutexLockFailed(int rc) noexcept {
  QKRN_OS_FAILURE(rc, "pthread_mutex_lock() failed");
}

[[noreturn]] void qkrn_syncMutexUnlockFailed(int rc) noexcept {
  QKRN_OS_FAILURE(rc, "pthread_mutex_unlock() failed");
}

}  // extern "C"
