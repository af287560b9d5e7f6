/*
 * Creates Java arrays from a component class and reads or writes single elements by index. The
 * typed getters and setters are thin calls into getAs and setAs, which check the array, move the
 * value through a zeroed 8-byte temporary and let WrapperUtils::widen convert it when the element
 * type differs. The generic get and set treat reference elements apart and box or unbox primitive
 * ones. Failures leave a Java exception pending and return zero or nothing, so a caller has to
 * look at the pending exception, as zero is also a valid element.
 */
#include "runtime/natives/java/lang/reflect/ArrayNatives.h"

#include <cstring>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/ObjectPin.h"
#include "runtime/memory/ReferenceStoreBarrier.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/java/lang/reflect/WrapperUtils.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeCheckEntries.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::natives::lang::reflect {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using jobject::JavaArray;
using jobject::JavaObj;
using jobject::Ref;

// The source position handed to the fatal error report when an array carries a type code without
// an element size.
constexpr const char* kSource = "runtime/natives/java/lang/reflect/ArrayNatives";
constexpr int kLoadLine = 146;
constexpr int kStoreLine = 163;

// The element size of a primitive code; 0 outside 1..8.
constexpr uint32_t sizeOfCode(int32_t code) noexcept {
  switch (code) {
    case WrapperUtils::BYTE:
    case WrapperUtils::BOOLEAN:
      return 1;
    case WrapperUtils::CHAR:
    case WrapperUtils::SHORT:
      return 2;
    case WrapperUtils::INT:
    case WrapperUtils::FLOAT:
      return 4;
    case WrapperUtils::LONG:
    case WrapperUtils::DOUBLE:
      return 8;
    default:
      // loadElement and storeElement take 0 as the sign of a corrupt type code and report a fatal
      // error.
      return 0;
  }
}

// The array of a reference, after the common checks; null with the
// exception pending.
JavaArray* arrayOf(thread::ExecEnv* env, uint64_t array) noexcept {
  // Null has to be ruled out first, because the array test reads the object's body.
  if (array == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return nullptr;
  }
  auto* a = Ref(array).bodyAs<JavaArray>();
  if (!JavaObj::isArray(a)) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException,
                                  "argument is not array");
    return nullptr;
  }
  return a;
}

// The same and a one-dimensional primitive array.
JavaArray* primitiveArrayOf(thread::ExecEnv* env, uint64_t array) noexcept {
  JavaArray* a = arrayOf(env, array);
  if (a == nullptr) return nullptr;
  // An int[][] fails here too: its elements are references to int[] objects, not primitives.
  if (!a->isPrimitive1D()) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException,
                                  "argument is not primitive array");
    return nullptr;
  }
  return a;
}

bool indexOk(thread::ExecEnv* env, const JavaArray* a, int32_t index) noexcept {
  // The sign is tested before the cast, since -1 as unsigned would be a huge number. With length 3
  // the indexes 0 to 2 pass and 3 fails.
  if (index >= 0 && static_cast<uint32_t>(index) < a->length) return true;
  StandardExceptions::throwCode(env, ExceptionCode::ArrayIndexOutOfBoundsException);
  return false;
}

// Element `index` of a primitive array into an 8-byte temporary.
void loadElement(JavaArray* a, int32_t index, void* out, int line) noexcept {
  // The caller must have checked the index. `size` bytes are written at the start of `out`, so a
  // caller that passes on all 8 bytes clears the temporary first.
  const uint32_t size = sizeOfCode(a->elemTypeCode);
  if (size == 0) {
    errorhandling::report::FatalErrors::runtimeError(
        kSource, line, "Unexpected primitive type code %d", a->elemTypeCode);
  }
  // The index is widened before the multiplication: element 0x20000000 of a long[] lies at byte
  // 0x100000000, which does not fit 32 bits.
  std::memcpy(out, a->firstElement() + static_cast<uint64_t>(index) * size, size);
}

