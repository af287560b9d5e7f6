#include "runtime/natives/java/lang/SystemNatives.h"

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/natives/LibraryObjects.h"
#include "runtime/natives/java/lang/ObjectNatives.h"
#include "runtime/os/OSTime.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::natives::lang {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using jobject::JavaString;
using typedesc::ClassTypeDesc;

void setStream(thread::ExecEnv* env, uint64_t system, const char* name, const char* signature,
               uint64_t stream) noexcept {
  auto* slot = static_cast<uint64_t*>(LibraryObjects::staticField(system, name, signature));
  if (slot == nullptr) {
    StandardExceptions::throwCode(env, ExceptionCode::NoSuchFieldError, name);
    return;
  }
  __atomic_store_n(slot, stream, __ATOMIC_RELEASE);
}

}  // namespace

int64_t SystemNatives::currentTimeMillis(thread::ExecEnv*) noexcept {
  return os::OSTime::currentTimeMillis_gc_aware();
}

int64_t SystemNatives::nanoTime(thread::ExecEnv*) noexcept {
  return os::OSTime::nanoTime_gc_aware();
}

int32_t SystemNatives::identityHashCode(thread::ExecEnv* env, uint64_t object) noexcept {
  return object == 0 ? 0 : ObjectNatives::hashCode(env, object);
}

void SystemNatives::setIn0(thread::ExecEnv* env, uint64_t system, uint64_t stream) noexcept {
  setStream(env, system, "in", "Ljava/io/InputStream;", stream);
}

void SystemNatives::setOut0(thread::ExecEnv* env, uint64_t system, uint64_t stream) noexcept {
  setStream(env, system, "out", "Ljava/io/PrintStream;", stream);
}

void SystemNatives::setErr0(thread::ExecEnv* env, uint64_t system, uint64_t stream) noexcept {
  setStream(env, system, "err", "Ljava/io/PrintStream;", stream);
}

uint64_t SystemNatives::initProperties(thread::ExecEnv* env, uint64_t props) noexcept {
  if (props == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  auto* td = reinterpret_cast<ClassTypeDesc*>(jobject::JavaObj::headerOfReference(props)->typeDesc);
  auto setProperty = reinterpret_cast<thread::JavaCall::Method>(LibraryObjects::findMethod(
      td, "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Object;"));
  if (setProperty == nullptr) {
    StandardExceptions::throwCode(env, ExceptionCode::NoSuchMethodError, "setProperty");
    return 0;
  }
  vmopts::VMOptions::properties().forEach([&](const vmopts::PropertyEntry& e) {
    if (e.value == nullptr || env->exceptionObj != 0) return;
    const uint64_t key = JavaString::newStringUTF(env, e.name);
    if (key == 0) return;
    const uint64_t value = JavaString::newStringUTF(env, e.value);
    if (value == 0) return;
    thread::JavaCall::invoke(env, setProperty, props, key, value);
  });
  return env->exceptionObj != 0 ? 0 : props;
}

uint64_t SystemNatives::mapLibraryName(thread::ExecEnv* env, uint64_t name) noexcept {
  if (name == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  if (JavaString::count(name) > kMaxLibraryName) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException, "name too long");
    return 0;
  }
  // At most 240 characters between "lib" and ".so": the text fits the frame.
  uint16_t chars[3 + kMaxLibraryName + 3];
  const int32_t n = JavaString::count(name);
  const uint16_t* from = JavaString::chars(name);
  chars[0] = 'l';
  chars[1] = 'i';
  chars[2] = 'b';
  for (int32_t i = 0; i < n; ++i) chars[3 + i] = from[i];
  chars[3 + n] = '.';
  chars[4 + n] = 's';
  chars[5 + n] = 'o';
  const uint64_t result = JavaString::newString(env, chars, n + 6);
  return result;
}

}  // namespace qkrn::natives::lang
