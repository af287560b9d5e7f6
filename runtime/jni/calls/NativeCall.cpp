#include "runtime/jni/calls/NativeCall.h"

#include "runtime/jni/JNIReference.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::jni {

void NativeCall::invoke(thread::ExecEnv* self, NativeCallRecord* call) noexcept {
  self->enterGCSafeRegion();
  const uint32_t localReferences = self->localRefsPool.index;
  qkrn_callNativeProcedure(self, call->procedure, call->argument);
  self->leaveGCSafeRegion();
  if (call->resultIsObject) call->result = JNIReference::decode(call->result);
  self->localRefsPool.index = localReferences;
}

}  // namespace qkrn::jni
