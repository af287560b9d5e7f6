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

namespace qkrn::memory::jalloc {

// Class initialisation as the allocator needs it; the class-loading road
// installs the hook (tests install their own).
struct ClassInitialization {
  // Runs the class's static initialiser once; an exception it raises is
  // left pending on the thread.
  void (*initClass)(void* ee, typedesc::ClassTypeDesc* td) noexcept = nullptr;
  static constinit inline ClassInitialization* current = nullptr;
};

struct Allocator {
  static constexpr uint32_t MAX_SMALL_OBJ_SIZE = 256;
  static constexpr uint32_t MAX_NORMAL_OBJ_SIZE = 8120;
  static constexpr uint32_t MAX_SMALL_ARRAY_BODY = 8072;
  static constexpr uint32_t MAX_KEY_CHARS = 84;
  static constexpr uint32_t ARRAY_DISPATCH_TABLE_SIZE = 15;
  static constexpr uint32_t KSTRING_DISPATCH_TABLE_SIZE = 14;
  static constexpr uint32_t MAX_DIMENSION = 255;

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

  static void ensureClassInitialized(void* ee, typedesc::ClassTypeDesc* td) noexcept;

  // Instances (VR_NEW): any size; finalizable instances are registered.
  static uint64_t newInstance(void* ee, typedesc::ClassTypeDesc* td) noexcept;
  static uint64_t newLargeInstance(void* ee, typedesc::ClassTypeDesc* td, uint32_t mode,
                                   uint64_t source) noexcept;
  // A one-dimensional array of any size.
  static uint64_t newArray(void* ee, const typedesc::TypeDesc* elem, int32_t length) noexcept;
  // An array of `dims` dimensions with only the outermost length (elements
  // null below it).
  static uint64_t newArrayDims(void* ee, const typedesc::TypeDesc* elem, uint32_t dims,
                               int32_t length) noexcept;
  static uint64_t newLargeArray(void* ee, const typedesc::TypeDesc* elem, uint32_t dims,
                                int64_t length, uint32_t mode, uint64_t source,
                                uint64_t count) noexcept;
  // A multi-dimensional array from `count` lengths, outermost first (every
  // length is checked before the first allocation).
  static uint64_t newMultiArray(void* ee, const typedesc::TypeDesc* elem, uint32_t dims,
                                const int32_t* lengths, uint32_t count) noexcept;
  // A String with a fresh char[n] whose characters the caller fills.
  static uint64_t newStringWithChars(void* ee, int32_t n) noexcept;
  static uint64_t newStringSlow(void* ee, int32_t n) noexcept;
  // A String over an existing char[] (reference), offset, count and hash.
  static uint64_t newStringObject(void* ee, uint64_t value, int32_t offset, int32_t count,
                                  int32_t hash) noexcept;
  // Shallow copies.
  static uint64_t cloneObject(void* ee, uint64_t object) noexcept;
  static uint64_t cloneArray(void* ee, uint64_t array) noexcept;
  // VR_EXPAND_ARRAY: a copy with a new length keeping `keep` elements
  // (clamped to what both arrays hold).
  static uint64_t expandArray(void* ee, uint64_t array, int32_t newLength, int32_t keep,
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
