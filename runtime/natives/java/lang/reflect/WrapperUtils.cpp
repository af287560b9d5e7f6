/*
 * Moves primitive values into wrapper objects and between primitive types, with the primitive code
 * as the key throughout. wrapperClass turns a code into a class, valueOffset uses that to find and
 * cache the field's place, and box and valueAddress rest on the offset. primitiveCodeOf goes the
 * other way, from an object's class to its code. widen works on raw bytes alone and needs no
 * object. The offset cache is the only changing state kept here, and threads share it without a
 * lock.
 */
#include "runtime/natives/java/lang/reflect/WrapperUtils.h"

#include <atomic>
#include <cstring>

#include "runtime/classload/LibraryObjects.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::natives::lang::reflect {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using typedesc::ClassTypeDesc;

// This table and the two after it are indexed by primitive code and have to stay in step: code 5
// gives java.lang.Integer, "I" and 4 bytes. Entry 0 only fills the place of void, since the
// functions that read the tables reject codes below BYTE.
constexpr const char* kWrapperNames[9] = {
    "java.lang.Void",      "java.lang.Byte",  "java.lang.Boolean",
    "java.lang.Character", "java.lang.Short", "java.lang.Integer",
    "java.lang.Long",      "java.lang.Float", "java.lang.Double"};
constexpr const char* kValueSignatures[9] = {"", "B", "Z", "C", "S", "I", "J", "F", "D"};
constexpr uint32_t kValueBytes[9] = {0, 1, 1, 2, 2, 4, 8, 4, 8};

// The `value` offsets, 0 until known (a wrapper's field never lies at 0: the
// body starts with the lock word). Every thread stores the same value.
constinit std::atomic<int32_t> valueOffsets[9] = {};

void typeMismatch(thread::ExecEnv* ee) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::IllegalArgumentException, "type mismatch");
}

// Widens by the source type's own rule: the bytes FF FF give -1 as a short but 65535 as a char,
// which is read unsigned. Any code not listed is read as 8 bytes, so callers first make sure that
// the code is integral. memcpy spares `from` any alignment demand.
int64_t signedValue(int32_t code, const void* from) noexcept {
  switch (code) {
    case WrapperUtils::BYTE: {
      int8_t v;
      std::memcpy(&v, from, 1);
      return v;
    }
    case WrapperUtils::CHAR: {
      uint16_t v;
      std::memcpy(&v, from, 2);
      return v;
    }
    case WrapperUtils::SHORT: {
      int16_t v;
      std::memcpy(&v, from, 2);
      return v;
    }
    case WrapperUtils::INT: {
      int32_t v;
      std::memcpy(&v, from, 4);
      return v;
    }
    default: {
      int64_t v;
      std::memcpy(&v, from, 8);
      return v;
    }
  }
}

bool isIntegral(int32_t code) noexcept {
  // Boolean is left out because Java has no conversion from it to a number.
  return code == WrapperUtils::BYTE || code == WrapperUtils::CHAR || code == WrapperUtils::SHORT ||
         code == WrapperUtils::INT || code == WrapperUtils::LONG;
}

}  // namespace

ClassTypeDesc* WrapperUtils::wrapperClass(thread::ExecEnv* ee, int32_t code) noexcept {
  if (code < BYTE || code > DOUBLE) return nullptr;
  if (ClassTypeDesc* td = typedesc::CoreTypeDescs::wrapperOf(static_cast<uint32_t>(code))) {
    return td;
  }
  return classload::LibraryObjects::bootClass(ee, kWrapperNames[code]);
}

int32_t WrapperUtils::valueOffset(thread::ExecEnv* ee, int32_t code) noexcept {
  // The check comes first because the code indexes the cache and the signature table.
  if (code < BYTE || code > DOUBLE) return -1;
  // Relaxed order is enough, as the offset is a lone number that publishes no other data. Threads
  // that race here merely repeat the lookup.
  const int32_t known = valueOffsets[code].load(std::memory_order_relaxed);
  if (known > 0) return known;
  const ClassTypeDesc* td = wrapperClass(ee, code);
  if (td == nullptr) return -1;
  const int32_t offset =
      classload::LibraryObjects::instanceFieldOffset(td, "value", kValueSignatures[code]);
  // Only a found offset is kept, so after a failure the next call looks again.
  if (offset > 0) valueOffsets[code].store(offset, std::memory_order_relaxed);
  return offset;
}

