/*
 * Makes a reflective call into compiled code, with arguments taken from an Object[]. memberOf
 * first turns a reflection object into its declaring type and method slot; run then fills a call
 * record on its stack and starts MetaCall::invoke, which calls back into prepareCallImpl to check,
 * unbox and lay out the arguments. Afterwards run converts the returned word, or leaves the right
 * exception pending. The record must be complete before invoke, since the callback reads
 * everything from it.
 */
#include "runtime/natives/sun/reflect/ReflectionMetaCall.h"

#include <cstring>

#include "runtime/classload/LibraryObjects.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/MemberLookup.h"
#include "runtime/jni/calls/JNIMetaCall.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/java/lang/reflect/ReflectionObjects.h"
#include "runtime/natives/java/lang/reflect/WrapperUtils.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::natives::sun::reflect {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using jni::JNIMetaCall;
using lang::reflect::ReflectionObjects;
using lang::reflect::WrapperUtils;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using typedesc::Members;
using typedesc::TypeDesc;
using util::MetaCall;
using util::MetaCallArgsBuffer;

// Modifier bit that run copies into the call record; with it set, prepareCallImpl announces
// interface-typed arguments to the buffer.
constexpr uint16_t kLongInterface = 0x8000;

void illegalArgument(thread::ExecEnv* ee, const char* message = nullptr) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::IllegalArgumentException, message);
}

// The element k of an Object[].
uint64_t elementAt(uint64_t array, uint32_t k) noexcept {
  auto* a = reinterpret_cast<jobject::JavaArray*>(jobject::JavaObj::fromReference(array));
  return reinterpret_cast<uint64_t*>(a->firstElement())[k];
}

// Whether an object is an array of references (every such array is an
// Object[]).
bool isObjectArray(uint64_t object) noexcept {
  const void* body = jobject::JavaObj::fromReference(object);
  if (!jobject::JavaObj::isArray(body)) return false;
  return !reinterpret_cast<const jobject::JavaArray*>(body)->isPrimitive1D();
}

// One primitive argument: unboxed from its wrapper, widened to the
// parameter's code when the codes differ, added in the parameter's width.
bool addPrimitive(thread::ExecEnv* ee, uint64_t arg, int32_t code,
                  MetaCallArgsBuffer* buffer) noexcept {
  // A negative code means the argument does not count as a primitive wrapper. The false results of
  // this function make prepareCallImpl stop at once, leaving the remaining arguments unread.
  const int32_t argCode = WrapperUtils::primitiveCodeOf(ee, arg);
  if (argCode < 0) return false;
  const void* value = WrapperUtils::valueAddress(ee, arg, argCode);
  if (value == nullptr) return false;
  // Declared outside the branch because value may point into it until the switch has read it.
  // Eight bytes hold the widest primitives, long and double. An Integer 7 for a long parameter is
  // widened into it and then added by addLong.
  alignas(8) unsigned char widened[8];
  if (argCode != code) {
    if (!WrapperUtils::widen(ee, argCode, value, code, widened)) return false;
    value = widened;
  }
  // The code is the parameter's, not the wrapper's, so memcpy reads the width that value has after
  // any widening. Byte and short keep their sign when passed as an int, while char is
  // zero-extended: a byte 0xFF goes in as -1, a char 0xFFFF as 65535.
  switch (code) {
    case WrapperUtils::BYTE: {
      int8_t v;
      std::memcpy(&v, value, 1);
      buffer->addInt(v);
      return true;
    }
    case WrapperUtils::BOOLEAN: {
      uint8_t v;
      std::memcpy(&v, value, 1);
      buffer->addByte(v);
      return true;
    }
    case WrapperUtils::CHAR: {
      uint16_t v;
      std::memcpy(&v, value, 2);
      buffer->addInt(v);
      return true;
    }
    case WrapperUtils::SHORT: {
      int16_t v;
      std::memcpy(&v, value, 2);
      buffer->addInt(v);
      return true;
    }
    case WrapperUtils::INT: {
      int32_t v;
      std::memcpy(&v, value, 4);
      buffer->addInt(v);
      return true;
    }
    case WrapperUtils::LONG: {
      int64_t v;
      std::memcpy(&v, value, 8);
      buffer->addLong(v);
      return true;
    }
    case WrapperUtils::FLOAT: {
      float v;
      std::memcpy(&v, value, 4);
      buffer->addFloat(v);
      return true;
    }
    case WrapperUtils::DOUBLE: {
      double v;
      std::memcpy(&v, value, 8);
      buffer->addDouble(v);
      return true;
    }
    // OBJECT does not arrive here, since prepareCallImpl handles references itself.
    default:
      QKRN_RUNTIME_ERROR("Unexpected primitive type code %d", code);
  }
}

