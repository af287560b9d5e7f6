/*
 * Invokes a method by reflection: resolves it to its declaring type and slot, checks the receiver,
 * chooses the code to run and makes the call through ReflectionMetaCall. The receiver check must
 * precede the choice of code, because that choice is given the receiver. A primitive result comes
 * back boxed and a reference as itself.
 */
#include "runtime/natives/sun/reflect/NativeMethodAccessorImplNatives.h"

#include "runtime/classload/ClassLinking.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/calls/JNIMetaCall.h"
#include "runtime/natives/java/lang/reflect/WrapperUtils.h"
#include "runtime/natives/sun/reflect/ReflectionMetaCall.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::natives::sun::reflect {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using jni::JNIMetaCall;
using lang::reflect::WrapperUtils;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::Members;
using util::MetaCall;

// The static flag of the class file format.
constexpr uint16_t kStatic = 0x0008;

}  // namespace

uint64_t NativeMethodAccessorImplNatives::invoke0(thread::ExecEnv* env, uint64_t method,
                                                  uint64_t receiver, uint64_t args) noexcept {
  uint32_t index = 0;
  ClassOrInterfTypeDesc* td = ReflectionMetaCall::memberOf(env, method, &index);
  if (td == nullptr) return 0;
  // memberOf answers array and primitive types with index 0, so this test must come before the
  // index is used to read method data.
  if (!td->asTypeDesc()->isClassOrInterface()) {
    QKRN_RUNTIME_ERROR("Invalid type of method's declaring class (tag %d)",
                       static_cast<int>(td->asTypeDesc()->tag));
  }
  const uint16_t modifiers = Members::methodModifiers(td, index);
  const bool isStatic = (modifiers & kStatic) != 0;
  // Clearing the receiver is more than tidiness: run takes a non-zero receiver as the sign to
  // reserve room for it and pass it first, which would shift a static method's arguments.
  if (isStatic) {
    // A static method's class is initialised before its code runs (an
    // instance method's class is, since an instance exists).
    receiver = 0;
    if (!classload::ClassInitialization::ensureInitialized(env, td)) return 0;
  } else if (receiver == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  } else if (!typechecks::TypeChecks::isNullOrInstance(receiver, td->asTypeDesc())) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException,
                                  "object is not an instance of declaring class");
    return 0;
  }
  // The receiver goes along for an instance method so that an override in its own class can be
  // found.
  const uint64_t target = JNIMetaCall::targetOf(env, td, index, !isStatic, receiver);
  if (target == 0) return 0;
  // The return type's letter decides how run treats the returned word: dropped for void, decoded
  // for a reference, boxed for a primitive.
  const int32_t retCode = JNIMetaCall::typeCodeOfLetter(
      Members::elementTypeLetter(td, Members::returnTypeIndex(td, index)));
  if (retCode < 0) QKRN_RUNTIME_ERROR("Unexpected primitive type code %d", retCode);
  uint64_t value = 0;
  const int32_t state =
      ReflectionMetaCall::run(env, td, index, target, receiver, args, retCode, &value);
  // A 0 is not a failure in itself: void methods and null results give it too, so the caller tells
  // them apart by the pending exception.
  if (state == MetaCall::OK) return value;
  if (state == MetaCall::NOT_CALLED || state == MetaCall::EXCEPTION ||
      state == MetaCall::PREPARATION_FAILED) {
    return 0;
  }
  QKRN_RUNTIME_ERROR("Unexpected meta-call result %d", state);
}

}  // namespace qkrn::natives::sun::reflect
