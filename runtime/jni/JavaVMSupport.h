// The invocation interface: the process's single JavaVM, whose function
// table holds the five invocation functions, and the three exported
// functions JNI_CreateJavaVM, JNI_GetCreatedJavaVMs and
// JNI_GetDefaultJavaVMInitArgs (System V convention). A thread's JNIEnv is
// its thread record.
//
// The process passes once through: not started, started (by
// JNI_CreateJavaVM or a compiled executable's entry), destroyed. The
// started state is never cleared, so a second JNI_CreateJavaVM answers -5,
// also after DestroyJavaVM; two concurrent calls are serialised by a
// once-lock, so exactly one of them creates the machine.
#pragma once

#include <cstdint>

#include "runtime/util/Export.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jni {

// The JNI 1.2 layouts of the arguments records.
struct JavaVMOption {
  char* optionString;
  void* extraInfo;
};
struct JavaVMInitArgs {
  int32_t version;
  int32_t nOptions;
  JavaVMOption* options;
  uint8_t ignoreUnrecognized;
};
struct JavaVMAttachArgs {
  int32_t version;
  char* name;
  uint64_t group;
};

struct JavaVMSupport {
  static constexpr int JNI_OK = 0;
  static constexpr int JNI_ERR = -1;
  static constexpr int JNI_EDETACHED = -2;
  static constexpr int JNI_EVERSION = -3;
  static constexpr int JNI_EEXIST = -5;
  static constexpr uint32_t INVOKE_SLOTS = 8;

  // Any JNI 1.x version (0x10001 .. 0x100ff) passes.
  static bool versionOk(int32_t version) noexcept {
    return (static_cast<uint32_t>(version) & 0xffffff00u) == 0x10000u;
  }

  // The process's JavaVM (its table is static data, complete at load).
  static void* javaVM() noexcept;
  // The arguments JNI_CreateJavaVM was given (null in a process started by
  // a compiled executable).
  static const JavaVMInitArgs* initArgs() noexcept;
  static bool isDestroyed() noexcept;

  // Worker of both attach functions and of DestroyJavaVM.
  static int attach(void* vm, void** env, const JavaVMAttachArgs* args, bool daemon) noexcept;
  // Detaches the calling thread: JNI_EDETACHED when it has no thread record;
  // JNI_ERR while it is inside a call from Java code (its runtime-call record
  // is not the initial one) or is a started Java thread; otherwise it ends
  // the thread's Java side, frees its record and answers JNI_OK.
  static int detach() noexcept;
};

}  // namespace qkrn::jni

QKRN_ENTRY int JNI_CreateJavaVM(void** vm, void** env, void* args) noexcept;
QKRN_ENTRY int JNI_GetCreatedJavaVMs(void** buffer, int length, int* count) noexcept;
QKRN_ENTRY int JNI_GetDefaultJavaVMInitArgs(void* args) noexcept;
