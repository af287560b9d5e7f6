/*
 * Runs the C procedure of a NativeCallRecord, either through invoke, which does the thread-state
 * changes itself, or through invoke0, which lookupInvoke registers as a Java native method and
 * which leaves them to its wrapper.
 */
#include "runtime/jni/calls/NativeCall.h"

#include "runtime/classload/nativelibs/NativeMethodsLinking.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/CoreTypeDescs.h"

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

void NativeCall::invoke0(void*, uint64_t, int64_t record) noexcept {
  auto* call = reinterpret_cast<NativeCallRecord*>(static_cast<uintptr_t>(record));
  // Unlike invoke, this leaves the record's result untouched: an object result stays a handle even
  // when resultIsObject is set.
  call->procedure(call->argument);
}

void NativeCall::lookupInvoke() noexcept {
  classload::nativelibs::NativeMethodsLinking::registerNativeOrFail(
      typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::NativeCall), "invoke", "(J)V",
      reinterpret_cast<void*>(&invoke0));
}

}  // namespace qkrn::jni