// Counterpart of loadElement: `in` must hold a value already in the element type, and the index
// must have been checked.
void storeElement(JavaArray* a, int32_t index, const void* in) noexcept {
  const uint32_t size = sizeOfCode(a->elemTypeCode);
  if (size == 0) {
    errorhandling::report::FatalErrors::runtimeError(
        kSource, kStoreLine, "Unexpected primitive type code %d", a->elemTypeCode);
  }
  std::memcpy(a->firstElement() + static_cast<uint64_t>(index) * size, in, size);
}

// The typed getter of code T.
template <class T, int32_t Code>
T getAs(thread::ExecEnv* env, uint64_t array, int32_t index) noexcept {
  JavaArray* a = primitiveArrayOf(env, array);
  // T{} is a filler here, returned with the exception pending.
  if (a == nullptr || !indexOk(env, a, index)) return T{};
  uint64_t raw = 0;
  loadElement(a, index, &raw, kLoadLine);
  T value{};
  // Equal codes need no conversion, and the raw bytes are the value.
  if (a->elemTypeCode == Code) {
    std::memcpy(&value, &raw, sizeof value);
    return value;
  }
  // getLong on an int[] loads 4 bytes into raw, and widen turns them into the 8 bytes of a long. A
  // pair that does not widen, such as getInt on a long[], ends with T{}.
  uint64_t widened = 0;
  if (!WrapperUtils::widen(env, a->elemTypeCode, &raw, Code, &widened)) return T{};
  std::memcpy(&value, &widened, sizeof value);
  return value;
}

// Stores a value of code `code` (at `in`) into a primitive array, widened to
// the element type first; the index is checked after the conversion.
void storeWidened(thread::ExecEnv* env, JavaArray* a, int32_t index, int32_t code,
                  const void* in) noexcept {
  // Converting before the index check makes a type mismatch win over a bad index, and the array is
  // untouched until both have passed. `value` points at the caller's bytes or, after a conversion,
  // at `converted`; setInt on a long[] stores the 8 converted bytes.
  uint64_t converted = 0;
  const void* value = in;
  if (a->elemTypeCode != code) {
    if (!WrapperUtils::widen(env, code, in, a->elemTypeCode, &converted)) return;
    value = &converted;
  }
  if (!indexOk(env, a, index)) return;
  storeElement(a, index, value);
}

template <class T, int32_t Code>
void setAs(thread::ExecEnv* env, uint64_t array, int32_t index, T value) noexcept {
  JavaArray* a = primitiveArrayOf(env, array);
  if (a == nullptr) return;
  uint64_t raw = 0;
  // The value fills the first sizeof value bytes, and the rest of the temporary stays zero.
  std::memcpy(&raw, &value, sizeof value);
  storeWidened(env, a, index, Code, &raw);
}

// The element type and dimension count of a component class; false with
// the exception pending (void gives IllegalArgumentException).
bool componentShape(thread::ExecEnv* env, uint64_t componentType, const typedesc::TypeDesc** elem,
                    uint32_t* dims) noexcept {
  if (componentType == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return false;
  }
  // The class object may belong to a type that has no descriptor ready yet; a null result means
  // that preparing it failed.
  const typedesc::TypeDesc* td =
      typedesc::classobj::ClassObject::ensureCompiled(env, JavaObj::fromReference(componentType));
  if (td == nullptr) return false;
  if (td->isPrimitive() && typedesc::basicTypeOf(td) == typedesc::ETC_VOID) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException);
    return false;
  }
  *elem = td;
  *dims = 0;
  // An array component is split into its element type and its dimensions: int[][] gives int and 2,
  // and a plain class gives itself and 0. The callers add their own dimensions to this count.
  if (td->isArray()) {
    const auto* array = reinterpret_cast<const typedesc::ArrayTypeDesc*>(td);
    *elem = array->elemTypeDesc();
    *dims = array->dimNum;
  }
  return true;
}

}  // namespace

