// Allocation of objects for kernel callers, in the order compiled code's
// entries take: the thread's heaplet, then the engine. Objects of at most
// 256 bytes come from the SMALL engine; a failure raises OutOfMemoryError on
// the thread and answers 0.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::memory::jalloc {

struct Allocator {
  static constexpr uint32_t MAX_SMALL_OBJ_SIZE = 256;

  // An instance of a class whose template size is at most 256 bytes.
  static uint64_t newSmallInstance(void* ee, const typedesc::ClassTypeDesc* td) noexcept;
  // A one-dimensional primitive array whose size is at most 256 bytes; a
  // negative length raises NegativeArraySizeException without touching the
  // heap.
  static uint64_t newSmallPrimArray(void* ee, const typedesc::PrimTypeDesc* elem,
                                    int32_t length) noexcept;
  // ((length << log2) + 7) rounded down to 8, + 48; 64-bit.
  static uint64_t arraySize(int64_t length, uint32_t log2) noexcept {
    return ((static_cast<uint64_t>(length) << log2) + 7) / 8 * 8 + 48;
  }
};

}  // namespace qkrn::memory::jalloc
