/*
 * Tracks class definitions and supertype loads in progress, in a linked list of records keyed by
 * name and loader. A begin call enters LOCK, finds or creates the record and adds the current
 * thread to one of its two roles; the matching end call removes it, and the last thread out frees
 * the record and wakes the waiters. With a loader that is not parallel capable, a second definer
 * waits in between and then asks LoadedClassesRegistry for the result. List and records are shared
 * by all threads and are changed under LOCK.
 */
#include "runtime/classload/ClassLoadingGuard.h"

#include <cstring>

#include "runtime/classload/ClassLoaderUpcalls.h"
#include "runtime/classload/ClassLoadingErrors.h"
#include "runtime/classload/ClassLoadingSettings.h"
#include "runtime/classload/LoadedClassesRegistry.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/thread/sync/WaitNotify.h"
#include "runtime/util/ModifiedUtf8.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/OraclePropsDetection.h"

namespace qkrn::classload {

using excepts::StandardExceptions;
using memory::gc::sections::runGCSafe;
using memory::rtalloc::RuntimeAllocator;
using thread::ExecEnv;
using thread::sync::Synchronization;
using thread::sync::WaitNotify;

namespace {

const RuntimeAllocator& alloc() noexcept {
  return RuntimeAllocator::checkedInstance;
}

// Needs LOCK. Loaders are compared as reference values, with 0 as a key of its own, so the same
// name under two loaders gives two records.
InProgressRecord* lookup(const char* name, uint64_t loader) noexcept {
  for (InProgressRecord* r = ClassLoadingGuard::table; r != nullptr; r = r->next) {
    if (r->loader == loader && std::strcmp(r->name, name) == 0) return r;
  }
  return nullptr;
}

// Puts a record with no threads at the head of the list. The caller must add a thread or call
// release, or the empty record would stay. Answers null with OutOfMemoryError raised when the
// block cannot be allocated.
InProgressRecord* create(thread::ExecEnv* ee, const char* name, uint64_t loader) noexcept {
  // The record and its copy of the name in one block.
  const size_t length = std::strlen(name);
  auto* r = runGCSafe([&] {
    return static_cast<InProgressRecord*>(
        alloc().allocate(sizeof(InProgressRecord) + uint64_t{length} + 1));
  });
  if (r == nullptr) {
    StandardExceptions::throwOutOfMemoryError(ee);
    return nullptr;
  }
  *r = InProgressRecord{};
  // The name starts right behind the record, so freeing the record frees it too. For "a.B" the
  // block has four extra bytes, the last for the terminating zero.
  r->name = reinterpret_cast<char*>(r + 1);
  std::memcpy(r->name, name, length + 1);
  // Kept for the registry lookup that a waiting thread makes after this record may be gone.
  r->nameHash = util::ModifiedUtf8::javaHashCode(name);
  r->loader = loader;
  r->next = ClassLoadingGuard::table;
  ClassLoadingGuard::table = r;
  return r;
}

// Drops an empty record and wakes every waiter; each re-checks its own key.
void release(ExecEnv* ee, InProgressRecord* r) noexcept {
  // Another thread is still in one of the roles, so the record stays and nobody is woken.
  if (!r->isEmpty()) return;
  for (InProgressRecord** link = &ClassLoadingGuard::table; *link != nullptr;
       link = &(*link)->next) {
    if (*link == r) {
      *link = r->next;
      break;
    }
  }
  // The role lists may own blocks outside the record, so they go before it.
  r->definers.free();
  r->supertypeLoaders.free();
  alloc().release(r);
  WaitNotify::notify(ee, ClassLoadingGuard::lockRef(), true);
}

// Takes the current thread out of one role of the record. The end runs also
// when the load failed: the pending exception is kept aside meanwhile.
void leave(ExecEnv* ee, InProgressRecord* record, GuardThreads InProgressRecord::*role) noexcept {
  // Declared before the monitor scope and so destroyed after it: the exception comes back only
  // once the monitor has been left.
  PendingAside aside(ee);
  MonitorScope scope(ee, ClassLoadingGuard::lockRef());
  (record->*role).remove(ee);
  release(ee, record);
}

void circularity(thread::ExecEnv* ee, const char* name) noexcept {
  ClassLoadingErrors::raise(ee, "java.lang.ClassCircularityError", name);
}

// Entered holding the loader's monitor and LOCK; gives both up while it
// waits on LOCK and takes them back, loader first. False with
// InterruptedException pending when the thread was interrupted, the
// monitors held again as on entry.
bool waitForOther(ExecEnv* ee, uint64_t loader) noexcept {
  const uint64_t lock = ClassLoadingGuard::lockRef();
  // Must come before the release below, as notifying needs ownership of the loader's monitor.
  WaitNotify::notify(ee, loader, true);
  // The monitor may be held several times over; the count is kept so that reacquire restores the
  // same depth. LOCK is still held here, so no record can be dropped, and no wake-up lost, before
  // the wait begins.
  const uint32_t loaderHolds = Synchronization::releaseAll(ee, loader);
  WaitNotify::wait(ee, lock, 0, true);
  // LOCK is given up before the loader's monitor is taken, because callers enter LOCK while
  // holding the loader. Waiting for the loader with LOCK held would reverse that order and could
  // deadlock.
  Synchronization::exit(ee, lock);
  Synchronization::reacquire(ee, loader, loaderHolds);
  Synchronization::enter(ee, lock);
  // Reads and clears the interrupt flag in one step, so the interrupt is reported once, as the
  // exception.
  if (__atomic_exchange_n(&ee->interrupted, uint8_t{0}, __ATOMIC_ACQ_REL) != 0) {
    StandardExceptions::throwCode(ee, excepts::ExceptionCode::InterruptedException);
    return false;
  }
  return true;
}

}  // namespace

// ---- GuardThreads ----

bool GuardThreads::add(ExecEnv* ee) noexcept {
  // Capacity 0 is the zeroed state. The list starts on the inline slot and then grows to 2, 4, 8
  // words in a block of its own. Because items may point into the record itself, a record must not
  // be copied or moved while in use. False means no memory, with the list unchanged.
  if (capacity == 0) {
    items = &first;
    capacity = 1;
  }
  if (count == capacity) {
    const uint32_t larger = capacity * 2;
    auto* grown = runGCSafe([&] {
      return static_cast<ExecEnv**>(items == &first ? alloc().allocateWords(larger)
                                                    : alloc().reallocateWords(items, larger));
    });
    if (grown == nullptr) return false;
    // The first block is a fresh allocation, so the inline thread is copied by hand.
    if (items == &first) grown[0] = first;
    items = grown;
    capacity = larger;
  }
  items[count++] = ee;
  return true;
}

void GuardThreads::remove(ExecEnv* ee) noexcept {
  for (uint32_t i = 0; i < count; ++i) {
    if (items[i] == ee) {
      // The last thread fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
      // A thread that is not in the list changes nothing.
      items[i] = items[--count];
      return;
    }
  }
}

bool GuardThreads::contains(ExecEnv* ee) const noexcept {
  for (uint32_t i = 0; i < count; ++i) {
    if (items[i] == ee) return true;
  }
  return false;
}

void GuardThreads::free() noexcept {
  // The inline slot is part of the record and must not be passed to the allocator.
  if (items != nullptr && items != &first) alloc().release(items);
  items = nullptr;
  count = capacity = 0;
}

// ---- ClassLoadingGuard ----

void ClassLoadingGuard::init() noexcept {
  // Frees what an earlier run left behind. It takes no lock, since LOCK itself is formatted anew
  // below, so no other thread may be using the guard.
  while (table != nullptr) {
    InProgressRecord* r = table;
    table = r->next;
    r->definers.free();
    r->supertypeLoaders.free();
    alloc().release(r);
  }
  LOCK.init();
}

// Answers a record the thread has joined, a class another thread registered meanwhile, or neither
// with an exception pending. Threads of a parallel capable loader do not wait here: they join the
// existing record as further definers.
ClassLoadingGuard::Begin ClassLoadingGuard::beginDefinition(ExecEnv* ee, const char* name,
                                                            uint64_t loader) noexcept {
  MonitorScope scope(ee, lockRef());
  if (!scope.entered()) return {};
  InProgressRecord* r = lookup(name, loader);
  if (r != nullptr) {
    // Both roles count: a thread that is loading the supertypes of A and is asked to define A has
    // come back to its own request.
    if (r->isInProgressHere(ee)) {
      circularity(ee, name);
      return {};
    }
    if (!isParallelCapable(loader)) {
      // Copied out because the record may be freed during the wait; r is not read again until a
      // new lookup.
      const int32_t hash = r->nameHash;
      while (r != nullptr) {
        if (!waitForOther(ee, loader)) return {};
        const uint64_t found = LoadedClassesRegistry::find(ee, name, hash, loader);
        if (found != 0) return {found, nullptr};
        // The registry also answers 0 when it could not enter its monitor, so a pending exception
        // is told apart from a class that is simply absent.
        if (StandardExceptions::pending(ee) != 0) return {};
        // A null here means the other thread ended without registering the class, and this thread
        // goes on to define it. A record means yet another thread got in first, and the wait
        // starts again.
        r = lookup(name, loader);
      }
    }
  }
  if (r == nullptr && (r = create(ee, name, loader)) == nullptr) return {};
  if (!r->definers.add(ee)) {
    // Drops the record if it was just created; one with other threads in it stays.
    release(ee, r);
    StandardExceptions::throwOutOfMemoryError(ee);
    return {};
  }
  return {0, r};
}

void ClassLoadingGuard::endDefinition(thread::ExecEnv* ee, InProgressRecord* record) noexcept {
  leave(ee, record, &InProgressRecord::definers);
}

// Unlike beginDefinition this never waits, and it checks the supertype role alone: a thread that
// is defining a class may go on to load that class's supertypes. Null means an exception is
// pending.
InProgressRecord* ClassLoadingGuard::beginSupertypeLoad(ExecEnv* ee, const char* name,
                                                        uint64_t loader) noexcept {
  MonitorScope scope(ee, lockRef());
  if (!scope.entered()) return nullptr;
  InProgressRecord* r = lookup(name, loader);
  if (r == nullptr) {
    if ((r = create(ee, name, loader)) == nullptr) return nullptr;
  } else if (r->supertypeLoaders.contains(ee)) {
    circularity(ee, name);
    return nullptr;
  }
  if (!r->supertypeLoaders.add(ee)) {
    release(ee, r);
    StandardExceptions::throwOutOfMemoryError(ee);
    return nullptr;
  }
  return r;
}

void ClassLoadingGuard::endSupertypeLoad(thread::ExecEnv* ee, InProgressRecord* record) noexcept {
  leave(ee, record, &InProgressRecord::supertypeLoaders);
}

// Decides whether beginDefinition waits. The null loader, an older runtime family and missing
// upcalls all answer false, which is the waiting path. Otherwise a loader counts as capable when
// it has a parallel lock map.
bool ClassLoadingGuard::isParallelCapable(uint64_t loader) noexcept {
  if (loader == 0) return false;
  if (vmopts::OraclePropsDetection::jreFamily(ClassLoadingSettings::javaVersionCode) < 2) {
    return false;
  }
  ClassLoaderUpcalls* up = ClassLoaderUpcalls::current;
  return up != nullptr && up->parallelLockMap != nullptr && up->parallelLockMap(loader) != 0;
}

uint32_t ClassLoadingGuard::recordCount() noexcept {
  uint32_t n = 0;
  for (InProgressRecord* r = table; r != nullptr; r = r->next) ++n;
  return n;
}

}  // namespace qkrn::classload