uint64_t ArrayNatives::newArray(Env* env, uint64_t componentType, int32_t length) noexcept {
  const typedesc::TypeDesc* elem = nullptr;
  uint32_t dims = 0;
  if (!componentShape(env, componentType, &elem, &dims)) return 0;
  // The new array has one dimension more than its component, so a component of 255 dimensions is
  // already too deep.
  dims += 1;
  if (dims > MAX_DIMENSION) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException);
    return 0;
  }
  return dims == 1 ? memory::jalloc::Allocator::newArray(env, elem, length)
                   : memory::jalloc::Allocator::newArrayDims(env, elem, dims, length);
}

uint64_t ArrayNatives::multiNewArray(Env* env, uint64_t componentType,
                                     uint64_t dimensions) noexcept {
  // Both references are tested before the length of `dimensions` is read from its body.
  if (componentType == 0 || dimensions == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  const uint32_t given = Ref(dimensions).bodyAs<JavaArray>()->length;
  const typedesc::TypeDesc* elem = nullptr;
  uint32_t dims = 0;
  if (given == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException);
    return 0;
  }
  if (!componentShape(env, componentType, &elem, &dims)) return 0;
  // For component int[] and lengths {2, 3} this is 1 + 2 = 3 dimensions with two lengths given, as
  // in new int[2][3][]. The sum cannot wrap, since an array length stays below 2^31.
  dims += given;
  if (dims > MAX_DIMENSION) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException);
    return 0;
  }
  // The allocator reads the lengths straight from the Java array's body while it allocates, and an
  // allocation may collect. The pin keeps that body in place, so the address must be taken after
  // pinning and not used after unpinning.
  const uint64_t pin = memory::ObjectPin::pin(env, dimensions);
  if (pin == 0) return 0;
  memory::jalloc::MultiArrayLengths lengths{};
  lengths.lengths =
      reinterpret_cast<const int32_t*>(Ref(dimensions).bodyAs<JavaArray>()->firstElement());
  lengths.count = given;
  lengths.outermostFirst = 1;
  const uint64_t result = memory::jalloc::Allocator::newMultiArray(env, elem, dims, &lengths);
  // Reached on success and on failure alike, so the pin is released in both cases.
  memory::ObjectPin::unpin(env, pin);
  return result;
}

int32_t ArrayNatives::getLength(Env* env, uint64_t array) noexcept {
  JavaArray* a = arrayOf(env, array);
  // 0 stands for an empty array as well as for a failed check; the pending exception tells them
  // apart.
  return a == nullptr ? 0 : static_cast<int32_t>(a->length);
}

uint64_t ArrayNatives::get(Env* env, uint64_t array, int32_t index) noexcept {
  JavaArray* a = arrayOf(env, array);
  if (a == nullptr || !indexOk(env, a, index)) return 0;
  // Elements of object arrays and of multi-dimensional arrays are 8-byte references, returned
  // without a wrapper; a null element comes back as 0.
  if (!a->isPrimitive1D()) {
    return reinterpret_cast<const uint64_t*>(a->firstElement())[index];
  }
  uint64_t raw = 0;
  loadElement(a, index, &raw, kLoadLine);
  return WrapperUtils::box(env, a->elemTypeCode, &raw);
}

void ArrayNatives::set(Env* env, uint64_t array, int32_t index, uint64_t value) noexcept {
  JavaArray* a = arrayOf(env, array);
  if (a == nullptr) return;
  if (!a->isPrimitive1D()) {
    if (!indexOk(env, a, index)) return;
    // Null fits every reference array, so it skips the store check.
    if (value != 0) {
      // An element of another type is refused as java refuses it: an
      // IllegalArgumentException, not the store check's ArrayStoreException.
      qkrn_typechecks_checkArrayStore(env, array, value);
      if (StandardExceptions::pending(env) != 0) {
        StandardExceptions::clearPending(env);
        StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException,
                                      "array element type mismatch");
        return;
      }
    }
    // Runs after the checks and before the write, while the old element is still in the slot.
    memory::ReferenceStoreBarrier::apply(array);
    // The store check may have collected; the array is read again.
    reinterpret_cast<uint64_t*>(Ref(array).bodyAs<JavaArray>()->firstElement())[index] = value;
    return;
  }
  // The wrapper decides the source type: an Integer put into a long[] is unboxed as INT and then
  // widened. A negative code or a null address ends the call with the array unchanged.
  const int32_t code = WrapperUtils::primitiveCodeOf(env, value);
  if (code < 0) return;
  const void* in = WrapperUtils::valueAddress(env, value, code);
  if (in == nullptr) return;
  uint64_t raw = 0;
  // The value is copied out of the wrapper, so the conversion and the store work on a local and
  // not on an address inside a heap object.
  std::memcpy(&raw, in, sizeOfCode(code));
  storeWidened(env, a, index, code, &raw);
}

