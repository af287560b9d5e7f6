// The wrapper-class operations that reflection shares: boxing a primitive
// value into a new wrapper object, the primitive code of a wrapper object,
// the widening conversions of a reflective call's arguments and the address
// of a wrapper's `value` field. Primitive codes: 0 void, 1 byte, 2 boolean,
// 3 char, 4 short, 5 int, 6 long, 7 float, 8 double (9 stands for any
// reference), as the JNI meta-call numbers them (JNIMetaCall::typeCodeOfLetter).
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::typedesc {
struct ClassTypeDesc;
}

namespace qkrn::natives::lang::reflect {

struct WrapperUtils {
  static constexpr int32_t VOID = 0, BYTE = 1, BOOLEAN = 2, CHAR = 3, SHORT = 4, INT = 5, LONG = 6,
                           FLOAT = 7, DOUBLE = 8, OBJECT = 9;

  // The wrapper class of a code (1..8), loaded by the boot loader when the
  // start-up's registration lacks it; null with the exception pending.
  static typedesc::ClassTypeDesc* wrapperClass(thread::ExecEnv* ee, int32_t code) noexcept;
  // A new wrapper object (never a cached one) holding the value at the
  // address: 1, 2, 4 or 8 bytes by the code. 0 with the exception pending;
  // a code outside 1..8 is fatal.
  static uint64_t box(thread::ExecEnv* ee, int32_t code, const void* value) noexcept;
  // The code 1..8 whose wrapper class is exactly the object's class. Null,
  // or an object of any other class: IllegalArgumentException (no message),
  // -1.
  static int32_t primitiveCodeOf(thread::ExecEnv* ee, uint64_t object) noexcept;
  // Writes the value at `from` (code `fromCode`) widened to `toCode` into
  // `to` (8 bytes, zeroed first); the codes differ. A conversion that is not
  // a widening: IllegalArgumentException "type mismatch", false.
  static bool widen(thread::ExecEnv* ee, int32_t fromCode, const void* from, int32_t toCode,
                    void* to) noexcept;
  // The offset of the wrapper's `value` field (looked up on first use and
  // cached); -1 when the wrapper class cannot be had.
  static int32_t valueOffset(thread::ExecEnv* ee, int32_t code) noexcept;
  // The address of a wrapper object's `value` field.
  static void* valueAddress(thread::ExecEnv* ee, uint64_t object, int32_t code) noexcept;
};

}  // namespace qkrn::natives::lang::reflect
