// Allocation of objects, arrays and strings for the kernel and for the slow
// paths of the VR_NEW entries (AllocationEntries.S), in the order compiled
// code's entries take: the thread's heaplet, then the engine that owns the
// size (SMALL and KEY up to 256 bytes, NORMAL up to 8,120, LARGE beyond).
//
// Java exceptions are never C++ exceptions: a routine that fails leaves the
// exception pending on the thread and answers 0.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::jalloc {

// The lengths of a multi-dimensional allocation: `count` 32-bit lengths,
// outermost first when `outermostFirst` is 1, innermost first when 0.
// `Allocator::lengths2D` keeps two lengths in the record itself.
struct MultiArrayLengths {
  const int32_t* lengths;
  uint32_t count;
  uint8_t outermostFirst;
  uint8_t padding[3];
  int32_t inlineLengths[2];

  // The length of dimension `level`, 0 the outermost.
  int32_t at(uint32_t level) const noexcept {
    return lengths[outermostFirst != 0 ? level : count - 1 - level];
  }
};

struct Allocator {
  static constexpr uint32_t MAX_SMALL_OBJ_SIZE = 256;
  static constexpr uint32_t MAX_NORMAL_OBJ_SIZE = 8120;
  static constexpr uint32_t MAX_SMALL_ARRAY_BODY = 8072;
  static constexpr uint32_t MAX_KEY_CHARS = 84;
  static constexpr uint32_t ARRAY_DISPATCH_TABLE_SIZE = 15;
  static constexpr uint32_t KSTRING_DISPATCH_TABLE_SIZE = 14;
  static constexpr uint32_t MAX_DIMENSION = 255;

  // Copy modes: how a routine fills the body of what it allocates.
  //   0, 2, 3, 4 and any other value: cleared unless the memory is known zero;
  //   1: as 0, and a LARGE array's TSWord is left 0 for the caller to write;
  //   6 (arrays also 7): the whole body copied from the source;
  //   8: `count` bytes copied from the source, the rest cleared;
  //   9: `count` leading bytes left as they are, the rest cleared.
  // Modes 8 and 9 send even small arrays to the NORMAL engine.
  static constexpr uint32_t MODE_CLEAR = 0;
  static constexpr uint32_t MODE_LARGE_NO_TSWORD = 1;
  static constexpr uint32_t MODE_CLONE = 6;
  static constexpr uint32_t MODE_CLONE_ARRAY = 7;
  static constexpr uint32_t MODE_COPY_COUNT = 8;
  static constexpr uint32_t MODE_KEEP_COUNT = 9;

  // ((length << log2) + 7) rounded down to 8, + 48; 64-bit.
  static uint64_t arraySize(int64_t length, uint32_t log2) noexcept {
    return ((static_cast<uint64_t>(length) << log2) + 7) / 8 * 8 + 48;
  }
  // The element-size logarithm of an array: the element descriptor's for one
  // dimension (0 for void), 3 (a reference) otherwise.
  static uint32_t elementLog2(const typedesc::TypeDesc* elem, uint32_t dims) noexcept;
  // PRIM_ARRAY_TAGS for one-dimensional primitive arrays and for length 0,
  // REF_ARRAY_TAGS otherwise.
  static uint32_t arrayTags(const typedesc::TypeDesc* elem, uint32_t dims, int64_t length) noexcept;

  // Initialises the class through the class-loading road unless it is
  // initialised already; a failure is left pending.
  static void ensureClassInitialized(thread::ExecEnv* ee, typedesc::ClassTypeDesc* td) noexcept;
  // Makes the preallocated OutOfMemoryError pending.
  static void throwOutOfMemory(thread::ExecEnv* ee) noexcept;

  // ---- Instances: finalizable ones are registered before they are
  // answered.
  // VR_NEW: any size, the class initialised first.
  static uint64_t newInstance(thread::ExecEnv* ee, typedesc::ClassTypeDesc* td) noexcept;
  // An instance with the given header template in place of the class's (no
  // initialisation).
  static uint64_t newInstanceWithTags(thread::ExecEnv* ee, typedesc::ClassTypeDesc* td,
                                      uint32_t tmpl) noexcept;
  // An instance, fresh or (mode 6) a copy of `source` (a reference); the
  // class is initialised unless the mode is 6.
  static uint64_t newInstanceOrCopy(thread::ExecEnv* ee, typedesc::ClassTypeDesc* td, uint32_t mode,
                                    uint64_t source) noexcept;
  // A LARGE instance: request = instance size + 16 (+ 8 finalizable),
  // rounded up to 8, plus 8; mode 6 copies the body of `source`.
  static uint64_t newLargeInstance(thread::ExecEnv* ee, uint32_t tmpl, typedesc::ClassTypeDesc* td,
                                   uint32_t mode, uint64_t source) noexcept;
  // An object of the class with a copy mode over `source` (a reference) and
  // `count` bytes of body for modes 8 and 9; no initialisation.
  static uint64_t newObjectCopy(thread::ExecEnv* ee, typedesc::ClassTypeDesc* td, uint32_t mode,
                                uint64_t source, uint64_t count) noexcept;
  static uint64_t newLargeObjectCopy(thread::ExecEnv* ee, typedesc::ClassTypeDesc* td,
                                     uint32_t mode, uint64_t source) noexcept;

