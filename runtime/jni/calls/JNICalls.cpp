// The JNI functions that call Java methods and construct objects, over the
// meta-call: Call<Type>Method, CallNonvirtual<Type>Method and
// CallStatic<Type>Method in their variadic, va_list (V) and jvalue-array (A)
// forms for the ten return types; NewObject, NewObjectV, NewObjectA,
// ThrowNew, ExceptionDescribe; the
// member-ID look-ups GetMethodID, GetStaticMethodID, GetFieldID,
// GetStaticFieldID; and the twenty variadic accessors a method ID names.
//
// The variadic Call<Type>Method and CallStatic<Type>Method slots are
// entries of JNIFunctionTable.S that jump through the method ID's first
// word with every argument register unchanged, so the accessor of the
// method's own return type runs whatever slot native code used.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/resolve/Resolver.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/JNI.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/JniIds.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/jni/MemberLookup.h"
#include "runtime/jni/calls/JNIMetaCall.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace {

using qkrn::jni::ArgsKind;
using qkrn::jni::CallKind;
using qkrn::jni::FromNative;
using qkrn::jni::JNIMetaCall;
using qkrn::jni::JNIMethodDesc;
using qkrn::jni::JNIRef;
using qkrn::jni::JNIReference;
using qkrn::jni::LocalReference;
using qkrn::jni::NativeFrame;
using qkrn::thread::ExecEnv;
using qkrn::util::VarArgListLayout;

// The JNI result types as the C convention returns them.
using jboolean = uint8_t;
using jbyte = int8_t;
using jchar = uint16_t;
using jshort = int16_t;
using jint = int32_t;
using jlong = int64_t;
using jfloat = float;
using jdouble = double;

// The value of a result slot in the function's return type.
template <typename R>
R resultOf(const uint64_t* slot) noexcept {
  if constexpr (std::is_void_v<R>) {
    return;
  } else {
    R value;
    std::memcpy(&value, slot, sizeof(R));
    return value;
  }
}

template <typename R>
R metaCall(ExecEnv* env, JNIMethodDesc* mid, CallKind kind, JNIRef clazz, JNIRef obj, ArgsKind form,
           VarArgListLayout* list, const void* jvalues) noexcept {
  uint64_t slot = 0;
  JNIMetaCall::call(&slot, env, mid, kind, clazz, obj, form, list, jvalues);
  return resultOf<R>(&slot);
}

// The V-form call routines: no entry or exit step (the caller runs them).
template <typename R>
R callVirtualV(ExecEnv* env, JNIRef obj, JNIMethodDesc* mid, VarArgListLayout* list) noexcept {
  return metaCall<R>(env, mid, CallKind::VIRTUAL, 0, obj, ArgsKind::VA_LIST, list, nullptr);
}
template <typename R>
R callNonvirtualV(ExecEnv* env, JNIRef obj, JNIMethodDesc* mid, VarArgListLayout* list) noexcept {
  return metaCall<R>(env, mid, CallKind::NONVIRTUAL, 0, obj, ArgsKind::VA_LIST, list, nullptr);
}
template <typename R>
R callStaticV(ExecEnv* env, JNIRef clazz, JNIMethodDesc* mid, VarArgListLayout* list) noexcept {
  return metaCall<R>(env, mid, CallKind::STATIC, clazz, 0, ArgsKind::VA_LIST, list, nullptr);
}

VarArgListLayout* layoutOf(va_list list) noexcept {
  return reinterpret_cast<VarArgListLayout*>(list);
}

// The variadic accessors: the method ID's first word. They enter, count the
// call, run the V-form routine of their kind over their own variable
// arguments and leave.
void countCall(JNIMethodDesc* mid) noexcept {
  const uint8_t n = __atomic_load_n(&mid->callCounter, __ATOMIC_RELAXED);
  if (n < 10) __atomic_store_n(&mid->callCounter, static_cast<uint8_t>(n + 1), __ATOMIC_RELAXED);
}

// Ends a variadic function's argument list when it returns.
struct ListEnd {
  va_list& list;
  ~ListEnd() { va_end(list); }
};