// A new InvocationTargetException whose target is the thrown exception,
// made by its (Throwable) constructor and left pending.
void throwInvocationTarget(thread::ExecEnv* ee, uint64_t thrown) noexcept {
  ClassTypeDesc* cls =
      typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::InvocationTargetException);
  // The core table may not have the class yet; it is then fetched by name through the boot loader.
  // If that fails too, no wrapper is made.
  if (cls == nullptr) {
    cls = classload::LibraryObjects::bootClass(ee, "java.lang.reflect.InvocationTargetException");
    if (cls == nullptr) return;
  }
  jni::JNIMethodDesc* init =
      jni::MemberLookup::getMethodID(ee,
                                     typedesc::classobj::ClassObject::fromReference(
                                         ReflectionObjects::classObjectOf(cls->asTypeDesc())),
                                     "<init>", "(Ljava/lang/Throwable;)V", false);
  if (init == nullptr) return;
  const uint64_t wrapper = memory::jalloc::Allocator::newInstance(ee, cls);
  if (wrapper == 0) return;
  uint64_t result = 0;
  const uint64_t target[1] = {thrown};
  // NONVIRTUAL runs exactly the constructor looked up, on the wrapper just allocated, with the
  // thrown exception as its single argument.
  JNIMetaCall::call0(&result, ee, init, jni::CallKind::NONVIRTUAL, wrapper, jni::ArgsKind::JVALUES,
                     nullptr, target);
  // An exception raised while the wrapper was being constructed takes precedence and is not
  // overwritten.
  if (ee->exceptionObj == 0) ee->exceptionObj = wrapper;
}

}  // namespace

// Callback of MetaCall::invoke that fills the argument buffer. It is handed only the base, and the
// cast back works because base sits at the start of the record. It has no result: a problem is
// reported by returning early with an exception raised, which run picks up as PREPARATION_FAILED.
void ReflectionMetaCall::prepareCallImpl(MetaCall* base, MetaCallArgsBuffer* buffer) noexcept {
  auto* call = reinterpret_cast<ReflectionMetaCall*>(base);
  thread::ExecEnv* ee = call->ee;
  ClassOrInterfTypeDesc* td = call->td;
  // The receiver must come before the parameters, and under the same non-zero condition that run
  // used when it computed the stack argument bytes.
  if (call->receiver != 0) buffer->addLong(static_cast<int64_t>(call->receiver));
  const uint64_t args = call->args;
  // This must precede any read of length or elements: an int[], for instance, is refused here with
  // ClassCastException.
  if (args != 0 && !isObjectArray(args)) {
    StandardExceptions::throwCode(ee, ExceptionCode::ClassCastException);
    return;
  }
  // A null array stands for an empty one, so it suits only a method without parameters.
  if (args == 0) {
    if (call->paramNum != 0) illegalArgument(ee);
    return;
  }
  const auto* array =
      reinterpret_cast<const jobject::JavaArray*>(jobject::JavaObj::fromReference(args));
  // The lengths must match exactly: two parameters with three elements are refused, which also
  // keeps the loop below within the array.
  if (array->length != call->paramNum) {
    illegalArgument(ee, "wrong number of arguments");
    return;
  }
  for (uint32_t k = 0; k < call->paramNum; ++k) {
    const uint16_t typeIndex = Members::paramTypeIndex(td, call->methodIndex, k);
    const int32_t code = JNIMetaCall::typeCodeOfLetter(Members::elementTypeLetter(td, typeIndex));
    const uint64_t arg = elementAt(args, k);
    if (code != WrapperUtils::OBJECT) {
      if (!addPrimitive(ee, arg, code, buffer)) return;
      continue;
    }
    TypeDesc* type =
        typedesc::TypesTable::typeAt(reinterpret_cast<uint64_t*>(td->typesTable), typeIndex);
    // The type could not be supplied. An exception already pending is kept, and
    // NoClassDefFoundError is raised only when there is none.
    if (type == nullptr) {
      if (ee->exceptionObj == 0) {
        StandardExceptions::throwCode(ee, ExceptionCode::NoClassDefFoundError);
      }
      return;
    }
    // Null fits any reference parameter, so only a real object is checked against the type.
    if (arg != 0 && !typechecks::TypeChecks::isNullOrInstance(arg, type)) {
      illegalArgument(ee, "parameter type mismatch");
      return;
    }
    // The announcement has to come directly before the argument it concerns.
    if (call->longInterface && type->isInterface()) buffer->addLongInterface();
    buffer->addLong(static_cast<int64_t>(arg));
  }
}

