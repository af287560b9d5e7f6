#include "runtime/jni/NativeCall.h"

#include "runtime/thread/ExecEnv.h"

namespace qkrn::jni {

void NativeCall::invoke(thread::ExecEnv* self, NativeCallRecord* call) noexcept {
  self->enterGCSafeRegion();
  call->procedure(call->argument);
  self->leaveGCSafeRegion();
}

}  // namespace qkrn::jni
