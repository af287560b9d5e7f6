#include "runtime/jni/JNIThreadServices.h"

#include "runtime/memory/rtalloc/RuntimeAllocator.h"

namespace qkrn::jni {

namespace {

using memory::rtalloc::RuntimeAllocator;

// The function table: its slots are filled by the JNI layer; until then the
// address is what thread records carry.
constinit const void* functionSlots[232] = {};

}  // namespace

const void* JNIThreadServices::functionTable() noexcept {
  return functionSlots;
}

bool JNIThreadServices::initLocalRefs(jobject::LocalRefsPoolLayout* pool) noexcept {
  pool->objects = 0;
  pool->size = 0;
  pool->index = 0;
  return true;
}

void JNIThreadServices::freeLocalRefs(jobject::LocalRefsPoolLayout* pool) noexcept {
  if (pool->objects != 0)
    RuntimeAllocator::checkedInstance.release(reinterpret_cast<void*>(pool->objects));
  pool->objects = 0;
  pool->size = 0;
  pool->index = 0;
}

uint64_t JNIThreadServices::newWeakGlobalRef(uint64_t ref) noexcept {
  auto* slot = static_cast<uint64_t*>(RuntimeAllocator::checkedInstance.allocate(8));
  if (slot == nullptr) return 0;
  __atomic_store_n(slot, ref, __ATOMIC_RELEASE);
  return reinterpret_cast<uint64_t>(slot) + 2;
}

uint64_t JNIThreadServices::readWeakGlobalRef(uint64_t handle) noexcept {
  if (handle == 0) return 0;
  return __atomic_load_n(reinterpret_cast<uint64_t*>(handle - 2), __ATOMIC_ACQUIRE);
}

void JNIThreadServices::clearWeakGlobalRef(uint64_t handle) noexcept {
  if (handle == 0) return;
  __atomic_store_n(reinterpret_cast<uint64_t*>(handle - 2), uint64_t{0}, __ATOMIC_RELEASE);
}

void JNIThreadServices::deleteWeakGlobalRef(uint64_t handle) noexcept {
  if (handle == 0) return;
  RuntimeAllocator::checkedInstance.release(reinterpret_cast<void*>(handle - 2));
}

}  // namespace qkrn::jni