// Finds the declaring type of a Method or Constructor object and stores its slot in index. Null
// means failure, and index is then not set.
ClassOrInterfTypeDesc* ReflectionMetaCall::memberOf(thread::ExecEnv* ee, uint64_t member,
                                                    uint32_t* index) noexcept {
  if (member == 0) {
    StandardExceptions::throwCode(ee, ExceptionCode::NullPointerException);
    return nullptr;
  }
  const uint64_t cls = ReflectionObjects::declaringClassOf(member);
  if (cls == 0) {
    StandardExceptions::throwCode(ee, ExceptionCode::NullPointerException);
    return nullptr;
  }
  TypeDesc* type =
      typedesc::classobj::ClassObject::ensureCompiled(ee, jobject::JavaObj::fromReference(cls));
  if (type == nullptr) return nullptr;
  // Array and primitive types have no method slots to check. The cast pointer is meant only for
  // the caller's tag test, so callers must look at the tag before using it as a class.
  if (!type->isClassOrInterface()) {
    *index = 0;
    return reinterpret_cast<ClassOrInterfTypeDesc*>(type);
  }
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(type);
  const int32_t slot = ReflectionObjects::slotOf(member);
  // The sign is tested before the cast to unsigned. With 5 methods, slots 0 to 4 pass, and -1 or 5
  // is refused.
  if (slot < 0 || static_cast<uint32_t>(slot) >= Members::methodNum(td)) {
    illegalArgument(ee, "no such member slot in its declaring class");
    return nullptr;
  }
  *index = static_cast<uint32_t>(slot);
  return td;
}

// Calls target and stores the converted result in value, which stays 0 unless the call succeeds
// with something to return. The state returned is the one invoke gave, so callers can tell how far
// the call got. A receiver of 0 means a static call.
int32_t ReflectionMetaCall::run(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td, uint32_t index,
                                uint64_t target, uint64_t receiver, uint64_t args, int32_t retCode,
                                uint64_t* value) noexcept {
  *value = 0;
  ReflectionMetaCall call;
  MetaCall::init(&call.base, &ReflectionMetaCall::prepareCallImpl, target,
                 JNIMetaCall::stackArgumentBytes(td, index, receiver != 0), retCode);
  call.ee = ee;
  call.td = td;
  call.methodIndex = index;
  call.paramNum = Members::paramNum(td, index);
  call.longInterface = (Members::methodModifiers(td, index) & kLongInterface) != 0;
  call.receiver = receiver;
  call.args = args;
  // With too little stack left the call is not made: StackOverflowError is
  // pending and no argument has been looked at.
  const int32_t state = MetaCall::invoke(ee, &call.base);
  switch (state) {
    case MetaCall::OK: {
      const uint64_t word = call.base.returnValue;
      if (retCode == WrapperUtils::VOID) return state;
      // For example, an odd word 0x1001 is returned whole, while 0x50000 is even and becomes 5.
      if (retCode == WrapperUtils::OBJECT) {
        // An Eop: odd is the reference, any other word shifted (0 stays null).
        *value = (word & 1) != 0 ? word : word >> 16;
        return state;
      }
      *value = WrapperUtils::box(ee, retCode, &word);
      return state;
    }
    case MetaCall::EXCEPTION:
      // What the invoked method threw does not reach the caller bare; it becomes the target of an
      // InvocationTargetException.
      throwInvocationTarget(ee, call.base.invocationException);
      return state;
    case MetaCall::PREPARATION_FAILED:
      // Errors from argument preparation are made pending unwrapped, because the method itself
      // never ran.
      ee->exceptionObj = call.base.preparationException;
      return state;
    default:
      return state;
  }
}

}  // namespace qkrn::natives::sun::reflect
