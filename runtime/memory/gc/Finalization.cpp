#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/HeapWords.h"

#include "runtime/jobject/HeapObj.h"

namespace qkrn::memory::gc {

uint64_t* Finalization::linkOf(uint64_t object) noexcept {
  jobject::HeapObj* h = jobject::JavaObj::headerOf(reinterpret_cast<void*>(object));
  char* end = jobject::HeapObj::endOf(h);
  if (h->tsWord & jobject::tags::HASH_STORED) end -= 8;
  return reinterpret_cast<heapword::u64*>(end - 8);
}

void Finalization::registerFinalizable(FinalizableList* list, uint64_t object) noexcept {
  const uint64_t old = list->head;
  *linkOf(object) = old;
  list->head = object;
  if (old == 0) list->tail = object;
}

// Called on the exiting thread with the heap lock held, so the global head
// needs no lock of its own yet; the collector brings the finalization lock.
void Finalization::adoptThreadList(FinalizableList* list) noexcept {
  if (list->head == 0) return;
  *linkOf(list->tail) = allocated;
  allocated = list->head;
  list->head = 0;
  list->tail = 0;
}

}  // namespace qkrn::memory::gc
