// The JNI functions over classes, objects, strings, monitors and object
// arrays: FindClass, GetObjectClass, AllocObject, IsInstanceOf,
// IsAssignableFrom, GetSuperclass; the twelve string functions;
// MonitorEnter, MonitorExit; RegisterNatives, UnregisterNatives;
// NewObjectArray, GetObjectArrayElement,
// SetObjectArrayElement. They read the kernel's own layouts of String and
// arrays directly.
#include <cstdint>
#include <cstring>

#include "runtime/classload/nativelibs/NativeMethodsLinking.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/ElementPins.h"
#include "runtime/jni/JNI.h"
#include "runtime/jni/JNIClassLoading.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/ModifiedUtf8.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace {

using qkrn::excepts::ExceptionCode;
using qkrn::excepts::StandardExceptions;
using qkrn::jni::FromNative;
using qkrn::jni::JNIRef;
using qkrn::jni::JNIReference;
using qkrn::jni::LocalReference;
using qkrn::jni::NativeFrame;
using qkrn::jobject::JavaArray;
using qkrn::jobject::JavaString;
using qkrn::thread::ExecEnv;
using qkrn::typedesc::TypeDesc;

// The reference is used without a null or type check, so the caller must already know that it
// names an array.
JavaArray* arrayOf(uint64_t ref) noexcept {
  return qkrn::jobject::Ref(ref).bodyAs<JavaArray>();
}

// Each element is one 8-byte reference word, so element i lies 8 * i bytes after the first. The
// result is a raw heap address: take it afresh after anything that may let a collection move the
// array.
uint64_t* elementsOf(uint64_t ref) noexcept {
  return reinterpret_cast<uint64_t*>(arrayOf(ref)->firstElement());
}

// Raises a standard exception without a message inside a native frame, so
// an exception already pending is replaced (the function's own wins).
void raise(ExecEnv* env, ExceptionCode code) noexcept {
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  StandardExceptions::throwCode(env, code);
  LocalReference::restoreNativeFrame(&frame, env);
}

// The object result of a managed step as a local reference, with the
// bracket's exception rules: null when the step raised.
template <typename Step>
JNIRef inBracket(ExecEnv* env, Step step) noexcept {
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  const uint64_t object = step();
  // The exception is tested before the object is used, so a step that raised gives null even if it
  // also returned something, and no local reference is made for it.
  const JNIRef result = env->exceptionObj != 0 ? 0 : LocalReference::createFromJNI(env, object);
  LocalReference::restoreNativeFrame(&frame, env);
  return result;
}

// Runs `fn` with the thread in a GC-safe region, so a collection can proceed meanwhile. A thread
// that is already safe calls `fn` directly, which leaves the enclosing region intact. `fn` must
// not hold raw heap references, since objects may move while it runs, and it must return a value
// because the result is kept in a variable.
template <typename Fn>
auto gcSafe(ExecEnv* env, Fn fn) noexcept {
  using qkrn::memory::gc::sections::GCSafe;
  if (GCSafe::isSafe(env)) return fn();
  GCSafe::enterGCSafeRegion(env);
  auto result = fn();
  GCSafe::leaveGCSafeRegion(env);
  return result;
}

// The length in bytes without a terminator. Modified UTF-8 takes one to three bytes per UTF-16
// unit, with U+0000 written as two: the units 'a', U+0000 and U+20AC need 1 + 2 + 3 = 6 bytes. The
// reference must not be null.
int64_t utfLength(uint64_t string) noexcept {
  return qkrn::util::ModifiedUtf8::length(JavaString::chars(string), JavaString::count(string));
}

}  // namespace

