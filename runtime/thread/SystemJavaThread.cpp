/*
 * Fetches the native procedure held by a thread object and calls it through the native-call bridge
 * with the thread record as its argument.
 */
#include "runtime/thread/SystemJavaThread.h"

#include "runtime/jni/calls/NativeCall.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::thread {

void SystemJavaThread::run(ExecEnv* self, uint64_t thread) noexcept {
  const uint64_t procedure = natives::JavaThreadObjects::systemProcedure(thread);
  if (procedure == 0) return;
  // The call record lives in this stack frame, so it is valid only until run returns.
  jni::NativeCallRecord call{reinterpret_cast<void (*)(void*) noexcept>(procedure), self, 0};
  jni::NativeCall::invoke(self, &call);
}

}  // namespace qkrn::thread

// The C side of SystemJavaThread_run.
extern "C" __attribute__((visibility("hidden"))) void qkrn_systemJavaThreadRun(
    qkrn::thread::ExecEnv* self, uint64_t thread) noexcept {
  qkrn::thread::SystemJavaThread::run(self, thread);
}
