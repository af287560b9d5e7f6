/*
 * Brackets a native procedure with a GC-safe region and resets the local-reference count before
 * leaving it, whatever the procedure added.
 */
#include "runtime/jni/NativeCall.h"

#include "runtime/thread/ExecEnv.h"

namespace qkrn::jni {

void NativeCall::invoke(thread::ExecEnv* self, NativeCallRecord* call) noexcept {
  self->enterGCSafeRegion();
  const uint32_t localReferences = self->localRefsPool.index;
  qkrn_callNativeProcedure(self, call->procedure, call->argument);
  self->localRefsPool.index = localReferences;
  self->leaveGCSafeRegion();
}

}  // namespace qkrn::jni