extern "C" {

// ---- Objects ----

JNIRef qkrn_jni_GetObjectClass(ExecEnv* env, JNIRef obj) noexcept {
  FromNative in(env);
  return inBracket(env, [&] {
    const uint64_t object = JNIReference::decode(obj);
    const void* body = qkrn::jobject::Ref(object).body();
    // An array's class is found from the pair of element type and dimension count, both stored in
    // the array itself. Any other object supplies its own type descriptor with 0 dimensions.
    if (qkrn::jobject::JavaObj::isArray(body)) {
      const JavaArray* a = arrayOf(object);
      return VR_GetClassObject(reinterpret_cast<TypeDesc*>(a->elemType), a->dimensions);
    }
    auto* td =
        reinterpret_cast<TypeDesc*>(qkrn::jobject::JavaObj::headerOfReference(object)->typeDesc);
    return VR_GetClassObject(td, 0);
  });
}

JNIRef qkrn_jni_FindClass(ExecEnv* env, const char* name) noexcept {
  FromNative in(env);
  return inBracket(env, [&] { return qkrn::jni::JNIClassLoading::findClass(env, name); });
}

JNIRef qkrn_jni_DefineClass(ExecEnv* env, const char* name, JNIRef loader, const int8_t* buf,
                            int32_t len) noexcept {
  FromNative in(env);
  return inBracket(env, [&] {
    // The loader arrives as a JNI reference and is decoded here, so a null loader is passed on as
    // 0. The cast of `buf` only changes the signedness of the bytes.
    return qkrn::jni::JNIClassLoading::defineClass(env, name, JNIReference::decode(loader),
                                                   reinterpret_cast<const uint8_t*>(buf), len);
  });
}

namespace {

// The type descriptor of a class reference, a run-time class compiled
// first; null with the exception pending.
TypeDesc* typeOfClass(ExecEnv* env, JNIRef clazz) noexcept {
  void* body = qkrn::jobject::JavaObj::fromReference(JNIReference::decode(clazz));
  return qkrn::typedesc::classobj::ClassObject::ensureCompiled(env, body);
}

// The abstract bit of the class-file access flags.
constexpr uint16_t kAbstract = 0x400;

}  // namespace

JNIRef qkrn_jni_AllocObject(ExecEnv* env, JNIRef clazz) noexcept {
  FromNative in(env);
  return inBracket(env, [&]() -> uint64_t {
    TypeDesc* td = typeOfClass(env, clazz);
    if (td == nullptr) return 0;
    const auto* c = reinterpret_cast<const qkrn::typedesc::ClassOrInterfTypeDesc*>(td);
    // The order of the two tests matters: `c` is a cast made before the kind is known, and its
    // flags are read only once isClass() has confirmed a class. Interfaces, arrays and primitives
    // stop at the first test.
    if (!td->isClass() || (c->accFlags & kAbstract) != 0) {
      // The exception is thrown directly rather than through raise(), because inBracket has
      // already opened the native frame.
      StandardExceptions::throwCode(env, ExceptionCode::InstantiationException);
      return 0;
    }
    // The allocator initialises the class first; no constructor runs.
    return qkrn::memory::jalloc::Allocator::newInstance(
        env, reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(td));
  });
}

uint8_t qkrn_jni_IsInstanceOf(ExecEnv* env, JNIRef obj, JNIRef clazz) noexcept {
  FromNative in(env);
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  const TypeDesc* td = typeOfClass(env, clazz);
  // `obj` is decoded only after the class is resolved, since resolving may compile it and no raw
  // reference should be held across that work. A null `obj` counts as an instance, so it answers 1
  // for a class that resolves. A class that does not resolve answers 0 with the exception pending.
  const bool answer = td != nullptr &&
                      qkrn::typechecks::TypeChecks::isNullOrInstance(JNIReference::decode(obj), td);
  LocalReference::restoreNativeFrame(&frame, env);
  return answer ? 1 : 0;
}

// `clazz1` is the source and `clazz2` the target: Integer then Number answers 1, Number then
// Integer answers 0. An answer of 0 can also mean failure, which the caller tells apart by the
// pending exception.
uint8_t qkrn_jni_IsAssignableFrom(ExecEnv* env, JNIRef clazz1, JNIRef clazz2) noexcept {
  FromNative in(env);
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  bool answer = false;
  if (clazz1 == 0 || clazz2 == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
  } else {
    const TypeDesc* from = typeOfClass(env, clazz1);
    // The second class is left alone when the first failed, so the first failure's exception stays
    // the pending one.
    const TypeDesc* to = from == nullptr ? nullptr : typeOfClass(env, clazz2);
    answer = to != nullptr && qkrn::typechecks::TypeChecks::isSubtype(from, to);
  }
  LocalReference::restoreNativeFrame(&frame, env);
  return answer ? 1 : 0;
}

JNIRef qkrn_jni_GetSuperclass(ExecEnv* env, JNIRef clazz) noexcept {
  FromNative in(env);
  return inBracket(env, [&]() -> uint64_t {
    TypeDesc* td = typeOfClass(env, clazz);
    if (td == nullptr) return 0;
    auto* object = qkrn::typedesc::CoreTypeDescs::getClass(qkrn::typedesc::CoreClass::Object);
    // Arrays descend from Object; interfaces and primitives have none.
    if (td->isArray()) return VR_GetClassObject(reinterpret_cast<TypeDesc*>(object), 0);
    if (!td->isClass()) return 0;
    auto* super = reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(td)->superclass(object);
    // Null without an exception means that there is no superclass; null with one pending means
    // that the class could not be resolved.
    return super == nullptr ? 0 : VR_GetClassObject(reinterpret_cast<TypeDesc*>(super), 0);
  });
}

// ---- Strings ----

JNIRef qkrn_jni_NewStringUTF(ExecEnv* env, const char* utf) noexcept {
  FromNative in(env);
  return inBracket(env, [&] { return JavaString::newStringUTF(env, utf); });
}

// Counts UTF-16 units, not characters: one outside the Basic Multilingual Plane counts as 2.
// Nothing here raises, so no native frame is opened.
int32_t qkrn_jni_GetStringLength(ExecEnv* env, JNIRef str) noexcept {
  FromNative in(env);
  return JavaString::count(JNIReference::decode(str));
}

// The terminator is not counted. A buffer that receives the whole string from GetStringUTFRegion
// needs one byte more.
int32_t qkrn_jni_GetStringUTFLength(ExecEnv* env, JNIRef str) noexcept {
  FromNative in(env);
  return static_cast<int32_t>(utfLength(JNIReference::decode(str)));
}

const char* qkrn_jni_GetStringUTFChars(ExecEnv* env, JNIRef str, uint8_t* isCopy) noexcept {
  FromNative in(env);
  // The size is measured before the allocation and stays right after it, because a collection may
  // move the string but its characters do not change. A string of 6 encoded bytes gets a block of
  // 7, the last for the terminator.
  const int64_t n = utfLength(JNIReference::decode(str));
  auto* copy = static_cast<uint8_t*>(gcSafe(env, [&] {
    return qkrn::memory::rtalloc::RuntimeAllocator::checkedInstance.allocate(
        static_cast<uint64_t>(n) + 1);
  }));
  if (copy == nullptr) {
    raise(env, ExceptionCode::OutOfMemoryError);
    return nullptr;
  }
  // A collection may have run while the thread was safe: decode again.
  const uint64_t string = JNIReference::decode(str);
  const int64_t written =
      qkrn::util::ModifiedUtf8::encode(JavaString::chars(string), JavaString::count(string), copy);
  // The encoder adds no terminator that is relied on here; the count it returns is the index where
  // the zero goes.
  copy[written] = 0;
  if (isCopy != nullptr) *isCopy = 1;
  return reinterpret_cast<const char*>(copy);
}

// The string argument is ignored, as the pointer alone identifies the block. It must come from
// GetStringUTFChars, which allocates from the same allocator instance.
void qkrn_jni_ReleaseStringUTFChars(ExecEnv* env, JNIRef, const char* utf) noexcept {
  FromNative in(env);
  if (utf == nullptr) return;
  gcSafe(env, [&] {
    qkrn::memory::rtalloc::RuntimeAllocator::checkedInstance.release(const_cast<char*>(utf));
    // The value has no meaning; gcSafe needs a result to hold.
    return 0;
  });
}

// A null `chars` stands for no characters: the empty string for length 0,
// NullPointerException for a positive length (there is nothing to read).
JNIRef qkrn_jni_NewString(ExecEnv* env, const uint16_t* chars, int32_t length) noexcept {
  static constexpr uint16_t kNone[1] = {0};
  FromNative in(env);
  // Only a positive length is refused here. Any other length with null `chars` goes on to
  // newString with `kNone`, which gives it a valid pointer.
  if (chars == nullptr && length > 0) {
    raise(env, ExceptionCode::NullPointerException);
    return 0;
  }
  return inBracket(
      env, [&] { return JavaString::newString(env, chars != nullptr ? chars : kNone, length); });
}

const uint16_t* qkrn_jni_GetStringChars(ExecEnv* env, JNIRef str, uint8_t* isCopy) noexcept {
  FromNative in(env);
  const int32_t n = JavaString::count(JNIReference::decode(str));
  auto* copy = static_cast<uint16_t*>(gcSafe(env, [&] {
    return qkrn::memory::rtalloc::RuntimeAllocator::checkedInstance.allocateChars(
        static_cast<uint64_t>(n) + 1);
  }));
  if (copy == nullptr) {
    raise(env, ExceptionCode::OutOfMemoryError);
    return nullptr;
  }
  // The allocation ran in a GC-safe region, so the reference decoded for the count may be stale
  // and the string is decoded a second time.
  const uint64_t string = JNIReference::decode(str);
  // Two bytes per unit: for 5 units, 10 bytes are copied and the zero goes to copy[5], within the
  // 6 units asked for.
  std::memcpy(copy, JavaString::chars(string), static_cast<size_t>(n) * 2);
  copy[n] = 0;
  if (isCopy != nullptr) *isCopy = 1;
  return copy;
}

void qkrn_jni_ReleaseStringChars(ExecEnv* env, JNIRef, const uint16_t* chars) noexcept {
  FromNative in(env);
  if (chars == nullptr) return;
  gcSafe(env, [&] {
    qkrn::memory::rtalloc::RuntimeAllocator::checkedInstance.release(const_cast<uint16_t*>(chars));
    return 0;
  });
}

void qkrn_jni_GetStringRegion(ExecEnv* env, JNIRef str, int32_t start, int32_t length,
                              uint16_t* buffer) noexcept {
  FromNative in(env);
  const uint64_t string = JNIReference::decode(str);
  const int64_t count = JavaString::count(string);
  // A negative length is refused like an out-of-range one.
  if (start < 0 || start > count || length < 0 || length > count - start) {
    raise(env, ExceptionCode::StringIndexOutOfBoundsException);
    return;
  }
  // No terminator is written; the buffer needs room for exactly `length` units.
  std::memmove(buffer, JavaString::chars(string) + start, static_cast<size_t>(length) * 2);
}

void qkrn_jni_GetStringUTFRegion(ExecEnv* env, JNIRef str, int32_t start, int32_t length,
                                 char* buffer) noexcept {
  FromNative in(env);
  // Length 0 is settled before the string or `start` is looked at, so any start is accepted and
  // the buffer receives an empty string.
  if (length == 0) {
    buffer[0] = 0;
    return;
  }
  const uint64_t string = JNIReference::decode(str);
  const int64_t count = JavaString::count(string);
  // With count 10 and start 8, length 2 passes and length 3 is refused.
  if (start < 0 || start >= count || length < 0 || length > count - start) {
    raise(env, ExceptionCode::StringIndexOutOfBoundsException);
    return;
  }
  // `length` counts UTF-16 units while the buffer is filled with bytes, so it needs up to three
  // bytes per unit plus one for the terminator.
  const int64_t written = qkrn::util::ModifiedUtf8::encode(
      JavaString::chars(string) + start, length, reinterpret_cast<uint8_t*>(buffer));
  buffer[written] = 0;
}

// The characters in place: the block of the string's character array gains
// a pin and the string a local reference until the release, so that neither
// moves nor goes away meanwhile.
const uint16_t* qkrn_jni_GetStringCritical(ExecEnv* env, JNIRef str, uint8_t* isCopy) noexcept {
  FromNative in(env);
  // Zero tells the caller that the pointer leads to the string's own characters, which must not be
  // written to.
  if (isCopy != nullptr) *isCopy = 0;
  const uint64_t string = JNIReference::decode(str);
  // The pin comes first and the character address is read last, so the address returned belongs to
  // a block that is already pinned.
  qkrn::jni::ElementPins::pin(JavaString::value(string));
  LocalReference::createFromJNI(env, string);
  return JavaString::chars(string);
}

void qkrn_jni_ReleaseStringCritical(ExecEnv* env, JNIRef str, const uint16_t*) noexcept {
  FromNative in(env);
  const uint64_t string = JNIReference::decode(str);
  // The array to unpin is found through `str`, not through the character pointer, so `str` must
  // name the same string as in GetStringCritical. Each release undoes one pin and one local
  // reference, so the calls must pair up.
  qkrn::jni::ElementPins::unpin(JavaString::value(string));
  // The decoded reference is passed rather than `str`: a local reference has the same value as its
  // object, so this matches the one made in GetStringCritical even if `str` is a global handle.
  LocalReference::deleteReference(string, env);
}

// ---- Monitors ----

int32_t qkrn_jni_MonitorEnter(ExecEnv* env, JNIRef obj) noexcept {
  FromNative in(env);
  const uint64_t object = JNIReference::decode(obj);
  if (object == 0) {
    // A null object: NullPointerException, and no monitor is touched.
    raise(env, ExceptionCode::NullPointerException);
    return -1;
  }
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  const bool entered = qkrn::thread::sync::Synchronization::enter(env, object);
  // Failure can show as a false result or as an exception, and either gives -1. The exception is
  // read before the frame is restored, so the answer reflects what happened inside it.
  const bool raised = !entered || env->exceptionObj != 0;
  LocalReference::restoreNativeFrame(&frame, env);
  return raised ? -1 : 0;
}

int32_t qkrn_jni_MonitorExit(ExecEnv* env, JNIRef obj) noexcept {
  FromNative in(env);
  const uint64_t object = JNIReference::decode(obj);
  if (object == 0) {
    // A null object: NullPointerException, and no monitor is touched.
    raise(env, ExceptionCode::NullPointerException);
    return -1;
  }
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  const bool left = qkrn::thread::sync::Synchronization::exit(env, object);
  // As in MonitorEnter, a false result or an exception within the frame gives -1. Each successful
  // MonitorEnter needs its own exit.
  const bool raised = !left || env->exceptionObj != 0;
  LocalReference::restoreNativeFrame(&frame, env);
  return raised ? -1 : 0;
}

// ---- Native registration ----

namespace {

// The class of a class reference as a class descriptor (a run-time class
// compiled first); null with an exception pending, or null without one for
// a type that is not a class.
qkrn::typedesc::ClassTypeDesc* classToRegister(ExecEnv* env, JNIRef clazz) noexcept {
  void* body = qkrn::jobject::JavaObj::fromReference(JNIReference::decode(clazz));
  TypeDesc* td = qkrn::typedesc::classobj::ClassObject::ensureCompiled(env, body);
  // Both cases make the callers answer -1, but only a failed compilation leaves an exception to
  // explain it.
  if (td == nullptr || !td->isClass()) return nullptr;
  return reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(td);
}

// The JNI 1.6 layout of a registration entry.
struct NativeMethodEntry {
  // The order of these three pointers is fixed by JNI, since native code passes arrays built from
  // its own jni.h. On a 64-bit target an entry takes 24 bytes, and the loop in RegisterNatives
  // steps by that size.
  const char* name;
  const char* signature;
  void* fnPtr;
};

}  // namespace

int32_t qkrn_jni_RegisterNatives(ExecEnv* env, JNIRef clazz, const NativeMethodEntry* methods,
                                 int32_t count) noexcept {
  using qkrn::classload::nativelibs::NativeMethodsLinking;
  FromNative in(env);
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  int32_t answer = -1;
  if (auto* td = classToRegister(env, clazz); td != nullptr) {
    answer = 0;
    // A count of 0 registers nothing and answers 0.
    for (int32_t i = 0; i < count; ++i) {
      if (!NativeMethodsLinking::registerNative(td, methods[i].name, methods[i].signature,
                                                methods[i].fnPtr)) {
        // The first entry that cannot be registered ends the loop. Earlier ones are not undone
        // here: a failure at index 2 leaves entries 0 and 1 registered although the answer is -1.
        StandardExceptions::throwCode(env, ExceptionCode::NoSuchMethodError);
        break;
      }
    }
  }
  // This turns the 0 set before the loop back into -1, both for the error thrown above and for an
  // exception raised during a registration.
  if (env->exceptionObj != 0) answer = -1;
  LocalReference::restoreNativeFrame(&frame, env);
  return answer;
}

int32_t qkrn_jni_UnregisterNatives(ExecEnv* env, JNIRef clazz) noexcept {
  FromNative in(env);
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  int32_t answer = -1;
  if (auto* td = classToRegister(env, clazz); td != nullptr) {
    qkrn::classload::nativelibs::NativeMethodsLinking::unregisterNatives(td);
    // Success does not depend on whether the class had any natives registered; only an exception
    // changes the answer afterwards.
    answer = 0;
  }
  if (env->exceptionObj != 0) answer = -1;
  LocalReference::restoreNativeFrame(&frame, env);
  return answer;
}

// ---- Object arrays ----

JNIRef qkrn_jni_NewObjectArray(ExecEnv* env, int32_t length, JNIRef elementClass,
                               JNIRef initial) noexcept {
  FromNative in(env);
  return inBracket(env, [&]() -> uint64_t {
    void* body = qkrn::jobject::JavaObj::fromReference(JNIReference::decode(elementClass));
    TypeDesc* td = qkrn::typedesc::classobj::ClassObject::ensureCompiled(env, body);
    if (td == nullptr) return 0;
    uint32_t dims = 1;
    // An array type is described by its element type and a dimension count, so an array of arrays
    // adds one dimension instead of nesting descriptors. Element class String gives String with 1
    // dimension; String[] has dimNum 1 and gives String with 2.
    if (td->isArray()) {
      const auto* a = reinterpret_cast<const qkrn::typedesc::ArrayTypeDesc*>(td);
      dims = a->dimNum + 1u;
      td = a->elemTypeDesc();
    }
    const uint64_t array = qkrn::memory::jalloc::Allocator::newArrayDims(env, td, dims, length);
    if (array == 0 || env->exceptionObj != 0) return 0;
    // Decoded after the allocation, which may collect and move objects, so the raw value is
    // current when it is stored.
    const uint64_t value = JNIReference::decode(initial);
    // The elements of a new array are already null.
    if (value == 0) return array;
    for (int32_t i = 0; i < length; ++i) {
      // The check sits inside the loop, so an array of length 0 raises no ArrayStoreException
      // whatever the initial value is.
      if (!qkrn::typechecks::ArrayTypeChecks::canStore(array, value)) {
        StandardExceptions::throwCode(env, ExceptionCode::ArrayStoreException);
        return 0;
      }
      elementsOf(array)[i] = value;
    }
    return array;
  });
}

JNIRef qkrn_jni_GetObjectArrayElement(ExecEnv* env, JNIRef array, int32_t index) noexcept {
  FromNative in(env);
  const uint64_t a = JNIReference::decode(array);
  // The negative test must come first: cast to unsigned, -1 would become 4294967295. The array
  // itself is not tested for null, so the caller must pass a real object array.
  if (index < 0 || static_cast<uint32_t>(index) >= arrayOf(a)->length) {
    raise(env, ExceptionCode::ArrayIndexOutOfBoundsException);
    return 0;
  }
  return LocalReference::createFromJNI(env, elementsOf(a)[index]);
}

void qkrn_jni_SetObjectArrayElement(ExecEnv* env, JNIRef array, int32_t index,
                                    JNIRef value) noexcept {
  FromNative in(env);
  const uint64_t a = JNIReference::decode(array);
  if (index < 0 || static_cast<uint32_t>(index) >= arrayOf(a)->length) {
    raise(env, ExceptionCode::ArrayIndexOutOfBoundsException);
    return;
  }
  const uint64_t v = JNIReference::decode(value);
  // The index is checked before the type, so a call wrong in both raises
  // ArrayIndexOutOfBoundsException. Storing an Integer into a String[] is what fails here.
  if (!qkrn::typechecks::ArrayTypeChecks::canStore(a, v)) {
    raise(env, ExceptionCode::ArrayStoreException);
    return;
  }
  // The collector's store barrier, as for every reference store from native
  // code.
  qkrn::memory::MemoryManager::noteReferenceStore(a);
  // The store follows the barrier, the same order that JNIFieldAccess::putObjectField states for
  // fields.
  elementsOf(a)[index] = v;
}

}  // extern "C"
