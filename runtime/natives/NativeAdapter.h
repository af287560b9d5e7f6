// The steps around the body of a class-library native (the generated
// adapters of runtime/natives/Natives.tbl use them). A native is entered
// through its method's native wrapper, which leaves the thread SAFE with the
// caller's registers saved; the adapter then
//   1. turns the thread UNSAFE and polls, as every JNI function does;
//   2. keeps the register dump and any pending exception in a native frame,
//      since the body may raise or run managed code;
//   3. runs the body with the JNI arguments as objects (a local reference is
//      its object; a global or weak handle, which only a C caller passes, is
//      read through);
//   4. turns an object result into a local reference while still UNSAFE
//      (null when the body raised), so that the wrapper's collection-safe
//      return sees it recorded;
//   5. puts the frame back (the body's own exception wins) and turns the
//      thread SAFE with a poll.
#pragma once

#include <cstdint>
#include <type_traits>

#include "runtime/jni/JNI.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::natives {

struct NativeAdapter {
  static uint64_t object(uint64_t ref) noexcept { return jni::JNIReference::decode(ref); }

  // A body with a primitive result or none.
  template <typename Body>
  static auto call(thread::ExecEnv* env, Body body) noexcept {
    jni::FromNative in(env);
    Frame frame(env);
    return body();
  }

  // A body whose result is an object: handed out as a local reference.
  template <typename Body>
  static uint64_t callObject(thread::ExecEnv* env, Body body) noexcept {
    static_assert(std::is_same_v<decltype(body()), uint64_t>);
    jni::FromNative in(env);
    Frame frame(env);
    const uint64_t result = body();
    if (env->exceptionObj != 0) return 0;
    return jni::LocalReference::createFromJNI(env, result);
  }

 private:
  class Frame {
   public:
    explicit Frame(thread::ExecEnv* env) noexcept : env_(env) {
      jni::LocalReference::saveNativeFrame(&frame_, env);
    }
    ~Frame() { jni::LocalReference::restoreNativeFrame(&frame_, env_); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

   private:
    thread::ExecEnv* env_;
    jni::NativeFrame frame_;
  };
};

}  // namespace qkrn::natives