  // ---- Arrays: a length beyond 8,072 bytes of elements (compared unsigned,
  // so negative lengths too) goes to the LARGE engine, which raises
  // NegativeArraySizeException for a negative one before any lock is taken.
  // One dimension, element size from the descriptor.
  static uint64_t newArrayOf(thread::ExecEnv* ee, const typedesc::TypeDesc* elem,
                             int32_t length) noexcept;
  static uint64_t newArray(thread::ExecEnv* ee, const typedesc::TypeDesc* elem,
                           int32_t length) noexcept;
  // One dimension, element size 1 << log2 given.
  static uint64_t newArrayShift(thread::ExecEnv* ee, const typedesc::TypeDesc* elem, uint32_t log2,
                                int32_t length) noexcept;
  // An array of `dims` dimensions with only the outermost length (elements
  // null below it).
  static uint64_t newArrayDims(thread::ExecEnv* ee, const typedesc::TypeDesc* elem, uint32_t dims,
                               int32_t length) noexcept;
  // An array of the array class `cls` (its dimensions) with the element code
  // written as given.
  static uint64_t newArrayCell(thread::ExecEnv* ee, const typedesc::ArrayTypeDesc* cls,
                               uint32_t elemCode, int32_t length,
                               const typedesc::TypeDesc* elem) noexcept;
  // A small array whose tag word (without size bits) the caller gives; the
  // two argument orders compiled code uses.
  static uint64_t newSmallArray(thread::ExecEnv* ee, const typedesc::TypeDesc* elem,
                                const typedesc::ArrayTypeDesc* cls, int32_t length,
                                uint32_t tags) noexcept;
  static uint64_t newSmallArrayOf(thread::ExecEnv* ee, const typedesc::ArrayTypeDesc* cls,
                                  const typedesc::TypeDesc* elem, uint32_t tags,
                                  int32_t length) noexcept;
  // An array filled from a source buffer of elements by a copy mode; the
  // first form forwards what exceeds the NORMAL engine to the second's LARGE
  // path as well, so that neither ever writes past its cell.
  static uint64_t newArrayCopy(thread::ExecEnv* ee, const typedesc::TypeDesc* elem, int32_t length,
                               uint32_t dims, uint32_t mode, uint64_t source,
                               uint64_t count) noexcept;
  static uint64_t newArrayFrom(thread::ExecEnv* ee, const typedesc::TypeDesc* elem, int32_t length,
                               uint32_t dims, uint32_t mode, uint64_t source,
                               uint64_t count) noexcept;
  static uint64_t newLargeArray(thread::ExecEnv* ee, const typedesc::TypeDesc* elem, uint32_t dims,
                                int64_t length, uint32_t mode, uint64_t source,
                                uint64_t count) noexcept;
  static uint64_t newLargeArrayFrom(thread::ExecEnv* ee, const typedesc::TypeDesc* elem,
                                    uint32_t dims, int64_t length, uint32_t mode, uint64_t source,
                                    uint64_t count) noexcept;

  // ---- Multi-dimensional arrays.
  // Fills `record` for two dimensions, the lengths kept inside it.
  static MultiArrayLengths* lengths2D(MultiArrayLengths* record, int32_t outer,
                                      int32_t inner) noexcept;
  // Every length is checked before the first allocation: a negative one
  // raises NegativeArraySizeException; no length, no dimension or more than
  // 255 raise IllegalArgumentException. Lengths beyond `dims` are ignored;
  // levels without a length are null.
  static uint64_t newMultiArray(thread::ExecEnv* ee, const typedesc::TypeDesc* elem, uint32_t dims,
                                const MultiArrayLengths* lengths) noexcept;
  // Level `level` (0 the outermost) and, recursively, the levels below it.
  static uint64_t newMultiArrayLevel(thread::ExecEnv* ee, const typedesc::TypeDesc* elem,
                                     uint32_t dims, const MultiArrayLengths* lengths,
                                     uint32_t level) noexcept;

  // ---- Strings.
  // A String with a fresh char[n] whose characters the caller fills.
  static uint64_t newStringWithChars(thread::ExecEnv* ee, int32_t n) noexcept;
  static uint64_t newStringSlow(thread::ExecEnv* ee, int32_t n) noexcept;
  // A String over an existing char[] (reference), offset, count and hash.
  static uint64_t newStringObject(thread::ExecEnv* ee, uint64_t value, int32_t offset,
                                  int32_t count, int32_t hash) noexcept;