void* WrapperUtils::valueAddress(thread::ExecEnv* ee, uint64_t object, int32_t code) noexcept {
  const int32_t offset = valueOffset(ee, code);
  // The object's class is not compared with the code; the caller has to know that they match, for
  // instance from primitiveCodeOf.
  return offset < 0 ? nullptr : classload::LibraryObjects::field<char>(object, offset);
}

uint64_t WrapperUtils::box(thread::ExecEnv* ee, int32_t code, const void* value) noexcept {
  if (code < BYTE || code > DOUBLE) {
    QKRN_RUNTIME_ERROR("Unexpected primitive type code %d", code);
  }
  ClassTypeDesc* td = wrapperClass(ee, code);
  if (td == nullptr) return 0;
  const int32_t offset = valueOffset(ee, code);
  if (offset < 0) {
    StandardExceptions::throwCode(ee, ExceptionCode::InternalError,
                                  "wrapper class without a value field");
    return 0;
  }
  const uint64_t object = memory::jalloc::Allocator::newInstance(ee, td);
  if (object == 0) return 0;
  // The code sets the width: for a short (4), 2 bytes are read from `value`, so it must point to
  // at least that many.
  std::memcpy(classload::LibraryObjects::field<char>(object, offset), value, kValueBytes[code]);
  return object;
}

int32_t WrapperUtils::primitiveCodeOf(thread::ExecEnv* ee, uint64_t object) noexcept {
  if (object != 0) {
    const auto* cls = reinterpret_cast<const ClassTypeDesc*>(
        jobject::JavaObj::headerOfReference(object)->typeDesc);
    for (int32_t code = BYTE; code <= DOUBLE; ++code) {
      const ClassTypeDesc* wrapper =
          typedesc::CoreTypeDescs::wrapperOf(static_cast<uint32_t>(code));
      if (wrapper == nullptr) {
        // Before start-up registers the wrappers: the boot loader's class.
        wrapper = wrapperClass(ee, code);
        // The scan ends with the loading error pending, instead of going on to report the object
        // as no wrapper.
        if (wrapper == nullptr) return -1;
      }
      // Comparing descriptors by identity is enough, since the wrapper classes are final and have
      // no subclasses.
      if (wrapper == cls) return code;
    }
  }
  StandardExceptions::throwCode(ee, ExceptionCode::IllegalArgumentException);
  return -1;
}

bool WrapperUtils::widen(thread::ExecEnv* ee, int32_t fromCode, const void* from, int32_t toCode,
                         void* to) noexcept {
  // Clearing comes before reading, so `from` and `to` must not overlap. A narrow result leaves the
  // remaining bytes zero: a short fills 2 and leaves 6.
  std::memset(to, 0, 8);
  switch (toCode) {
    case SHORT:
    case INT:
    case LONG: {
      // A byte goes to short, int or long, a short or char to int or long, and an int to long
      // only. Char to short is refused because 65535 does not fit. Equal codes are refused too, so
      // an int meant for an int has to be copied by the caller.
      const bool accepted = fromCode == BYTE ||
                            (toCode != SHORT && (fromCode == SHORT || fromCode == CHAR)) ||
                            (toCode == LONG && fromCode == INT);
      if (!accepted) break;
      const int64_t v = signedValue(fromCode, from);
      if (toCode == SHORT) {
        const auto s = static_cast<int16_t>(v);
        std::memcpy(to, &s, 2);
      } else if (toCode == INT) {
        const auto i = static_cast<int32_t>(v);
        std::memcpy(to, &i, 4);
      } else {
        std::memcpy(to, &v, 8);
      }
      return true;
    }
    case FLOAT: {
      if (!isIntegral(fromCode)) break;
      // Long to float counts as widening in Java although it can round: 16777217 becomes 16777216.
      const auto f = static_cast<float>(signedValue(fromCode, from));
      std::memcpy(to, &f, 4);
      return true;
    }
    case DOUBLE: {
      double d;
      if (isIntegral(fromCode)) {
        d = static_cast<double>(signedValue(fromCode, from));
      } else if (fromCode == FLOAT) {
        float f;
        std::memcpy(&f, from, 4);
        d = f;
      } else {
        // This leaves the switch, not just the branch, and so ends in the type mismatch below.
        break;
      }
      std::memcpy(to, &d, 8);
      return true;
    }
    default:
      break;
  }
  typeMismatch(ee);
  return false;
}

}  // namespace qkrn::natives::lang::reflect
