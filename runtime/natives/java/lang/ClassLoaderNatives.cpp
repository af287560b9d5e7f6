#include "runtime/natives/java/lang/ClassLoaderNatives.h"

#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassNames.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/ObjectPin.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::natives::lang {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;

// The name in a kernel buffer with '/' read as '.'.
void appendDottedName(util::BStringBuffer& buffer, uint64_t name) noexcept {
  buffer.appendJavaString(name);
  for (char* c = const_cast<char*>(buffer.chars()); *c != '\0'; ++c) {
    if (*c == '/') *c = '.';
  }
}

bool pendingIs(thread::ExecEnv* env, ExceptionCode code) noexcept {
  const auto* cls = excepts::ExceptionClasses::lookup(static_cast<int32_t>(code));
  return env->exceptionObj != 0 && cls != nullptr &&
         typechecks::TypeChecks::isNullOrInstance(
             env->exceptionObj, reinterpret_cast<const typedesc::TypeDesc*>(cls->td));
}

}  // namespace

uint64_t ClassLoaderNatives::defineClass1(thread::ExecEnv* env, uint64_t self, uint64_t name,
                                          uint64_t bytes, int32_t offset, int32_t length,
                                          uint64_t domain, uint64_t) noexcept {
  const uint64_t copy = classload::ClassNames::copyClassBytes(env, bytes, offset, length);
  if (copy == 0) return 0;
  util::BStringBuffer dotted;
  if (name != 0) appendDottedName(dotted, name);
  const uint64_t pin = memory::ObjectPin::pin(env, copy);
  uint64_t cls = 0;
  if (pin != 0) {
    const auto* array =
        reinterpret_cast<jobject::JavaArray*>(jobject::JavaObj::fromReference(copy));
    cls = classload::ClassLoading::defineClass(
        env, self, name != 0 ? dotted.chars() : nullptr,
        reinterpret_cast<const uint8_t*>(const_cast<jobject::JavaArray*>(array)->firstElement()),
        static_cast<int32_t>(array->length), domain, 0, true);
    memory::ObjectPin::unpin(env, pin);
  }
  dotted.free();
  return cls;
}

void ClassLoaderNatives::resolveClass0(thread::ExecEnv* env, uint64_t, uint64_t cls) noexcept {
  if (cls == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return;
  }
  typedesc::classobj::ClassObject::ensureCompiled(env, jobject::JavaObj::fromReference(cls));
}

uint64_t ClassLoaderNatives::findLoadedClass0(thread::ExecEnv* env, uint64_t self,
                                              uint64_t name) noexcept {
  if (name == 0) return 0;
  util::BStringBuffer text;
  text.appendJavaString(name);
  const uint64_t cls = classload::ClassLoading::findLoadedClass(env, self, text.chars());
  text.free();
  return cls;
}

uint64_t ClassLoaderNatives::findBootstrapClass(thread::ExecEnv* env, uint64_t,
                                                uint64_t name) noexcept {
  if (name == 0) return 0;
  util::BStringBuffer dotted;
  appendDottedName(dotted, name);
  const uint64_t cls = classload::ClassLoading::loadClass(env, 0, dotted.chars());
  dotted.free();
  if (cls == 0 && pendingIs(env, ExceptionCode::ClassNotFoundException)) {
    StandardExceptions::clearPending(env);
  }
  return cls;
}

}  // namespace qkrn::natives::lang