// What an accessor returns: the small integer types widened to int as
// their type requires (sign for byte and short, zero for char and boolean),
// so a caller that entered through another type's slot reads a whole int.
template <typename R>
struct Widen {
  using type = R;
};
template <typename R>
requires(std::is_integral_v<R> && sizeof(R) < 4) struct Widen<R> {
  using type = jint;
};
template <typename R>
using Widened = typename Widen<R>::type;

template <typename R>
Widened<R> instanceAccessor(ExecEnv* env, JNIRef obj, JNIMethodDesc* mid, ...) noexcept {
  va_list args;
  va_start(args, mid);
  ListEnd end{args};
  FromNative in(env);
  countCall(mid);
  return callVirtualV<R>(env, obj, mid, layoutOf(args));
}

template <typename R>
Widened<R> staticAccessor(ExecEnv* env, JNIRef clazz, JNIMethodDesc* mid, ...) noexcept {
  va_list args;
  va_start(args, mid);
  ListEnd end{args};
  FromNative in(env);
  countCall(mid);
  return callStaticV<R>(env, clazz, mid, layoutOf(args));
}

// NewObject's steps up to the allocation: the class's instance, no
// constructor run; 0 with the exception pending.
uint64_t allocate(ExecEnv* env, JNIRef clazz) noexcept {
  using qkrn::excepts::ExceptionCode;
  using qkrn::excepts::StandardExceptions;
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  void* body = qkrn::jobject::JavaObj::fromReference(JNIReference::decode(clazz));
  uint64_t object = 0;
  if (auto* td = qkrn::typedesc::classobj::ClassObject::ensureCompiled(env, body)) {
    const auto* c = reinterpret_cast<const qkrn::typedesc::ClassOrInterfTypeDesc*>(td);
    if (!td->isClass() || (c->accFlags & 0x400) != 0) {
      StandardExceptions::throwCode(env, ExceptionCode::InstantiationException);
    } else {
      object = qkrn::memory::jalloc::Allocator::newInstance(
          env, reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(td));
      if (env->exceptionObj == 0) object = LocalReference::createFromJNI(env, object);
    }
  }
  if (env->exceptionObj != 0) object = 0;
  LocalReference::restoreNativeFrame(&frame, env);
  return object;
}

// NewObjectA and NewObjectV after the entry step: allocation, then the
// constructor through the meta-call; null when either raised (the object's
// local reference stays in the frame).
JNIRef newObject(ExecEnv* env, JNIRef clazz, JNIMethodDesc* mid, ArgsKind form,
                 VarArgListLayout* list, const void* jvalues) noexcept {
  const JNIRef object = allocate(env, clazz);
  if (object == 0) return 0;
  const uint64_t exceptionBefore = env->exceptionObj;
  uint64_t slot = 0;
  JNIMetaCall::call(&slot, env, mid, CallKind::VIRTUAL, 0, object, form, list, jvalues);
  // The meta-call leaves a pending exception pending again; a new one is
  // the constructor's.
  if (env->exceptionObj != 0 && env->exceptionObj != exceptionBefore) return 0;
  return object;
}

}  // namespace

