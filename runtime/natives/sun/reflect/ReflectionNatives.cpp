/*
 * Hands both caller-class queries to CallStackUtils and returns the object it finds as a raw
 * 64-bit reference.
 */
#include "runtime/natives/sun/reflect/ReflectionNatives.h"

#include "runtime/excepts/stacktrace/CallStackUtils.h"

namespace qkrn::natives::sun::reflect {

uint64_t ReflectionNatives::getCallerClass(thread::ExecEnv* env) noexcept {
  return excepts::stacktrace::CallStackUtils::getCallerClassObject(env);
}

uint64_t ReflectionNatives::getCallerClassAt(thread::ExecEnv* env, int32_t depth) noexcept {
  // A negative depth answers null here and never reaches the stack query.
  return depth < 0 ? 0 : excepts::stacktrace::CallStackUtils::getCallerClassObjectAt(env, depth);
}

}  // namespace qkrn::natives::sun::reflect
