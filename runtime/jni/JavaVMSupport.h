// The virtual machine as the invocation interface sees it.
//
// TEMPORARY SEAM until the JNI layer lands: the invocation interface records
// here when it destroys the virtual machine (until it exists the machine is
// never destroyed); the worker of its DetachCurrentThread, in a minimal form
// with the same contract, which the thread layer also installs as the
// detach of native threads that asked to be detached at their exit; and the
// process's JavaVM, which native libraries' JNI_OnLoad receives (set by
// tests until the invocation interface makes it).
#pragma once

namespace qkrn::jni {

struct JavaVMSupport {
  static constexpr int JNI_OK = 0;
  static constexpr int JNI_ERR = -1;
  static constexpr int JNI_EDETACHED = -2;

  static bool isDestroyed() noexcept { return false; }

  // Detaches the calling thread: JNI_EDETACHED when it has no thread record;
  // JNI_ERR while it is inside a call from Java code (its runtime-call record
  // is not the initial one) or is a started Java thread; otherwise it ends
  // the thread's Java side, frees its record and answers JNI_OK.
  static int detach() noexcept;

  // The process's JavaVM (a JavaVM*), or null before it exists.
  static void* javaVM() noexcept { return vm; }
  static void setJavaVM(void* javaVM) noexcept { vm = javaVM; }

 private:
  static constinit inline void* vm = nullptr;
};

}  // namespace qkrn::jni
