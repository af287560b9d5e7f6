/*
 * Keeps the thread records in a ring, so appending and finding the last one need no walk. add and
 * remove take the list lock themselves; last, startIteration and next take none, so a caller must
 * hold it while records may come and go. toThreadArray does so, under the threads lock, to copy
 * the thread objects into a Java array.
 */
#include "runtime/thread/ThreadList.h"

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"

namespace qkrn::thread {

using natives::JavaThreadObjects;

void ThreadList::init() noexcept {
  listLock.init();
  head = nullptr;
}

void ThreadList::add(ExecEnv* r) noexcept {
  os::CriticalSectionGuard guard(listLock);
  if (head == nullptr) {
    r->next = r;
    r->prev = r;
    head = r;
    return;
  }
  ExecEnv* tail = head->prev;
  r->prev = tail;
  r->next = head;
  tail->next = r;
  head->prev = r;
}

void ThreadList::remove(ExecEnv* r) noexcept {
  os::CriticalSectionGuard guard(listLock);
  // A listed record never has a null next, as a lone one points to itself. Removing a record twice
  // is therefore harmless.
  if (r->next == nullptr) return;  // not in the list
  if (r->next == r) {
    if (head == r) head = nullptr;
  } else {
    r->prev->next = r->next;
    r->next->prev = r->prev;
    // Removing A from A, B, C links C and B to each other and makes B the head.
    if (head == r) head = r->next;
  }
  r->next = nullptr;
  r->prev = nullptr;
}

ExecEnv* ThreadList::last() noexcept {
  return head == nullptr ? nullptr : head->prev;
}

void ThreadList::startIteration(Iterator* it) noexcept {
  it->current = head;
  // The ring has no null end, so the stopping point is fixed here; records appended later are not
  // visited.
  it->last = head == nullptr ? nullptr : head->prev;
}

ExecEnv* ThreadList::next(Iterator* it) noexcept {
  ExecEnv* current = it->current;
  if (current == nullptr) return nullptr;
  it->current = current == it->last ? nullptr : current->next;
  return current;
}

uint64_t ThreadList::toThreadArray(ExecEnv* self) noexcept {
  const auto& b = JavaThreadObjects::binding;
  uint64_t array = 0;
  bool overflow = false;
  {
    JavaThread::LockGuard threads(JavaThread::threadsLock());
    // Allocated before the list lock is taken, because the heap lock comes before that lock in the
    // lock order.
    array = b.newThreadArray == nullptr ? 0 : b.newThreadArray(self, JavaThread::liveCount());
    if (array == 0) return 0;
    namespace decl = jobject::ExportedDeclarations;
    char* body = jobject::Ref(array).bodyAs<char>();
    auto length = *reinterpret_cast<int32_t*>(body + decl::JavaArray::length_OFFS);
    auto* elements = reinterpret_cast<uint64_t*>(body + decl::JavaArray::ARRAY_BODY_OFFS_VAL);
    JavaThread::LockGuard list(listLock);
    Iterator it;
    startIteration(&it);
    int32_t i = 0;
    while (ExecEnv* r = next(&it)) {
      uint64_t t = r->getThreadObject();
      if (t == 0) continue;
      // With length 2, a third record that has an object arrives at i = 2 and stops the walk
      // before it writes past the array.
      if (i >= length) {
        overflow = true;
        break;
      }
      elements[i++] = t;
    }
  }
  // Thrown with both locks released.
  if (overflow) {
    if (b.throwArrayIndex != nullptr) b.throwArrayIndex(self);
    return 0;
  }
  return array;
}

}  // namespace qkrn::thread