// Each getter and setter below pairs a C++ type with the code of the same element size. getAs
// copies sizeof(T) bytes, so a wrong pair would cut the value or pad it.
uint8_t ArrayNatives::getBoolean(Env* env, uint64_t array, int32_t index) noexcept {
  return getAs<uint8_t, WrapperUtils::BOOLEAN>(env, array, index);
}
int8_t ArrayNatives::getByte(Env* env, uint64_t array, int32_t index) noexcept {
  return getAs<int8_t, WrapperUtils::BYTE>(env, array, index);
}
// Unsigned because a Java char is: 0xFFFF has to come back as 65535, not -1.
uint16_t ArrayNatives::getChar(Env* env, uint64_t array, int32_t index) noexcept {
  return getAs<uint16_t, WrapperUtils::CHAR>(env, array, index);
}
int16_t ArrayNatives::getShort(Env* env, uint64_t array, int32_t index) noexcept {
  return getAs<int16_t, WrapperUtils::SHORT>(env, array, index);
}
int32_t ArrayNatives::getInt(Env* env, uint64_t array, int32_t index) noexcept {
  return getAs<int32_t, WrapperUtils::INT>(env, array, index);
}
int64_t ArrayNatives::getLong(Env* env, uint64_t array, int32_t index) noexcept {
  return getAs<int64_t, WrapperUtils::LONG>(env, array, index);
}
float ArrayNatives::getFloat(Env* env, uint64_t array, int32_t index) noexcept {
  return getAs<float, WrapperUtils::FLOAT>(env, array, index);
}
double ArrayNatives::getDouble(Env* env, uint64_t array, int32_t index) noexcept {
  return getAs<double, WrapperUtils::DOUBLE>(env, array, index);
}

void ArrayNatives::setBoolean(Env* env, uint64_t array, int32_t index, uint8_t value) noexcept {
  setAs<uint8_t, WrapperUtils::BOOLEAN>(env, array, index, value);
}
void ArrayNatives::setByte(Env* env, uint64_t array, int32_t index, int8_t value) noexcept {
  setAs<int8_t, WrapperUtils::BYTE>(env, array, index, value);
}
void ArrayNatives::setChar(Env* env, uint64_t array, int32_t index, uint16_t value) noexcept {
  setAs<uint16_t, WrapperUtils::CHAR>(env, array, index, value);
}
void ArrayNatives::setShort(Env* env, uint64_t array, int32_t index, int16_t value) noexcept {
  setAs<int16_t, WrapperUtils::SHORT>(env, array, index, value);
}
// Works on int[], and by widening on long[], float[] and double[]; a short[] is refused, since
// that would narrow the value.
void ArrayNatives::setInt(Env* env, uint64_t array, int32_t index, int32_t value) noexcept {
  setAs<int32_t, WrapperUtils::INT>(env, array, index, value);
}
void ArrayNatives::setLong(Env* env, uint64_t array, int32_t index, int64_t value) noexcept {
  setAs<int64_t, WrapperUtils::LONG>(env, array, index, value);
}
void ArrayNatives::setFloat(Env* env, uint64_t array, int32_t index, float value) noexcept {
  setAs<float, WrapperUtils::FLOAT>(env, array, index, value);
}
void ArrayNatives::setDouble(Env* env, uint64_t array, int32_t index, double value) noexcept {
  setAs<double, WrapperUtils::DOUBLE>(env, array, index, value);
}

}  // namespace qkrn::natives::lang::reflect
