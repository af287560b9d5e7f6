// JNI reference values. Bit 1 is the wrapper flag: a value with bit 1 clear
// is a local reference, that is the object reference itself (odd, or null);
// a non-zero value with bit 1 set is a global or weak-global handle, the
// address of its slot plus 2, whose slot word is read as an `Eop` (odd: the
// reference; otherwise the word >> 16, so a cleared slot gives null).
#pragma once

#include <cstdint>

namespace qkrn::jni {

// A JNI reference value as the JNI functions take and answer it (a jobject):
// a local reference, or a global or weak-global handle. It is no heap
// reference until `JNIReference::decode` has made it one.
using JNIRef = uint64_t;

struct JNIReference {
  static constexpr uint64_t WRAPPER_FLAG = 2;

  static bool isHandle(uint64_t ref) noexcept { return (ref & WRAPPER_FLAG) != 0; }
  // The object a reference names (null for null and for a cleared slot).
  static uint64_t decode(uint64_t ref) noexcept {
    if ((ref & WRAPPER_FLAG) == 0) return ref;
    const uint64_t word =
        __atomic_load_n(reinterpret_cast<const uint64_t*>(ref - WRAPPER_FLAG), __ATOMIC_ACQUIRE);
    return (word & 1) != 0 ? word : word >> 16;
  }
  // The object's address: the reference `decode` gives with bit 0 cleared
  // (the reference minus 1), or 0 for null and for a cleared slot. A user
  // that needs the reference adds 1 to a non-zero result.
  static uint64_t decodeAddress(uint64_t ref) noexcept { return decode(ref) & ~uint64_t{1}; }
  // A local reference and its object are the same value.
  static uint64_t identity(uint64_t ref) noexcept { return ref; }
  static bool isNullRef(uint64_t ref) noexcept { return ref == 0; }
};

}  // namespace qkrn::jni
