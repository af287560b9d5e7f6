// Word types for reading and writing heap memory whose C++ type is not the
// word's: cells, headers and links are written as one width and read as
// another, so these types may alias anything.
#pragma once

#include <cstdint>

#include "runtime/jobject/HeapObj.h"

namespace qkrn::memory::heapword {

using u64 = uint64_t __attribute__((may_alias));
using u32 = uint32_t __attribute__((may_alias));
using s32 = int32_t __attribute__((may_alias));
using s64 = int64_t __attribute__((may_alias));
using f32 = float __attribute__((may_alias));

// A field of the heap object that `ref` designates, at a byte offset from
// the object's start.
inline int32_t& fieldS32(uint64_t ref, uint32_t offset) noexcept {
  return *jobject::Ref(ref).at<s32>(offset);
}
inline uint64_t& fieldU64(uint64_t ref, uint32_t offset) noexcept {
  return *jobject::Ref(ref).at<u64>(offset);
}
inline float& fieldF32(uint64_t ref, uint32_t offset) noexcept {
  return *jobject::Ref(ref).at<f32>(offset);
}

}  // namespace qkrn::memory::heapword
