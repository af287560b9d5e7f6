/*
 * Copies elements between two Java arrays, as raw bytes where the types allow it and one reference
 * at a time where each store needs a check. arraycopy makes the null, array and type checks, then
 * either moves the bytes or hands over to checkedCopy, which tests the bounds itself because it
 * can be reached before arraycopy has done so. Positions become byte addresses through elementAt,
 * and the direction of the copy decides which helper suits overlapping ranges. A failed check
 * raises a Java exception in env and returns at once.
 */
#include "runtime/natives/java/lang/ArrayCopyNatives.h"

#include <cstring>

#include "runtime/excepts/ArrayMemNatives.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/ReferenceStoreBarrier.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/os/CPUInfo.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::natives::lang {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using jobject::JavaArray;
using jobject::JavaObj;

JavaArray* arrayOf(uint64_t ref) noexcept {
  return reinterpret_cast<JavaArray*>(JavaObj::fromReference(ref));
}

const typedesc::TypeDesc* elemOf(const JavaArray* a) noexcept {
  return reinterpret_cast<const typedesc::TypeDesc*>(a->elemType);
}

// Both parts are needed: int[] and int[][] share the element type and differ only in dimensions.
bool sameArrayType(const JavaArray* s, const JavaArray* d) noexcept {
  return s->elemType == d->elemType && s->dimensions == d->dimensions;
}

uint32_t log2Size(const JavaArray* a) noexcept {
  return memory::jalloc::Allocator::elementLog2(elemOf(a), a->dimensions);
}

// Signed 32-bit comparisons; both lengths are non-negative, so nothing wraps.
bool outOfBounds(const JavaArray* s, int32_t srcPos, const JavaArray* d, int32_t dstPos,
                 int32_t length) noexcept {
  const auto srcLength = static_cast<int32_t>(s->length);
  const auto dstLength = static_cast<int32_t>(d->length);
  // Subtracting the length avoids the overflow that position plus length could cause. With 10
  // elements and length 4, position 6 passes and 7 fails; a position equal to the array length
  // passes when length is 0. The negative length test comes first, which keeps the subtractions in
  // range.
  return length < 0 || srcPos < 0 || srcPos > srcLength - length || dstPos < 0 ||
         dstPos > dstLength - length;
}

char* elementAt(JavaArray* a, int32_t index, uint32_t log2) noexcept {
  // The index is widened before the shift: index 536870912 with log2 3 gives byte offset
  // 4294967296, which does not fit in 32 bits.
  return a->firstElement() + (static_cast<int64_t>(index) << log2);
}

// Units of 8, then one of 4, 2 and 1 as the count's bits say, forward.
void copyUnitsForward(const char* from, char* to, uint64_t n) noexcept {
  // For n = 23 this moves two units of 8, and the remaining 7 goes as 4, 2 and 1. Subtracting 8
  // leaves the low three bits of n unchanged, so the tests below can use them directly.
  for (; n >= 8; n -= 8, from += 8, to += 8) std::memcpy(to, from, 8);
  if (n & 4) {
    std::memcpy(to, from, 4);
    from += 4;
    to += 4;
  }
  if (n & 2) {
    std::memcpy(to, from, 2);
    from += 2;
    to += 2;
  }
  if (n & 1) *to = *from;
}

// The same units from the end toward the start (an overlapping copy to a
// higher address).
void copyUnitsBackward(const char* from, char* to, uint64_t n) noexcept {
  const char* f = from + n;
  char* t = to + n;
  for (; n >= 8; n -= 8) {
    f -= 8;
    t -= 8;
    // Source and target units overlap when the ranges lie less than 8 bytes apart, hence memmove
    // for each unit. Going downward, a store lands above all source bytes still to be read.
    std::memmove(t, f, 8);
  }
  if (n & 4) {
    f -= 4;
    t -= 4;
    std::memmove(t, f, 4);
  }
  if (n & 2) {
    f -= 2;
    t -= 2;
    std::memmove(t, f, 2);
  }
  if (n & 1) *(t - 1) = *(f - 1);
}

}  // namespace

void ArrayCopyNatives::blockCopy(const void* source, void* destination, int64_t n) noexcept {
  const uint64_t threshold = os::CPUInfo::getCacheSize() / 2;
  if (static_cast<uint64_t>(n) >= threshold) {
    excepts::ArrayMemNatives::LARGE_ARRAYMEM_COPY(source, destination, n);
  } else {
    excepts::ArrayMemNatives::ARRAYMEM_COPY(source, destination, n);
  }
}

