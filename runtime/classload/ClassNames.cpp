/*
 * Converts class names between '/' and '.' forms and holds small helpers for class definition.
 * Java strings and QStrings are rewritten into new objects, while the buffer variants append byte
 * by byte to a buffer the caller owns. Reference arguments of 0 pass through the string
 * conversions as 0, and a failed allocation also ends in 0, so callers tell the two apart by the
 * pending exception.
 */
#include "runtime/classload/ClassNames.h"

#include <cstring>

#include "runtime/classload/QString.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace qkrn::classload {

using common::QString;
using excepts::ExceptionClasses;
using excepts::ExceptionCode;
using excepts::StandardExceptions;
using jobject::JavaString;
namespace hw = memory::heapword;

namespace {

// The result is a raw address into the heap. It is taken anew at each use and must not be kept
// across an allocation.
jobject::JavaArray* arrayOf(uint64_t reference) noexcept {
  return reinterpret_cast<jobject::JavaArray*>(jobject::JavaObj::fromReference(reference));
}

}  // namespace

uint64_t ClassNames::toBinaryName(thread::ExecEnv* ee, uint64_t qstring) noexcept {
  if (qstring == 0) return 0;
  // The buffer's memory is not on the Java heap; it is freed by hand once the string has been
  // made, whether or not that succeeded.
  util::BStringBuffer buffer;
  toBinaryNameBuffer(qstring, buffer);
  const uint64_t string = JavaString::newStringUTF(ee, buffer.chars());
  buffer.free();
  return string;
}

void ClassNames::toBinaryNameBuffer(uint64_t qstring, util::BStringBuffer& buffer) noexcept {
  const int32_t n = QString::length(qstring);
  const char* bytes = reinterpret_cast<const char*>(QString::bytes(qstring));
  // Replacing single bytes is enough: in modified UTF-8 the byte of '/' does not occur inside a
  // longer sequence.
  for (int32_t i = 0; i < n; ++i) buffer.append(bytes[i] == '/' ? '.' : bytes[i]);
}

uint64_t ClassNames::toInternalName(thread::ExecEnv* ee, uint64_t string) noexcept {
  if (string == 0) return 0;
  const uint64_t q = QString::fromJavaString(ee, string);
  if (q == 0) return 0;
  // The replacement yields a further QString; the one made from the Java string is just an
  // intermediate step.
  return QString::replace(ee, q, '.', '/');
}

uint64_t ClassNames::slashesToDots(thread::ExecEnv* ee, uint64_t string) noexcept {
  if (string == 0) return 0;
  const int32_t n = JavaString::count(string);
  const uint16_t* chars = JavaString::chars(string);
  int32_t first = 0;
  while (first < n && chars[first] != '/') ++first;
  // Without a '/' there is nothing to allocate and the caller gets its own string back, so the
  // result may be the same object as the argument. For "java/lang" the scan stops at 4 and a copy
  // is made.
  if (first == n) return string;
  const uint64_t copy = JavaString::allocate(ee, n);
  if (copy == 0) return 0;
  // Character addresses are read again after the allocation, which may
  // have run a collection.
  const uint16_t* from = JavaString::chars(string);
  uint16_t* to = JavaString::chars(copy);
  for (int32_t i = 0; i < n; ++i) to[i] = from[i] == '/' ? '.' : from[i];
  return copy;
}

uint64_t ClassNames::noClassDefFoundError(thread::ExecEnv* ee, uint64_t cause,
                                          const char* name) noexcept {
  const uint64_t error =
      StandardExceptions::newStandardException(ee, ExceptionCode::NoClassDefFoundError, name);
  // The cause is stored straight into the field, without running Java code. It is skipped when the
  // error itself could not be created.
  if (error != 0 && cause != 0) hw::fieldU64(error, ExceptionClasses::CAUSE_OFFSET) = cause;
  return error;
}

uint64_t ClassNames::copyClassBytes(thread::ExecEnv* ee, uint64_t bytes, int32_t offset,
                                    int32_t length) noexcept {
  if (bytes == 0) {
    StandardExceptions::throwCode(ee, ExceptionCode::NullPointerException);
    return 0;
  }
  // offset > bytes.length - length in 32-bit arithmetic cannot overflow once
  // both are known to be non-negative.
  if (offset < 0 || length < 0 || offset > static_cast<int32_t>(arrayOf(bytes)->length) - length) {
    StandardExceptions::throwCode(ee, ExceptionCode::ArrayIndexOutOfBoundsException);
    return 0;
  }
  const uint64_t copy = memory::jalloc::Allocator::newArray(
      ee,
      reinterpret_cast<const typedesc::TypeDesc*>(
          typedesc::builtin::PrimTypeCode::typeDescOf(typedesc::ETC_BYTE)),
      length);
  if (copy == 0) return 0;
  if (length > 0) {
    // Both element addresses are computed after the allocation, which may have run a collection.
    std::memcpy(arrayOf(copy)->firstElement(), arrayOf(bytes)->firstElement() + offset,
                static_cast<size_t>(length));
  }
  return copy;
}

void ClassNames::appendPackageName(classfile::ByteText recordName,
                                   util::BStringBuffer& buffer) noexcept {
  for (uint32_t i = 0; i < recordName.length; ++i) {
    const char c = static_cast<char>(recordName.data[i]);
    buffer.append(c == '/' ? '.' : c);
  }
}

}  // namespace qkrn::classload
