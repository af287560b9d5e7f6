/*
 * Numbers inflated monitors, and frees them once their objects are gone. Allocation takes a pool
 * record, ties it weakly to the object, gives it a table slot and pushes it on the in-use list;
 * putting the number into a lock word is left to the caller. The lock guards numbering and growth,
 * while allocation and reclaim change the in-use list atomically without it. Detaching an object
 * only clears the weak reference, and a later reclaim returns the number and the record.
 */
#include "runtime/thread/sync/Monitors.h"

#include <cstring>

#include "runtime/common/AtomicOps.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/thread/sync/MonitorPool.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

constinit uint64_t* qkrn_monitorTable = nullptr;
constinit uint32_t qkrn_monitorCapacity = 0;

namespace qkrn::thread::sync {

namespace {

using memory::rtalloc::RuntimeAllocator;

// Out of memory for monitors: the preallocated OutOfMemoryError once it
// exists; before, the process ends with the reason.
void raiseOutOfMemory(ExecEnv* self, const char* reason) noexcept {
  if (excepts::PreallocatedExceptions::outOfMemoryError() == 0) {
    QKRN_OUT_OF_MEMORY("%s", reason);
  }
  excepts::StandardExceptions::throwOutOfMemoryError(self);
}

// Tables replaced by growth; unsynchronised readers may still hold them.
constinit uint64_t* retiredTables[32] = {};
constinit uint32_t retiredCount = 0;

uint64_t* newTable(uint32_t n) noexcept {
  return static_cast<uint64_t*>(RuntimeAllocator::checkedInstance.allocateWords(n));
}

}  // namespace

bool Monitors::init(ExecEnv* self) noexcept {
  lock.init();
  used = 0;
  freeHead = kNoNumber;
  inUseHead = nullptr;
  uint64_t* table = newTable(kInitialCapacity);
  if (table == nullptr || !MonitorPool::create()) {
    if (table != nullptr) RuntimeAllocator::checkedInstance.release(table);
    if (self != nullptr) raiseOutOfMemory(self, "Not enough memory to initialize monitors");
    return false;
  }
  std::memset(table, 0, uint64_t{kInitialCapacity} * 8);
  capacity = kInitialCapacity;
  // The pointer is stored last, so a reader that sees the table also sees its capacity and zeroed
  // slots.
  __atomic_store_n(&slots, table, __ATOMIC_RELEASE);
  return true;
}

Monitor* Monitors::allocate(ExecEnv* self, uint64_t ref) noexcept {
  Monitor* m = Monitor::create(ref);
  if (m == nullptr) {
    raiseOutOfMemory(self, "Not enough memory to allocate monitor");
    return nullptr;
  }
  if (!assignNumber(self, m)) {
    // The monitor has no number and is on no list yet, so it is freed without releaseNumber.
    Monitor::free(m);
    return nullptr;
  }
  Monitor* head = __atomic_load_n(&inUseHead, __ATOMIC_ACQUIRE);
  do {
    m->next = head;
  } while (!__atomic_compare_exchange_n(&inUseHead, &head, m, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE));
  return m;
}

bool Monitors::assignNumber(ExecEnv* self, Monitor* m) noexcept {
  memory::gc::sections::runGCSafe([] { lock.enter(); });
  uint32_t n;
  // Freed numbers go first: with used at 5 and a free list of 3 then 1, the next numbers are 3, 1
  // and 5.
  if (freeHead == kNoNumber) {
    if (used == capacity && !grow(self)) {
      lock.leave();
      return false;
    }
    n = used++;
  } else {
    n = freeHead;
    freeHead = static_cast<uint32_t>(slots[n]);
  }
  __atomic_store_n(&slots[n], reinterpret_cast<uint64_t>(m), __ATOMIC_RELEASE);
  m->monitorID = static_cast<int32_t>(n);
  lock.leave();
  return true;
}

void Monitors::releaseNumber(Monitor* m) noexcept {
  os::CriticalSectionGuard guard(lock);
  auto n = static_cast<uint32_t>(m->monitorID);
  // The link is at most 0xffffffff, below the smallest value that get accepts as an address, so
  // looking up a freed number yields null.
  __atomic_store_n(&slots[n], uint64_t{freeHead}, __ATOMIC_RELEASE);
  freeHead = n;
  m->monitorID = -1;
}

bool Monitors::grow(ExecEnv* self) noexcept {
  uint32_t limit = hardLimit < kMaxCapacity ? hardLimit : kMaxCapacity;
  if (capacity >= limit) {
    raiseOutOfMemory(self, "Reached hard limit of Java monitors");
    return false;
  }
  uint32_t grown = capacity * 2 < limit ? capacity * 2 : limit;
  uint64_t* table = newTable(grown);
  if (table == nullptr) {
    raiseOutOfMemory(self, "Not enough memory to allocate monitor");
    return false;
  }
  // The caller holds the lock, which assignNumber and releaseNumber also need to write a slot, so
  // no slot changes between this copy and the switch of tables.
  std::memcpy(table, slots, uint64_t{capacity} * 8);
  std::memset(table + capacity, 0, uint64_t{grown - capacity} * 8);
  // Doubling from 4,096 to 8,388,608 takes 11 steps, which fits the 32 entries.
  if (retiredCount < sizeof retiredTables / sizeof retiredTables[0]) {
    retiredTables[retiredCount++] = slots;
  }
  __atomic_store_n(&slots, table, __ATOMIC_RELEASE);
  __atomic_store_n(&capacity, grown, __ATOMIC_RELEASE);
  return true;
}

void Monitors::reclaim() noexcept {
  // Detaching the whole list leaves it to this call alone; monitors allocated meanwhile go onto
  // the emptied head and are not examined in this pass.
  Monitor* list = __atomic_exchange_n(&inUseHead, nullptr, __ATOMIC_ACQ_REL);
  Monitor* keptFirst = nullptr;
  Monitor* keptLast = nullptr;
  while (list != nullptr) {
    Monitor* m = list;
    list = m->next;
    m->next = nullptr;
    if (Monitor::isObjectDead(m)) {
      // The number goes first: releaseNumber reads it from the record, and the slot must stop
      // pointing there before the record is reused.
      releaseNumber(m);
      Monitor::free(m);
    } else {
      // Survivors are pushed in front, so A, B, C become C, B, A, and keptLast stays at A, where
      // the newer monitors are linked on below.
      if (keptLast == nullptr) keptLast = m;
      m->next = keptFirst;
      keptFirst = m;
    }
  }
  if (keptFirst == nullptr) return;
  Monitor* head = __atomic_load_n(&inUseHead, __ATOMIC_ACQUIRE);
  do {
    keptLast->next = head;
  } while (!__atomic_compare_exchange_n(&inUseHead, &head, keptFirst, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE));
}

void Monitors::releaseMonitor(uint64_t ref) noexcept {
  uint32_t w = LockWord::load(ref);
  if (!LockWord::isInflated(w)) return;
  Monitor* m = ofWord(w);
  __atomic_store_n(LockWord::of(ref), uint32_t{0}, __ATOMIC_RELEASE);
  if (m != nullptr) memory::gref::WeakGlobalReference::clear(m->objectRef);
}

void Monitors::resetForTesting() noexcept {
  os::CriticalSectionGuard guard(lock);
  if (slots != nullptr) std::memset(slots, 0, uint64_t{capacity} * 8);
  used = 0;
  freeHead = kNoNumber;
  inUseHead = nullptr;
  hardLimit = kMaxCapacity;
}

// ---- Monitor ----

Monitor* Monitor::create(uint64_t ref) noexcept {
  auto* m = static_cast<Monitor*>(MonitorPool::alloc_gc_aware());
  if (m == nullptr) return nullptr;
  m->objectRef = memory::gref::WeakGlobalReference::create(ref);
  if (m->objectRef == 0) {
    // Only the record goes back, since Monitor::free would also destroy a mutex that is not
    // initialised yet.
    MonitorPool::free(m);
    return nullptr;
  }
  m->counting()->init();
  m->next = nullptr;
  m->waitingThreads = nullptr;
  m->monitorID = -1;
  return m;
}

void Monitor::free(Monitor* m) noexcept {
  memory::gref::WeakGlobalReference::deleteReference(m->objectRef);
  m->objectRef = 0;
  m->counting()->destroy();
  MonitorPool::free(m);
}

uint64_t Monitor::objectOf(const Monitor* m) noexcept {
  return memory::gref::WeakGlobalReference::read(m->objectRef);
}

uint32_t Monitor::releaseAll(Monitor* m, ExecEnv* self) noexcept {
  // The count is read up front because each exit lowers it; with 3 holds, the third exit clears
  // the owner.
  uint32_t count = m->lock.lockCount;
  for (uint32_t i = 0; i < count; ++i) {
    if (!m->counting()->exit(self)) break;
  }
  return count;
}

void Monitor::reacquire(Monitor* m, ExecEnv* self, uint32_t count) noexcept {
  // Takes the count that releaseAll returned. The first entry may block, the others only re-enter,
  // and a count of 0 does nothing.
  for (uint32_t i = 0; i < count; ++i) m->counting()->enter_gc_aware(self);
}

bool Monitor::exit(Monitor* m, ExecEnv* self) noexcept {
  return m->counting()->exit(self);
}

}  // namespace qkrn::thread::sync
