// The JNI meta-call: every JNI call of a Java method (Call<Type>Method,
// CallStatic<Type>Method, CallNonvirtual<Type>Method and NewObject, in their
// variadic, va_list and jvalue-array forms) ends here. The method ID names
// the method; the C arguments are converted into the compiled convention by
// a MetaCall whose preparation reads either a va_list (through a private
// cursor, so the caller's list is left unchanged) or an array of 8-byte
// jvalue slots; the result comes back in one 8-byte slot, in the width of
// the method's return type, an object as a new local reference.
//
// The variadic forms reach the meta-call through twenty accessors, one per
// return type and instance/static kind; a method ID's first word names the
// accessor of the method's own return type, whatever the Call<Type>Method
// slot through which native code entered.
#pragma once

#include <cstdint>

#include "runtime/excepts/MetaCall.h"
#include "runtime/util/VarArgListLayout.h"

namespace qkrn::thread {
struct ExecEnv;
}
namespace qkrn::typedesc {
struct ClassOrInterfTypeDesc;
}

namespace qkrn::jni {

struct JNIMethodDesc;

enum class CallKind : int32_t { VIRTUAL = 0, STATIC = 1, NONVIRTUAL = 2 };
enum class ArgsKind : int32_t { VA_LIST = 0, JVALUES = 1 };

struct JNIMetaCall {
  // BasicType codes of the return and parameter types.
  static constexpr int32_t VOID = 0, BYTE = 1, BOOLEAN = 2, CHAR = 3, SHORT = 4, INT = 5, LONG = 6,
                           FLOAT = 7, DOUBLE = 8, OBJECT = 9;

  util::MetaCall base;  // first: the preparation receives it
  typedesc::ClassOrInterfTypeDesc* td;
  uint32_t methodIndex;
  uint32_t paramNum;
  bool longInterface;
  uint64_t receiver;  // decoded; 0 for static calls
  ArgsKind argsKind;
  util::VarArgListLayout cursor;  // private copy of the caller's va_list
  const uint64_t* jvalues;

  // The JNI-side entry: saves the native frame, runs the call and restores
  // the frame. The result slot is cleared when the call leaves an exception
  // pending (an exception pending before the call is pending again after it
  // unless the call raised its own). `clazz` is not consulted: the method ID
  // alone selects the method. Answers `result`.
  static uint64_t* call(uint64_t* result, thread::ExecEnv* ee, JNIMethodDesc* mid, CallKind kind,
                        uint64_t clazz, uint64_t receiver, ArgsKind argsKind,
                        util::VarArgListLayout* vaList, const void* jvalues) noexcept;
  // The managed part: receiver, target, return type, arguments, the call
  // and the result. Failures stay pending on `ee`.
  static void call0(uint64_t* result, thread::ExecEnv* ee, JNIMethodDesc* mid, CallKind kind,
                    uint64_t receiver, ArgsKind argsKind, util::VarArgListLayout* vaList,
                    const void* jvalues) noexcept;
  // The code a call of method i runs: for a virtual call of a method with a
  // table slot the receiver's table entry (its class's virtual table, or
  // its method table of the declaring interface), else the method's own
  // code. 0 with the error pending when there is none
  // (IncompatibleClassChangeError for a receiver without the entry,
  // AbstractMethodError for no code).
  static uint64_t targetOf(thread::ExecEnv* ee, typedesc::ClassOrInterfTypeDesc* td, uint32_t i,
                           bool virtualCall, uint64_t receiver) noexcept;
  // The bytes of stack-passed arguments of method i in the compiled
  // convention: integer and reference arguments (the receiver first) beyond
  // the fourth and floating ones beyond the fourth take an 8-byte slot each.
  // Counted from the signature, so the argument area always matches what a
  // preparation fills.
  static int32_t stackArgumentBytes(const typedesc::ClassOrInterfTypeDesc* td, uint32_t i,
                                    bool receiver) noexcept;
  // The BasicType code of a type letter ('L' and '[' are OBJECT); -1 for
  // any other character.
  static int32_t typeCodeOfLetter(char letter) noexcept;
};

struct ProfilingCalls {
  // The variadic accessor of a new method ID, by the method's return type
  // and static flag; an unknown return-type character is fatal.
  static void* selectAccessor(typedesc::ClassOrInterfTypeDesc* td, uint32_t index,
                              bool isStatic) noexcept;
};

}  // namespace qkrn::jni
