#include "runtime/jni/LocalReference.h"

#include <cstring>

#include "runtime/jobject/ThreadLayout.h"
#include "runtime/memory/rtalloc/RuntimeAllocator.h"

namespace qkrn::jni {

namespace {

jobject::LocalRefsPoolLayout* poolOf(void* ee) noexcept {
  return &static_cast<jobject::ExecEnvLayout*>(ee)->localRefsPool;
}

// Room for n more entries; false (pool unchanged) when the array cannot grow.
bool ensureCapacity(jobject::LocalRefsPoolLayout* pool, uint32_t n) noexcept {
  if (uint64_t{pool->index} + n <= pool->size) return true;
  uint64_t capacity = 2 * uint64_t{pool->size};
  if (capacity < uint64_t{pool->index} + n) capacity = uint64_t{pool->index} + n;
  if (capacity < LocalReference::INITIAL_CAPACITY) capacity = LocalReference::INITIAL_CAPACITY;
  if (capacity > UINT32_MAX) return false;
  auto* entries = static_cast<uint64_t*>(
      memory::rtalloc::RuntimeAllocator::checkedInstance.allocateWords(capacity));
  if (entries == nullptr) return false;
  if (pool->objects != 0) {
    std::memcpy(entries, reinterpret_cast<const void*>(pool->objects),
                uint64_t{pool->index} * sizeof(uint64_t));
    memory::rtalloc::RuntimeAllocator::checkedInstance.release(
        reinterpret_cast<void*>(pool->objects));
  }
  pool->objects = reinterpret_cast<uint64_t>(entries);
  pool->size = static_cast<uint32_t>(capacity);
  return true;
}

}  // namespace

uint64_t LocalReference::add(void* ee, uint64_t ref) noexcept {
  if (ref == 0) return 0;
  jobject::LocalRefsPoolLayout* pool = poolOf(ee);
  if (!ensureCapacity(pool, 1)) return 0;
  reinterpret_cast<uint64_t*>(pool->objects)[pool->index++] = ref;
  return ref;
}

void LocalReference::deleteReference(uint64_t ref, void* ee) noexcept {
  jobject::LocalRefsPoolLayout* pool = poolOf(ee);
  if (ref == 0 || pool->objects == 0) return;
  auto* entries = reinterpret_cast<uint64_t*>(pool->objects);
  for (uint32_t i = pool->index; i-- > 0;) {
    if (entries[i] != ref) continue;
    if (i + 1 == pool->index) {
      uint32_t top = i;
      while (top > 0 && entries[top - 1] == 0) --top;
      pool->index = top;
    } else {
      entries[i] = 0;
    }
    return;
  }
}

}  // namespace qkrn::jni
