#include "runtime/jni/calls/NativeCall.h"

#include "runtime/jni/JNIReference.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::jni {

void NativeCall::invoke(thread::ExecEnv* self, NativeCallRecord* call) noexcept {
  using memory::gc::sections::GCSafe;
  GCSafe::enterGCSafeRegion(self);
  const uint32_t localReferences = self->localRefsPool.index;
  qkrn_callNativeProcedure(self, call->procedure, call->argument);
  GCSafe::leaveGCSafeRegion(self);
  if (call->resultIsObject) call->result = JNIReference::decode(call->result);
  self->localRefsPool.index = localReferences;
}

}  // namespace qkrn::jni
