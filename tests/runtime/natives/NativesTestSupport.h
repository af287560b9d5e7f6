// Calls of the natives' adapters as a native method's wrapper makes them:
// the adapter looked up by its JNI name in the process (the test program
// exports the kernel's adapters), the thread SAFE around the call and UNSAFE
// again after it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <type_traits>

#include "runtime/jni/JNI.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/thread/ExecEnv.h"

namespace nativestest {

inline uint8_t safetyState(const qkrn::thread::ExecEnv* ee) {
  return reinterpret_cast<const uint8_t*>(ee)[EXECENV_gcSafetyState];
}

// A record ready for native calls: the JNI table, no runtime-call frames,
// no exception, UNSAFE (managed code calls natives).
inline void prepareRecord(qkrn::thread::ExecEnv* ee) {
  ee->jniFunctions = qkrn::jni::JNI::functionTable();
  ee->rtCallList = {RTCALL_NO_FRAMES, 0, 0};
  ee->exceptionObj = 0;
  qkrn::jni::JNI::enterFromNative(nullptr, ee);
}

template <typename R, typename... Args>
R callAdapter(qkrn::thread::ExecEnv* ee, const char* name, Args... args) {
  void* address = dlsym(RTLD_DEFAULT, name);
  EXPECT_NE(address, nullptr) << name;
  if (address == nullptr) return R();
  auto* fn = reinterpret_cast<R (*)(qkrn::thread::ExecEnv*, Args...)>(address);
  qkrn::jni::JNI::leaveToNative(nullptr, ee);
  if constexpr (std::is_void_v<R>) {
    fn(ee, args...);
    EXPECT_EQ(safetyState(ee), GC_SAFETY_SAFE) << name;
    qkrn::jni::JNI::enterFromNative(nullptr, ee);
  } else {
    R r = fn(ee, args...);
    EXPECT_EQ(safetyState(ee), GC_SAFETY_SAFE) << name;
    qkrn::jni::JNI::enterFromNative(nullptr, ee);
    return r;
  }
}

}  // namespace nativestest