namespace qkrn::jni {

namespace {

// The method `name` of the object's class (virtual look-up), called with up
// to one argument through the meta-call; false with an exception pending.
bool callOn(thread::ExecEnv* ee, uint64_t object, const char* name, const char* signature,
            const uint64_t* args, uint64_t* result) noexcept {
  const auto* td = reinterpret_cast<const typedesc::TypeDesc*>(
      jobject::JavaObj::headerOfReference(object)->typeDesc);
  JNIMethodDesc* method = MemberLookup::getMethodID(
      ee, jobject::JavaObj::fromReference(td->classObject), name, signature, false);
  if (method == nullptr) return false;
  JNIMetaCall::call0(result, ee, method, CallKind::VIRTUAL, object, ArgsKind::JVALUES, nullptr,
                     args);
  return ee->exceptionObj == 0;
}

// "Exception in thread \"<name>\" " on System.err, then t.printStackTrace();
// nothing for a ThreadDeath. Stops at the first exception.
void exceptionDescribe0(thread::ExecEnv* ee, uint64_t t) noexcept {
  using classload::ClassLoading;
  using typedesc::Members;
  // A ThreadDeath exists only once its class has a descriptor.
  if (const uint64_t death = ClassLoading::findLoadedClass(ee, 0, "java.lang.ThreadDeath")) {
    const typedesc::TypeDesc* td =
        typedesc::classobj::ClassObject::typeDescOf(jobject::JavaObj::fromReference(death));
    if (td != nullptr && typechecks::TypeChecks::isNullOrInstance(t, td)) return;
  }
  const uint64_t system = ClassLoading::loadClass(ee, 0, "java.lang.System");
  if (system == 0) return;
  typedesc::ClassOrInterfTypeDesc* td = classload::resolve::Resolver::descriptorOf(ee, system);
  if (td == nullptr || !classload::ClassInitialization::ensureInitialized(ee, td)) return;
  const int32_t field = Members::findField(td, "err", "Ljava/io/PrintStream;");
  if (field < 0) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoSuchFieldError, "err");
    return;
  }
  const uint64_t word = *static_cast<const uint64_t*>(
      td->staticFieldAddress(static_cast<uint32_t>(Members::fieldOffset(td, field))));
  const uint64_t err = (word & 1) != 0 ? word : word >> 16;
  if (err == 0) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NullPointerException);
    return;
  }
  // The thread's name between the quotes.
  // The record keeps the Thread's body address; the call takes its reference.
  uint64_t name = 0;
  if (const uint64_t thread = ee->getThreadObject();
      thread != 0 && !callOn(ee, thread, "getName", "()Ljava/lang/String;", nullptr, &name)) {
    return;
  }
  static constexpr char kPrefix[] = "Exception in thread \"";
  static constexpr char kSuffix[] = "\" ";
  const uint64_t nameObject = JNIReference::decode(name);
  const int32_t nameLength = nameObject == 0 ? 0 : jobject::JavaString::count(nameObject);
  const int32_t length = static_cast<int32_t>(sizeof kPrefix - 1) + nameLength +
                         static_cast<int32_t>(sizeof kSuffix - 1);
  auto* chars = static_cast<uint16_t*>(memory::gc::sections::runGCSafe([&] {
    return memory::rtalloc::RuntimeAllocator::checkedInstance.allocateChars(
        static_cast<uint64_t>(length));
  }));
  if (chars == nullptr) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::OutOfMemoryError);
    return;
  }
  int32_t at = 0;
  for (const char* c = kPrefix; *c != '\0'; ++c) chars[at++] = static_cast<uint8_t>(*c);
  if (nameLength > 0) {
    // Read after the allocation: a collection may have run meanwhile.
    const uint16_t* source = jobject::JavaString::chars(JNIReference::decode(name));
    for (int32_t i = 0; i < nameLength; ++i) chars[at++] = source[i];
  }
  for (const char* c = kSuffix; *c != '\0'; ++c) chars[at++] = static_cast<uint8_t>(*c);
  // Kept as a local reference while the look-ups below may collect.
  const uint64_t text =
      LocalReference::createFromJNI(ee, jobject::JavaString::newString(ee, chars, length));
  memory::gc::sections::runGCSafe([&] {
    memory::rtalloc::RuntimeAllocator::checkedInstance.release(chars);
    return 0;
  });
  if (text == 0 || ee->exceptionObj != 0) return;
  const uint64_t args[1] = {text};
  uint64_t ignored = 0;
  if (!callOn(ee, err, "print", "(Ljava/lang/String;)V", args, &ignored)) return;
  callOn(ee, t, "printStackTrace", "()V", nullptr, &ignored);
}

}  // namespace

void JNI::describeException(thread::ExecEnv* ee) noexcept {
  const uint64_t t = ee->exceptionObj;
  if (t == 0) return;
  ee->exceptionObj = 0;
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, ee);
  // The exception and the objects made for printing are local references of
  // a frame of their own, dropped afterwards.
  if (LocalReference::pushFrame(ee, 8)) {
    exceptionDescribe0(ee, LocalReference::createFromJNI(ee, t));
    LocalReference::popFrame(ee);
  }
  // Printing's own failures go too.
  ee->exceptionObj = 0;
  LocalReference::restoreNativeFrame(&frame, ee);
}

