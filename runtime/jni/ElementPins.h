// The pins of native access to elements in place (array elements, critical
// pointers, a string's characters): one pin on the heap block that holds the
// object's header per access, taken off by its release, never below 0. A
// large or permanent object lives in no pinnable block and is not pinned.
#pragma once

#include <cstdint>

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/jalloc/HeapBlock.h"

namespace qkrn::jni {

struct ElementPins {
  // The block of the object's header; null for a large (or permanent) one.
  static memory::jalloc::HeapBlock* blockOf(uint64_t object) noexcept {
    const jobject::Ref ref(object);
    if ((ref.header()->tsWord & jobject::tags::LARGE) != 0) return nullptr;
    return memory::jalloc::HeapBlock::of(ref.headerAddress());
  }
  static void pin(uint64_t object) noexcept {
    if (auto* block = blockOf(object)) memory::jalloc::HeapBlock::pin(block);
  }
  static void unpin(uint64_t object) noexcept {
    if (auto* block = blockOf(object)) memory::jalloc::HeapBlock::unpin(block);
  }
};

}  // namespace qkrn::jni
