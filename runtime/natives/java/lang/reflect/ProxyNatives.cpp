/*
 * Rejects a null byte array and passes the rest to ClassLoaderNatives::defineClass1, whose result,
 * 0 included, goes back unchanged.
 */
#include "runtime/natives/java/lang/reflect/ProxyNatives.h"

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/natives/java/lang/ClassLoaderNatives.h"

namespace qkrn::natives::lang::reflect {

uint64_t ProxyNatives::defineClass0(thread::ExecEnv* env, uint64_t loader, uint64_t name,
                                    uint64_t bytes, int32_t offset, int32_t length) noexcept {
  if (bytes == 0) {
    excepts::StandardExceptions::throwCode(env, excepts::ExceptionCode::NullPointerException);
    return 0;
  }
  // The trailing zeros stand for the protection domain and source that a proxy class lacks.
  return ClassLoaderNatives::defineClass1(env, loader, name, bytes, offset, length, 0, 0);
}

}  // namespace qkrn::natives::lang::reflect
