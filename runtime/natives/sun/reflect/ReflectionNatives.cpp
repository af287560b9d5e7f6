#include "runtime/natives/sun/reflect/ReflectionNatives.h"

#include "runtime/excepts/stacktrace/CallStackUtils.h"

namespace qkrn::natives::sun::reflect {

uint64_t ReflectionNatives::getCallerClass(thread::ExecEnv* env) noexcept {
  return excepts::stacktrace::CallStackUtils::getCallerClassObject(env);
}

}  // namespace qkrn::natives::sun::reflect
