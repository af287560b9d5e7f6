/*
 * Creates an object by reflection: resolves the constructor to its declaring class and method
 * slot, allocates an instance, and runs the constructor's code on it. ReflectionMetaCall does the
 * first and last step through memberOf and run. The refusals come before the allocation, so only a
 * failing constructor call abandons a new object. The answer is the new reference, or 0 when any
 * step fails.
 */
#include "runtime/natives/sun/reflect/NativeConstructorAccessorImplNatives.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/java/lang/reflect/WrapperUtils.h"
#include "runtime/natives/sun/reflect/ReflectionMetaCall.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::natives::sun::reflect {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using lang::reflect::WrapperUtils;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using util::MetaCall;

// The abstract flag of the class file format.
constexpr uint16_t kAbstract = 0x0400;

}  // namespace

uint64_t NativeConstructorAccessorImplNatives::newInstance0(thread::ExecEnv* env,
                                                            uint64_t constructor,
                                                            uint64_t args) noexcept {
  uint32_t index = 0;
  ClassOrInterfTypeDesc* td = ReflectionMetaCall::memberOf(env, constructor, &index);
  if (td == nullptr) return 0;
  // memberOf also lets array and primitive types through, so the tag must be tested before td is
  // used as a class. Interfaces are stopped here too.
  if (!td->asTypeDesc()->isClass()) {
    QKRN_RUNTIME_ERROR("Invalid type of constructor's declaring class (tag %d)",
                       static_cast<int>(td->asTypeDesc()->tag));
  }
  if ((typedesc::classobj::ClassObject::classModifiers(td->asTypeDesc()) & kAbstract) != 0) {
    StandardExceptions::throwCode(env, ExceptionCode::InstantiationException);
    return 0;
  }
  const uint64_t target = td->methodCodeAddress(index);
  if (target == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::AbstractMethodError);
    return 0;
  }
  const uint64_t object =
      memory::jalloc::Allocator::newInstance(env, reinterpret_cast<ClassTypeDesc*>(td));
  if (object == 0) return 0;
  uint64_t value = 0;
  // The call is made as VOID, so value stays 0 and the answer is the object allocated above, which
  // run passes as the receiver.
  const int32_t state =
      ReflectionMetaCall::run(env, td, index, target, object, args, WrapperUtils::VOID, &value);
  if (state == MetaCall::OK) return object;
  if (state == MetaCall::NOT_CALLED || state == MetaCall::EXCEPTION ||
      state == MetaCall::PREPARATION_FAILED) {
    return 0;
  }
  QKRN_RUNTIME_ERROR("Unexpected meta-call result %d", state);
}

}  // namespace qkrn::natives::sun::reflect