  // ---- Copies and growth.
  static uint64_t cloneObject(thread::ExecEnv* ee, uint64_t object) noexcept;
  static uint64_t cloneArray(thread::ExecEnv* ee, uint64_t array) noexcept;
  // The same array grown to `newLength` in place, or 0: in the thread's
  // free-object pool (NORMAL arrays that the pool's current chunk follows),
  // never for a LARGE array (whose engine only runs its growth check). The
  // header is rewritten for the new length and the added elements cleared.
  static uint64_t expandArrayInPool(thread::ExecEnv* ee, uint32_t oldLength, uint64_t array,
                                    const typedesc::TypeDesc* elem, uint32_t dims,
                                    int32_t newLength) noexcept;
  static uint64_t expandLargeArrayInPlace(thread::ExecEnv* ee, uint32_t oldLength, uint64_t array,
                                          const typedesc::TypeDesc* elem, uint32_t dims,
                                          int32_t newLength) noexcept;
  static uint64_t expandArrayInPlace(thread::ExecEnv* ee, uint32_t oldLength, uint64_t array,
                                     const typedesc::TypeDesc* elem, uint32_t dims,
                                     int32_t newLength) noexcept;
  // VR_EXPAND_ARRAY: the array with a new length keeping `keep` elements
  // (clamped to what both arrays hold), in place when `noInPlace` is 0 and it
  // grows, else a copy from the NORMAL or LARGE engine.
  static uint64_t expandArray(thread::ExecEnv* ee, uint64_t array, int32_t newLength, int32_t keep,
                              int32_t noInPlace) noexcept;

  // Fills a component's dispatch tables: array entries 0 and 6 to 14,
  // string entries 0 and 6 to 13 (all generic when key objects are off).
  static void fillSizeClassTables(uint64_t* arrayTable, uint64_t* stringTable) noexcept;
  // "vex.disable.key.objects".
  static constinit inline bool disableKeyObjects = false;

  // Forgets the descriptors the string entries cache (tests that rebuild the
  // core classes).
  static void resetEntryRefs() noexcept;
};

}  // namespace qkrn::memory::jalloc

// The entries, callable only in compiled code's convention (see
// AllocationEntries.S).
extern "C" {
void VR_NEW() noexcept;
void VR_NEW16() noexcept;
void VR_NEW24() noexcept;
void VR_NEW32() noexcept;
void VR_NEW40() noexcept;
void VR_NEW48() noexcept;
void VR_NEW56() noexcept;
void VR_NEW64() noexcept;
void VR_NEW72() noexcept;
void VR_NEW80() noexcept;
void VR_NEW88() noexcept;
void VR_NEW96() noexcept;
void VR_NEW_ARRAY24() noexcept;
void VR_NEW_ARRAY32() noexcept;
void VR_NEW_ARRAY40() noexcept;
void VR_NEW_ARRAY48() noexcept;
void VR_NEW_ARRAY56() noexcept;
void VR_NEW_ARRAY64() noexcept;
void VR_NEW_ARRAY72() noexcept;
void VR_NEW_ARRAY80() noexcept;
void VR_NEW_ARRAY88() noexcept;
void VR_NEW_ARRAY96() noexcept;
void VR_NEW_ARRAY104() noexcept;
void VR_NEW_ARRAY112() noexcept;
void VR_NEW_STRING56() noexcept;
void VR_NEW_STRING64() noexcept;
void VR_NEW_STRING72() noexcept;
void VR_NEW_STRING80() noexcept;
void VR_NEW_STRING88() noexcept;
void VR_NEW_STRING96() noexcept;
void VR_NEW_STRING104() noexcept;
void VR_NEW_STRING112() noexcept;
void VR_NEW_STRING120() noexcept;
void VR_NEW_STRING128() noexcept;
void VR_NEW_STRING136() noexcept;
void VR_NEW_STRING144() noexcept;
void VR_NEW_OBJECT_ARRAY() noexcept;
void VR_NEW_CHAR_ARRAY() noexcept;
void VR_NEW_ARRAY_MD_1SPEC() noexcept;
void VR_NEW_ARRAY_2D() noexcept;
void VR_NEW_ARRAY_MD() noexcept;
void VR_NEW_ARRAY_MD_REVERSE() noexcept;
void VR_EXPAND_ARRAY() noexcept;
void VR_NEW_PRIMARRAY() noexcept;
void VR_NEW_REFARRAY() noexcept;
void VR_NEW_STRING() noexcept;
void Allocator_newArrayGeneric() noexcept;
void Allocator_newStringGeneric() noexcept;
extern uint64_t QKRN_ArrayDispatchTable[15];
extern uint64_t QKRN_StringDispatchTable[14];
}
