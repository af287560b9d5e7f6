// The natives of sun.reflect.Reflection that our class library declares.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::sun::reflect {

struct ReflectionNatives {
  // The class of the method that called the method calling
  // Reflection.getCallerClass (reflective frames passed); null when the
  // stack ends first. System.loadLibrary loads for that class's loader.
  static uint64_t getCallerClass(thread::ExecEnv* env) noexcept;
  // The class whose method runs `depth` frames up (0: Reflection itself, 1:
  // the method calling getCallerClass; reflective frames not counted), or
  // null past the stack's end.
  static uint64_t getCallerClassAt(thread::ExecEnv* env, int32_t depth) noexcept;
};

}  // namespace qkrn::natives::sun::reflect
