// Native memory of the parser's objects: the kernel's checked allocator,
// with release and growth that accept a null block.
#pragma once

#include <cstdint>

#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::classload::classfile::parsermemory {

inline const memory::rtalloc::RuntimeAllocator& allocator() noexcept {
  return memory::rtalloc::RuntimeAllocator::checkedInstance;
}

inline void release(void* block) noexcept {
  if (block != nullptr) allocator().release(block);
}

inline void* growArray(void* block, uint64_t count, uint64_t elementSize) noexcept {
  return block == nullptr ? allocator().allocateArray(count, elementSize)
                          : allocator().reallocateArray(block, count, elementSize);
}

}  // namespace qkrn::classload::classfile::parsermemory
