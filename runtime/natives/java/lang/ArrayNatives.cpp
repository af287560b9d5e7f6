/*
 * Allocates an array from its component class: the class is turned into a type descriptor, then
 * split into an element type and a dimension count for the allocator.
 */
#include "runtime/natives/java/lang/ArrayNatives.h"

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::natives::lang {

using excepts::ExceptionCode;
using excepts::StandardExceptions;

uint64_t ArrayNatives::newArray(thread::ExecEnv* env, uint64_t componentType,
                                int32_t length) noexcept {
  if (componentType == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  const typedesc::TypeDesc* td = typedesc::classobj::ClassObject::ensureCompiled(
      env, jobject::JavaObj::fromReference(componentType));
  // ensureCompiled has failed, and its exception is left for the caller.
  if (td == nullptr) return 0;
  if (td->isPrimitive() && typedesc::basicTypeOf(td) == typedesc::ETC_VOID) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException);
    return 0;
  }
  const typedesc::TypeDesc* elem = td;
  uint32_t dims = 1;
  // The allocator wants the innermost element type. Component int[][] has dimNum 2, so the result
  // is elem int with dims 3; a plain component such as String keeps dims 1.
  if (td->isArray()) {
    const auto* array = reinterpret_cast<const typedesc::ArrayTypeDesc*>(td);
    elem = array->elemTypeDesc();
    dims = array->dimNum + 1u;
  }
  // Only an array component can get here with too many: one of 255 dimensions would give 256.
  if (dims > MAX_DIMENSION) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException);
    return 0;
  }
  return dims == 1 ? memory::jalloc::Allocator::newArray(env, elem, length)
                   : memory::jalloc::Allocator::newArrayDims(env, elem, dims, length);
}

}  // namespace qkrn::natives::lang
