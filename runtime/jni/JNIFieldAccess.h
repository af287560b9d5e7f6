// Field access for native code. The JNI table's field functions
// (JNIFieldAccess.cpp) decode a field ID inline and touch memory directly,
// validating nothing; this class gives compiled components the same
// addresses, the reference store with its barrier, and the check that a
// careful caller runs first, which ends the process with an "Incorrect JNI
// use: " report on misuse.
#pragma once

#include <cstdint>

#include "runtime/jni/JNIReference.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jni {

struct JNIFieldAccess {
  // The access types of checkFieldAccess1 (the primitive type codes, then
  // OBJECT).
  static constexpr uint32_t VOID = 0;
  static constexpr uint32_t BYTE = 1;
  static constexpr uint32_t BOOLEAN = 2;
  static constexpr uint32_t CHAR = 3;
  static constexpr uint32_t SHORT = 4;
  static constexpr uint32_t INT = 5;
  static constexpr uint32_t LONG = 6;
  static constexpr uint32_t FLOAT = 7;
  static constexpr uint32_t DOUBLE = 8;
  static constexpr uint32_t OBJECT = 9;

  // The field's byte offset: the ID's own for the short form, else asked of
  // the declaring class.
  static uint64_t offsetOf(uint64_t fieldID) noexcept;
  // The static field's address in the statics block of the ID's class; the
  // first argument is not used.
  static void* staticFieldAddress(void* ignored, uint64_t fieldID) noexcept;
  // The instance field's address in the object that `obj` (a JNI reference)
  // names.
  static void* instanceFieldAddress(thread::ExecEnv* env, JNIRef obj, uint64_t fieldID) noexcept;
  // The instance field's address in `object` (a raw reference); the second
  // form ignores its first argument.
  static void* fieldAddress(uint64_t object, uint64_t fieldID) noexcept;
  static void* fieldAddress(void* ignored, uint64_t object, uint64_t fieldID) noexcept;
  // Stores `value` into the instance field of `object` (both raw references)
  // after the store barrier; an ID of the two-word interface form goes to
  // putLongInterface0, which is fatal on this platform.
  static void putObjectField(thread::ExecEnv* ee, uint64_t object, uint64_t fieldID,
                             uint64_t value) noexcept;
  // The two-word interface store of a JNI reference: fatal on this platform
  // ("LongInterface should not be used on amd64"); nothing is stored.
  [[noreturn]] static void putLongInterface(thread::ExecEnv* env, JNIRef obj, uint64_t fieldID,
                                            JNIRef value) noexcept;
  [[noreturn]] static void putLongInterface0(uint64_t value) noexcept;

  // Returns when the access is sound; otherwise the fatal runtime error
  // "Incorrect JNI use: ..." naming the field as ClassName.field. `obj`,
  // `clazz` and `value` are JNI references (value null for a read). Runs on
  // a thread with a record (it may compile `clazz`'s class).
  static void checkFieldAccess1(bool isStatic, JNIRef obj, JNIRef clazz, uint64_t fieldID,
                                JNIRef value, uint32_t accessType) noexcept;
};

}  // namespace qkrn::jni
