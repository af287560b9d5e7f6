#include "runtime/jni/JavaVMSupport.h"

#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"

namespace qkrn::jni {

int JavaVMSupport::detach() noexcept {
  thread::ExecEnv* self = thread::ExecEnv::current();
  if (self == nullptr) return JNI_EDETACHED;
  if (self->rtCallList.frameAddr != RTCALL_NO_FRAMES || self->testTag(EXECENV_TAG_STARTED)) {
    return JNI_ERR;
  }
  self->leaveGCSafeRegion();
  thread::JavaThread::detachCurrentThread(self, false, false);
  return JNI_OK;
}

}  // namespace qkrn::jni
