/*
 * Keeps weak global references as cells on a doubly linked list, and provides the function table's
 * address and the empty start and release of a thread's local-reference pool. The lock guards the
 * links, while slots are read and cleared atomically without it. The collector's walk zeroes the
 * slots of dead objects but leaves their cells linked, so a handle stays readable until
 * deleteWeakGlobalRef frees its cell.
 */
#include "runtime/jni/JNIThreadServices.h"

#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/rtalloc/RuntimeAllocator.h"
#include "runtime/os/CriticalSection.h"

namespace qkrn::jni {

namespace {

using memory::rtalloc::RuntimeAllocator;

// The function table: its slots are filled by the JNI layer; until then the
// address is what thread records carry.
constinit const void* functionSlots[232] = {};

// A weak reference: its slot first (the handle is its address + 2), then the
// links of the list of live weak references that the collector walks.
struct WeakCell {
  // Must stay the first member, because cellOf turns a slot address straight into a cell address.
  uint64_t slot;
  WeakCell* prev;
  WeakCell* next;
};

constinit os::CriticalSection weakLock{};
constinit WeakCell* weakHead = nullptr;

WeakCell* cellOf(uint64_t handle) noexcept {
  return reinterpret_cast<WeakCell*>(handle - 2);
}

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
  // Zeroing the pointer makes a second call harmless.
  pool->objects = 0;
  pool->size = 0;
  pool->index = 0;
}

uint64_t JNIThreadServices::newWeakGlobalRef(uint64_t ref) noexcept {
  auto* cell = static_cast<WeakCell*>(RuntimeAllocator::checkedInstance.allocate(sizeof(WeakCell)));
  if (cell == nullptr) return 0;
  // The slot is filled before the cell is linked, so the collector's walk cannot meet an unset
  // one.
  __atomic_store_n(&cell->slot, ref, __ATOMIC_RELEASE);
  {
    os::CriticalSectionGuard guard(weakLock);
    cell->prev = nullptr;
    cell->next = weakHead;
    if (weakHead != nullptr) weakHead->prev = cell;
    weakHead = cell;
  }
  // Adding 2 sets the wrapper flag on the aligned address: a cell at 0x1000 has handle 0x1002.
  return reinterpret_cast<uint64_t>(cell) + 2;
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
  WeakCell* cell = cellOf(handle);
  {
    os::CriticalSectionGuard guard(weakLock);
    if (cell->prev != nullptr) {
      cell->prev->next = cell->next;
    } else {
      weakHead = cell->next;
    }
    if (cell->next != nullptr) cell->next->prev = cell->prev;
  }
  // Freed only after unlinking, when no walk can reach it.
  RuntimeAllocator::checkedInstance.release(cell);
}

uint32_t JNIThreadServices::clearUnmarkedWeakGlobalRefs() noexcept {
  os::CriticalSectionGuard guard(weakLock);
  uint32_t cleared = 0;
  for (WeakCell* c = weakHead; c != nullptr; c = c->next) {
    const uint64_t ref = __atomic_load_n(&c->slot, __ATOMIC_ACQUIRE);
    // Slots already empty are skipped, so the count covers only references cleared by this walk.
    if (ref == 0 || !memory::gc::GCMarker::isUnreachable(ref)) continue;
    __atomic_store_n(&c->slot, uint64_t{0}, __ATOMIC_RELEASE);
    ++cleared;
  }
  return cleared;
}

}  // namespace qkrn::jni