void* ProfilingCalls::selectAccessor(typedesc::ClassOrInterfTypeDesc* td, uint32_t index,
                                     bool isStatic) noexcept {
  using typedesc::Members;
  const char c = Members::elementTypeLetter(td, Members::returnTypeIndex(td, index));
  switch (c) {
    case 'Z':
      return isStatic ? reinterpret_cast<void*>(&staticAccessor<jboolean>)
                      : reinterpret_cast<void*>(&instanceAccessor<jboolean>);
    case 'B':
      return isStatic ? reinterpret_cast<void*>(&staticAccessor<jbyte>)
                      : reinterpret_cast<void*>(&instanceAccessor<jbyte>);
    case 'C':
      return isStatic ? reinterpret_cast<void*>(&staticAccessor<jchar>)
                      : reinterpret_cast<void*>(&instanceAccessor<jchar>);
    case 'S':
      return isStatic ? reinterpret_cast<void*>(&staticAccessor<jshort>)
                      : reinterpret_cast<void*>(&instanceAccessor<jshort>);
    case 'I':
      return isStatic ? reinterpret_cast<void*>(&staticAccessor<jint>)
                      : reinterpret_cast<void*>(&instanceAccessor<jint>);
    case 'J':
      return isStatic ? reinterpret_cast<void*>(&staticAccessor<jlong>)
                      : reinterpret_cast<void*>(&instanceAccessor<jlong>);
    case 'F':
      return isStatic ? reinterpret_cast<void*>(&staticAccessor<jfloat>)
                      : reinterpret_cast<void*>(&instanceAccessor<jfloat>);
    case 'D':
      return isStatic ? reinterpret_cast<void*>(&staticAccessor<jdouble>)
                      : reinterpret_cast<void*>(&instanceAccessor<jdouble>);
    case 'L':
    case '[':
      return isStatic ? reinterpret_cast<void*>(&staticAccessor<JNIRef>)
                      : reinterpret_cast<void*>(&instanceAccessor<JNIRef>);
    case 'V':
      return isStatic ? reinterpret_cast<void*>(&staticAccessor<void>)
                      : reinterpret_cast<void*>(&instanceAccessor<void>);
    default:
      if (isStatic) {
        QKRN_RUNTIME_ERROR("Unknown signature char %d (return type of static method %s #%d)", c,
                           td->nameText(), static_cast<int32_t>(index));
      }
      QKRN_RUNTIME_ERROR("Unknown signature char %d (return type of instance method %s #%d)", c,
                         td->nameText(), static_cast<int32_t>(index));
  }
}

}  // namespace qkrn::jni

// The native frame around a reflection conversion: its answer, or `none`
// when it left an exception pending (an exception pending before the call is
// pending again after it unless the conversion raised its own).
namespace {

template <typename T, typename Step>
T reflectionBracket(ExecEnv* env, T none, Step step) noexcept {
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  T result = step();
  if (env->exceptionObj != 0) result = none;
  LocalReference::restoreNativeFrame(&frame, env);
  return result;
}

// A new member object as a local reference (null stays null).
JNIRef localOf(ExecEnv* env, uint64_t object) noexcept {
  return object == 0 ? 0 : LocalReference::createFromJNI(env, object);
}

}  // namespace