void ArrayCopyNatives::arraycopy(thread::ExecEnv* env, uint64_t src, int32_t srcPos, uint64_t dst,
                                 int32_t dstPos, int32_t length) noexcept {
  if (src == 0 || dst == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return;
  }
  if (!JavaObj::isArray(JavaObj::fromReference(src)) ||
      !JavaObj::isArray(JavaObj::fromReference(dst))) {
    StandardExceptions::throwCode(env, ExceptionCode::ArrayStoreException);
    return;
  }
  JavaArray* s = arrayOf(src);
  JavaArray* d = arrayOf(dst);
  if (!sameArrayType(s, d)) {
    // A one-dimensional primitive array never mixes with another type, so int[] to long[] fails
    // here before the bounds are examined. Two different reference types go to checkedCopy, except
    // for a FOR_OBJECT_ARRAY_1D destination, which continues to the block copy without a check per
    // element.
    if (d->isPrimitive1D() || s->isPrimitive1D()) {
      StandardExceptions::throwCode(env, ExceptionCode::ArrayStoreException);
      return;
    }
    if (d->bundle != JavaArray::FOR_OBJECT_ARRAY_1D) {
      checkedCopy(env, src, srcPos, dst, dstPos, length);
      return;
    }
  }
  if (outOfBounds(s, srcPos, d, dstPos, length)) {
    StandardExceptions::throwCode(env, ExceptionCode::ArrayIndexOutOfBoundsException);
    return;
  }
  if (length == 0) return;
  // Moving up within one array must run from the end, or a forward copy would overwrite source
  // elements before reading them.
  if (src == dst && srcPos < dstPos) {
    checkedCopy(env, src, srcPos, dst, dstPos, length);
    return;
  }
  // References are stored: the destination passes the store barrier first.
  if (!d->isPrimitive1D()) memory::ReferenceStoreBarrier::apply(dst);
  const uint32_t shift = log2Size(s);
  const uint64_t n = static_cast<uint64_t>(length) << shift;
  const char* from = elementAt(s, srcPos, shift);
  char* to = elementAt(d, dstPos, shift);
  if (src == dst && from < to + n) {
    // Down within one array over an overlapping range: the unit and bulk
    // copies are memcpy-like (their tails copy overlapping units in pieces,
    // which can read bytes they already stored), so the overlap is moved by
    // memmove.
    std::memmove(to, from, n);
    return;
  }
  // The head: up to the second 16-byte boundary above the destination, so
  // that the bulk copy stores to an aligned address.
  const uint64_t address = reinterpret_cast<uint64_t>(to);
  // A destination at 0x1008 gives 0x1020 and a head of 24 bytes; one at 0x1000 gives 0x1010 and a
  // head of 16. The head is thus 16 to 31 bytes, cut to n for shorter copies, which then never
  // reach blockCopy.
  const uint64_t aligned = ((address + 16) + 15) & ~uint64_t{15};
  const uint64_t head = n < aligned - address ? n : aligned - address;
  copyUnitsForward(from, to, head);
  if (n > head) blockCopy(from + head, to + head, static_cast<int64_t>(n - head));
}

void ArrayCopyNatives::checkedCopy(thread::ExecEnv* env, uint64_t src, int32_t srcPos, uint64_t dst,
                                   int32_t dstPos, int32_t length) noexcept {
  // Expects two non-null arrays. For src == dst, srcPos must not exceed dstPos, since the backward
  // copy would destroy unread elements in an overlapping move down. Two different arrays must both
  // hold references.
  JavaArray* s = arrayOf(src);
  JavaArray* d = arrayOf(dst);
  if (outOfBounds(s, srcPos, d, dstPos, length)) {
    StandardExceptions::throwCode(env, ExceptionCode::ArrayIndexOutOfBoundsException);
    return;
  }
  if (length == 0) return;
  if (!d->isPrimitive1D()) memory::ReferenceStoreBarrier::apply(dst);
  if (src == dst) {
    const uint32_t shift = log2Size(s);
    copyUnitsBackward(elementAt(s, srcPos, shift), elementAt(d, dstPos, shift),
                      static_cast<uint64_t>(length) << shift);
    return;
  }
  // The shift is fixed at 3 because this path handles 8-byte references.
  auto* from = reinterpret_cast<const uint64_t*>(elementAt(s, srcPos, 3));
  auto* to = reinterpret_cast<uint64_t*>(elementAt(d, dstPos, 3));
  for (int32_t i = 0; i < length; ++i) {
    // The element is read once, so the value that passes the check is the value stored, even if
    // another thread changes the source array meanwhile.
    const uint64_t value = from[i];
    if (!typechecks::ArrayTypeChecks::canStore(dst, value)) {
      StandardExceptions::throwCode(env, ExceptionCode::ArrayStoreException);
      return;
    }
    to[i] = value;
  }
}

}  // namespace qkrn::natives::lang
