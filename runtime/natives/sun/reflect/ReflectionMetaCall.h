// The generic call of reflection: Method.invoke and Constructor.newInstance
// reach the member's compiled code through a MetaCall whose preparation
// converts the Object[] arguments into the compiled convention (unboxing and
// widening primitives, checking references against the parameter types).
// An exception the member throws arrives wrapped in
// InvocationTargetException; one raised while converting the arguments
// arrives as it is.
#pragma once

#include <cstdint>

#include "runtime/excepts/MetaCall.h"

namespace qkrn::thread {
struct ExecEnv;
}
namespace qkrn::typedesc {
struct ClassOrInterfTypeDesc;
}

namespace qkrn::natives::sun::reflect {

struct ReflectionMetaCall {
  util::MetaCall base;  // first: the preparation receives it
  thread::ExecEnv* ee;
  typedesc::ClassOrInterfTypeDesc* td;  // the declaring class
  uint32_t methodIndex;
  uint32_t paramNum;
  bool longInterface;
  uint64_t receiver;  // 0 for a static member
  uint64_t args;      // the caller's Object[], may be null

  // The preparation: the receiver, then each argument by its parameter's
  // type. A reference must be null or an instance of the type
  // (IllegalArgumentException "parameter type mismatch"); a primitive is
  // unboxed from exactly its wrapper class or one it widens from. The
  // arguments must be an Object[] (ClassCastException) of the parameter
  // count ("wrong number of arguments"); null only without parameters
  // (IllegalArgumentException without a message).
  static void prepareCallImpl(util::MetaCall* call, util::MetaCallArgsBuffer* buffer) noexcept;

  // The declaring class of a Method or Constructor (compiled first) and its
  // slot, checked against the class's methods. Null with the exception
  // pending (NullPointerException for a null member). A declaring class
  // that is no class or interface is answered with index 0 for the
  // caller's own check.
  static typedesc::ClassOrInterfTypeDesc* memberOf(thread::ExecEnv* ee, uint64_t member,
                                                   uint32_t* index) noexcept;
  // Runs the call of member `index` at `target` and answers the MetaCall
  // result: OK with the result in `value` (boxed for a primitive, null for
  // void, the reference itself for an object), EXCEPTION with
  // InvocationTargetException pending, PREPARATION_FAILED with the
  // conversion's exception pending, NOT_CALLED with StackOverflowError
  // pending.
  static int32_t run(thread::ExecEnv* ee, typedesc::ClassOrInterfTypeDesc* td, uint32_t index,
                     uint64_t target, uint64_t receiver, uint64_t args, int32_t retCode,
                     uint64_t* value) noexcept;
};

}  // namespace qkrn::natives::sun::reflect