extern "C" {

// ---- Member IDs ----

// ---- Reflection conversions ----

JNIMethodDesc* qkrn_jni_FromReflectedMethod(ExecEnv* env, JNIRef method) noexcept {
  FromNative in(env);
  return reflectionBracket(env, static_cast<JNIMethodDesc*>(nullptr), [&] {
    return qkrn::jni::MemberLookup::fromReflectedMethod(env, JNIReference::decode(method));
  });
}

uint64_t qkrn_jni_FromReflectedField(ExecEnv* env, JNIRef field) noexcept {
  FromNative in(env);
  return reflectionBracket(env, uint64_t{0}, [&] {
    return qkrn::jni::MemberLookup::fromReflectedField(env, JNIReference::decode(field));
  });
}

// The class and static arguments are not consulted: the ID names the member.
JNIRef qkrn_jni_ToReflectedMethod(ExecEnv* env, JNIRef, JNIMethodDesc* methodID, uint8_t) noexcept {
  FromNative in(env);
  return reflectionBracket(env, JNIRef{0}, [&] {
    return localOf(env, qkrn::jni::MemberLookup::toReflectedMethod(env, methodID));
  });
}

JNIRef qkrn_jni_ToReflectedField(ExecEnv* env, JNIRef, uint64_t fieldID, uint8_t) noexcept {
  FromNative in(env);
  return reflectionBracket(env, JNIRef{0}, [&] {
    return localOf(env, qkrn::jni::MemberLookup::toReflectedField(env, fieldID));
  });
}

JNIMethodDesc* qkrn_jni_GetMethodID(ExecEnv* env, JNIRef clazz, const char* name,
                                    const char* sig) noexcept {
  FromNative in(env);
  return qkrn::jni::MemberLookup::getMethodIDForJNI(env, clazz, name, sig, false);
}

JNIMethodDesc* qkrn_jni_GetStaticMethodID(ExecEnv* env, JNIRef clazz, const char* name,
                                          const char* sig) noexcept {
  FromNative in(env);
  return qkrn::jni::MemberLookup::getMethodIDForJNI(env, clazz, name, sig, true);
}

uint64_t qkrn_jni_GetFieldID(ExecEnv* env, JNIRef clazz, const char* name,
                             const char* sig) noexcept {
  FromNative in(env);
  return qkrn::jni::MemberLookup::getFieldIDForJNI(env, clazz, name, sig, false);
}

uint64_t qkrn_jni_GetStaticFieldID(ExecEnv* env, JNIRef clazz, const char* name,
                                   const char* sig) noexcept {
  FromNative in(env);
  return qkrn::jni::MemberLookup::getFieldIDForJNI(env, clazz, name, sig, true);
}

// ---- Objects ----

JNIRef qkrn_jni_NewObjectA(ExecEnv* env, JNIRef clazz, JNIMethodDesc* mid,
                           const void* args) noexcept {
  FromNative in(env);
  return newObject(env, clazz, mid, ArgsKind::JVALUES, nullptr, args);
}

JNIRef qkrn_jni_NewObjectV(ExecEnv* env, JNIRef clazz, JNIMethodDesc* mid, va_list args) noexcept {
  FromNative in(env);
  return newObject(env, clazz, mid, ArgsKind::VA_LIST, layoutOf(args), nullptr);
}

JNIRef qkrn_jni_NewObject(ExecEnv* env, JNIRef clazz, JNIMethodDesc* mid, ...) noexcept {
  va_list args;
  va_start(args, mid);
  ListEnd end{args};
  FromNative in(env);
  return newObject(env, clazz, mid, ArgsKind::VA_LIST, layoutOf(args), nullptr);
}

// ---- Exceptions ----

// A new object of the class, made by its (String) constructor with the
// message (or its no-argument constructor for a null message), becomes the
// pending exception: 0; -1 with the look-up's or the construction's
// exception pending.
int32_t qkrn_jni_ThrowNew(ExecEnv* env, JNIRef clazz, const char* msg) noexcept {
  FromNative in(env);
  JNIMethodDesc* ctor = qkrn::jni::MemberLookup::getMethodIDForJNI(
      env, clazz, "<init>", msg != nullptr ? "(Ljava/lang/String;)V" : "()V", false);
  if (ctor == nullptr) return -1;
  JNIRef text = 0;
  if (msg != nullptr) {
    NativeFrame frame;
    LocalReference::saveNativeFrame(&frame, env);
    const uint64_t string = qkrn::jobject::JavaString::newStringUTF(env, msg);
    if (env->exceptionObj == 0) text = LocalReference::createFromJNI(env, string);
    LocalReference::restoreNativeFrame(&frame, env);
    if (text == 0) return -1;
  }
  const uint64_t args[1] = {text};
  const JNIRef object = newObject(env, clazz, ctor, ArgsKind::JVALUES, nullptr, args);
  if (text != 0) LocalReference::deleteReference(text, env);
  if (object == 0) return -1;
  env->exceptionObj = JNIReference::decode(object);
  LocalReference::deleteReference(object, env);
  return 0;
}

void qkrn_jni_ExceptionDescribe(ExecEnv* env) noexcept {
  FromNative in(env);
  qkrn::jni::JNI::describeException(env);
}

}  // extern "C"

// ---- The call families ----
//
// For each return type: the A and V forms of the three kinds, and the
// variadic non-virtual form (the variadic virtual and static forms are the
// dispatch entries of the table).
#define QVM_JNI_CALLS(Type, R)                                                                     \
  extern "C" R qkrn_jni_Call##Type##MethodA(ExecEnv* env, JNIRef obj, JNIMethodDesc* mid,          \
                                            const void* args) noexcept {                           \
    FromNative in(env);                                                                            \
    return metaCall<R>(env, mid, CallKind::VIRTUAL, 0, obj, ArgsKind::JVALUES, nullptr, args);     \
  }                                                                                                \
  extern "C" R qkrn_jni_Call##Type##MethodV(ExecEnv* env, JNIRef obj, JNIMethodDesc* mid,          \
                                            va_list args) noexcept {                               \
    FromNative in(env);                                                                            \
    return callVirtualV<R>(env, obj, mid, layoutOf(args));                                         \
  }                                                                                                \
  extern "C" R qkrn_jni_CallNonvirtual##Type##MethodA(                                             \
      ExecEnv* env, JNIRef obj, JNIRef clazz, JNIMethodDesc* mid, const void* args) noexcept {     \
    FromNative in(env);                                                                            \
    return metaCall<R>(env, mid, CallKind::NONVIRTUAL, clazz, obj, ArgsKind::JVALUES, nullptr,     \
                       args);                                                                      \
  }                                                                                                \
  extern "C" R qkrn_jni_CallNonvirtual##Type##MethodV(ExecEnv* env, JNIRef obj, JNIRef,            \
                                                      JNIMethodDesc* mid, va_list args) noexcept { \
    FromNative in(env);                                                                            \
    return callNonvirtualV<R>(env, obj, mid, layoutOf(args));                                      \
  }                                                                                                \
  extern "C" R qkrn_jni_CallNonvirtual##Type##Method(ExecEnv* env, JNIRef obj, JNIRef,             \
                                                     JNIMethodDesc* mid, ...) noexcept {           \
    va_list args;                                                                                  \
    va_start(args, mid);                                                                           \
    ListEnd end{args};                                                                             \
    FromNative in(env);                                                                            \
    return callNonvirtualV<R>(env, obj, mid, layoutOf(args));                                      \
  }                                                                                                \
  extern "C" R qkrn_jni_CallStatic##Type##MethodA(ExecEnv* env, JNIRef clazz, JNIMethodDesc* mid,  \
                                                  const void* args) noexcept {                     \
    FromNative in(env);                                                                            \
    return metaCall<R>(env, mid, CallKind::STATIC, clazz, 0, ArgsKind::JVALUES, nullptr, args);    \
  }                                                                                                \
  extern "C" R qkrn_jni_CallStatic##Type##MethodV(ExecEnv* env, JNIRef clazz, JNIMethodDesc* mid,  \
                                                  va_list args) noexcept {                         \
    FromNative in(env);                                                                            \
    return callStaticV<R>(env, clazz, mid, layoutOf(args));                                        \
  }

QVM_JNI_CALLS(Object, JNIRef)
QVM_JNI_CALLS(Boolean, jboolean)
QVM_JNI_CALLS(Byte, jbyte)
QVM_JNI_CALLS(Char, jchar)
QVM_JNI_CALLS(Short, jshort)
QVM_JNI_CALLS(Int, jint)
QVM_JNI_CALLS(Long, jlong)
QVM_JNI_CALLS(Float, jfloat)
QVM_JNI_CALLS(Double, jdouble)
QVM_JNI_CALLS(Void, void)

#undef QVM_JNI_CALLS
