/*
 * Carries objects with finalizers from registration to the run of their finalizers. They enter a
 * thread's list through `registerFinalizable`, are spliced into `allocated`, and move to
 * `fReachables` in `discover`; `takeNextFReachable` pops them from there, while `allFinalizers`
 * pops straight from `allocated`. All these chains use the same link word, so an object can be on
 * only one at a time and its link must be read before it is rewritten. `signalFinalizer` sets the
 * event that `finalizerLoop` waits for; explicit requests run on a Secondary finalizer thread
 * instead.
 */
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/HeapWords.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/stacktrace/CallStackUtils.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gc/BackgroundGC.h"
#include "runtime/memory/gc/CollectorThreads.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/gc/GCStatistics.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/Event.h"
#include "runtime/os/OSTime.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/ThreadList.h"
#include "runtime/thread/ThreadSettings.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::memory::gc {

// For an object whose header is at 0x1000 and whose end is at 0x1020, the link is at 0x1018, or at
// 0x1010 when a stored hash takes the last 8 bytes.
uint64_t* Finalization::linkOf(uint64_t object) noexcept {
  jobject::HeapObj* h = jobject::JavaObj::headerOf(reinterpret_cast<void*>(object));
  char* end = jobject::HeapObj::endOf(h);
  if (h->tsWord & jobject::tags::HASH_STORED) end -= 8;
  return reinterpret_cast<heapword::u64*>(end - 8);
}

// Only the first push sets `tail`, since later objects go in front of it. The tail's link is
// therefore 0 until `adoptThreadList` uses it to splice the whole list without walking it.
void Finalization::registerFinalizable(FinalizableList* list, uint64_t object) noexcept {
  const uint64_t old = list->head;
  *linkOf(object) = old;
  list->head = object;
  if (old == 0) list->tail = object;
}

// On an exiting thread with the heap lock held, or on the collector with
// the world stopped.
void Finalization::adoptThreadList(FinalizableList* list) noexcept {
  // An empty list has no tail object whose link could be written.
  if (list->head == 0) return;
  *linkOf(list->tail) = allocated;
  allocated = list->head;
  list->head = 0;
  list->tail = 0;
}

namespace {

using jobject::HeapObj;
namespace tags = jobject::tags;

constinit os::CriticalSection lock{};
constinit os::Event event{};
constinit bool initialized = false;

void ensureInit() noexcept {
  if (!__atomic_load_n(&initialized, __ATOMIC_ACQUIRE)) Finalization::init();
}

uint64_t header(uint64_t object) noexcept {
  return object - 16;
}

// The offset list of a class (offsets from the header, ended by 1); a null
// list is empty.
const int32_t* offsetList(uint64_t list) noexcept {
  static constexpr int32_t kEmpty[] = {1};
  return list == 0 ? kEmpty : reinterpret_cast<const int32_t*>(list);
}

const typedesc::ClassTypeDesc* typeOf(uint64_t object) noexcept {
  return *reinterpret_cast<const typedesc::ClassTypeDesc* const*>(header(object) + 8);
}

uint64_t slotValue(uint64_t object, int32_t offset) noexcept {
  return *reinterpret_cast<const uint64_t*>(header(object) + static_cast<uint32_t>(offset));
}

// A word with its low bit set passes unchanged, tag included; any other is shifted, so 0x12340000
// gives 0x1234.
uint64_t decodeEop(uint64_t v) noexcept {
  return (v & 1) != 0 ? v : v >> 16;
}

void markAll(uint64_t head) noexcept {
  for (uint64_t o = head; o != 0; o = *Finalization::linkOf(o)) GCMarker::markRoot(o);
}

// `previousLink` is the address of the word that leads to `o`, so unlinking needs no special case
// for the head; it advances only past objects that stay. Marking waits until the walk is over and
// covers the entire F-reachable chain, including objects from earlier collections that nobody has
// taken yet.
void plainDiscovery() noexcept {
  uint64_t* previousLink = &Finalization::allocated;
  for (uint64_t o = Finalization::allocated; o != 0;) {
    uint64_t* link = Finalization::linkOf(o);
    const uint64_t next = *link;
    if (GCMarker::isUnreachable(o)) {
      *previousLink = next;
      *link = Finalization::fReachables;
      Finalization::fReachables = o;
    } else {
      previousLink = link;
    }
    o = next;
  }
  if (Finalization::fReachables == 0) return;
  markAll(Finalization::fReachables);
  GCMarker::timedClosure(&GCMarker::fRecord);
}

// Nulls the reference fields that the finalizer does not use: those in the
// first ascending list and not in the second.
void clearUnusedFields(uint64_t object) noexcept {
  const auto* td = typeOf(object);
  if (td == nullptr || td->adjFieldOffs == td->finUsedFieldOffs) return;
  const int32_t* all = offsetList(td->adjFieldOffs);
  const int32_t* used = offsetList(td->finUsedFieldOffs);
  // Both lists ascend, so one pass merges them. With all = {16, 24, 32, 1} and used = {24, 1}, 16
  // is cleared, 24 is kept, and at 32 `used` has moved on to its end mark 1, so 32 is cleared.
  for (; *all != 1; ++all) {
    while (*used != 1 && *used < *all) ++used;
    if (*used == *all) continue;
    *reinterpret_cast<uint64_t*>(header(object) + static_cast<uint32_t>(*all)) = 0;
  }
}

void optimizedDiscovery() noexcept {
  markAll(Finalization::fReachables);
  uint64_t* previousLink = &Finalization::allocated;
  // New F-reachables are pushed in front of this object, so the last loop can stop here and leave
  // the older ones, marked whole above, with all their fields.
  const uint64_t oldHead = Finalization::fReachables;
  for (uint64_t o = Finalization::allocated; o != 0;) {
    uint64_t* link = Finalization::linkOf(o);
    const uint64_t next = *link;
    if (GCMarker::isUnreachable(o)) {
      *previousLink = next;
      *link = Finalization::fReachables;
      Finalization::fReachables = o;
      const auto* td = typeOf(o);
      for (const int32_t* off = offsetList(td == nullptr ? 0 : td->finUsedFieldOffs); *off != 1;
           ++off) {
        if (const uint64_t v = slotValue(o, *off); v != 0) GCMarker::markRoot(decodeEop(v));
      }
    } else {
      previousLink = link;
    }
    o = next;
  }
  if (Finalization::fReachables == 0) return;
  GCMarker::timedClosure(&GCMarker::fRecord);
  // The new F-reachables that nothing else reached: kept, but only with the
  // fields their finalizer reads.
  for (uint64_t o = Finalization::fReachables; o != oldHead; o = *Finalization::linkOf(o)) {
    // An object the closure did reach keeps its fields. For the others only the used fields were
    // followed and no closure comes after this loop, so an unused field left in place could refer
    // to an object that was never marked.
    if (!GCMarker::isUnreachable(o)) continue;
    GCMarker::markInPlace(o);
    clearUnusedFields(o);
  }
}

}  // namespace

void Finalization::init() noexcept {
  os::CriticalSectionGuard guard(lock);
  if (initialized) return;
  if (os::Event::init(&event, false) == nullptr) {
    QKRN_OUT_OF_MEMORY("%s", "Failed to initialize GC");
  }
  __atomic_store_n(&initialized, true, __ATOMIC_RELEASE);
}

void Finalization::discover() noexcept {
  const bool stat = GCSettings::current.finalizerStat;
  uint64_t liveBefore = 0, totalBefore = 0;
  if (stat) GC::measureLiveHeap(&liveBefore, &totalBefore);
  if (optimized) {
    optimizedDiscovery();
  } else {
    plainDiscovery();
  }
  if (stat) {
    printStatistics();
    uint64_t liveAfter = 0, totalAfter = 0;
    GC::measureLiveHeap(&liveAfter, &totalAfter);
    liveBytesDelta = liveAfter - liveBefore;
    totalBytesDelta = totalAfter - totalBefore;
  }
}

namespace {

// The type groups of a list: three slots of (type, count, sample), the
// newest first; an object of a type no slot holds prints the oldest slot
// and shifts the others down.
void printTypeGroups(uint64_t head) noexcept {
  struct Slot {
    uint64_t type;
    int32_t count;
    uint64_t sample;
  } slots[3] = {};
  for (uint64_t o = head; o != 0; o = *Finalization::linkOf(o)) {
    const uint64_t type = jobject::JavaObj::headerOf(reinterpret_cast<void*>(o))->typeDesc;
    bool counted = false;
    // The count test keeps an empty slot from matching. After types A, B, C the slots hold C, B,
    // A; a D prints A and leaves D, C, B. A later A then starts again at 1, so one type can be
    // printed more than once.
    for (Slot& slot : slots) {
      if (slot.count != 0 && slot.type == type) {
        ++slot.count;
        counted = true;
        break;
      }
    }
    if (counted) continue;
    GCStatistics::printFinalizerCount(slots[2].sample, slots[2].count);
    slots[2] = slots[1];
    slots[1] = slots[0];
    slots[0] = Slot{type, 1, o};
  }
  for (const Slot& slot : slots) GCStatistics::printFinalizerCount(slot.sample, slot.count);
}

}  // namespace

void Finalization::printStatistics() noexcept {
  GCStatistics::printFinalizerLine("Allocated finalizables:");
  printTypeGroups(allocated);
  GCStatistics::printFinalizerLine("Discovered F-reachables:");
  printTypeGroups(fReachables);
  GCStatistics::printFinalizerLine("------------------------");
}

void Finalization::signalFinalizer() noexcept {
  ensureInit();
  os::Event::set(&event);
}

bool Finalization::waitForSignal(int64_t millis) noexcept {
  ensureInit();
  return os::Event::timedWait_gc_aware(&event, millis) == os::Event::kSignalled;
}

uint64_t Finalization::takeNextFReachable() noexcept {
  // Only the wait for the lock is GC-safe; the pop is not. `discover` rewrites this chain without
  // taking the lock and relies on the stopped world, so a collection must not run between reading
  // the head and replacing it.
  sections::runGCSafe([] { lock.enter(); });
  const uint64_t o = fReachables;
  if (o != 0) {
    fReachables = *linkOf(o);
    *linkOf(o) = 0;
    // The low byte of the TSWord holds FINALIZABLE; a byte store leaves the
    // rest of the word to whoever else writes it.
    __atomic_and_fetch(reinterpret_cast<uint8_t*>(header(o)),
                       static_cast<uint8_t>(~tags::FINALIZABLE), __ATOMIC_SEQ_CST);
  }
  lock.leave();
  return o;
}

uint32_t Finalization::runRound(thread::ExecEnv* self) noexcept {
  ensureInit();
  const int64_t start = os::OSTime::nanoTime() / 1000;
  // The monitors of objects that died go back before the finalizers run.
  sections::runGCSafe([] { lock.enter(); });
  thread::sync::Monitors::reclaim();
  lock.leave();
  uint32_t count = 0;
  // The head is read afresh each time, so objects that a collection adds during a finalizer join
  // this round. The lock is already released when the finalizer runs.
  while (const uint64_t o = takeNextFReachable()) {
    if (finalizeRoutine != nullptr) finalizeRoutine(self, o + 1);
    // An exception escaping a finalizer is discarded.
    if (self != nullptr) self->exceptionObj = 0;
    ++count;
  }
  // Both ends are cut to whole milliseconds before subtracting: from 5,999,999 ns to 6,000,001 ns
  // counts as 6 - 5 = 1 ms. A negative difference is recorded as 0.
  const int64_t elapsed = os::OSTime::nanoTime() / 1000000 - start / 1000;
  GCStatistics::recordFinalizerTime(elapsed < 0 ? 0 : elapsed);
  return count;
}

namespace {

constexpr uint32_t kFinalizerStackSize = thread::ThreadSettings::kJavaSystemThreadStackSize;

// The Secondary finalizer's task and its end; one at a time.
constinit os::CriticalSection secondaryLock{};
// One instance serves every run, so `secondaryLock` must be held from setting `task` until
// `result` has been read.
struct Secondary {
  uint32_t (*task)(thread::ExecEnv*) noexcept;
  uint32_t result;
  os::Event done;
};
constinit Secondary secondary{};
constinit bool secondaryReady = false;

void secondaryBody(thread::ExecEnv* self) noexcept {
  if (Finalization::secondaryThreadStart != nullptr) Finalization::secondaryThreadStart(self);
  secondary.result = secondary.task(self);
  if (self->getThreadObject() != 0) {
    // A Java thread's end: Thread.exit, the joiners woken, the record gone.
    thread::JavaThread::detachCurrentThread(self, false, false);
  } else {
    // The record goes with the thread, as a Java thread's does at its end.
    self->enterGCSafeRegion();
    thread::JavaThread::unregister(self);
    thread::ExecEnv::setCurrent(nullptr);
    thread::JavaThread::free(self);
  }
  // Signalled last, so the waiting caller finds the thread's record already gone. `self` must not
  // be used here any more.
  os::Event::set(&secondary.done);
}

uint32_t allFinalizers(thread::ExecEnv* self) noexcept {
  uint32_t count = 0;
  while (const uint64_t o = Finalization::allocated) {
    Finalization::allocated = *Finalization::linkOf(o);
    *Finalization::linkOf(o) = 0;
    if (Finalization::finalizeRoutine != nullptr) Finalization::finalizeRoutine(self, o + 1);
    self->exceptionObj = 0;
    ++count;
  }
  return count;
}

}  // namespace

bool Finalization::startFinalizerThread() noexcept {
  ensureInit();
  thread::ExecEnv* record = CollectorThreads::newKernelThreadRecord();
  if (record == nullptr) return false;
  return CollectorThreads::startKernelThread(
      record, [](thread::ExecEnv* self) noexcept { finalizerLoop(self); }, kFinalizerStackSize,
      true, finalizerThreadStart);
}

uint32_t Finalization::runOnSecondaryFinalizer(
    uint32_t (*task)(thread::ExecEnv* self) noexcept) noexcept {
  ensureInit();
  sections::runGCSafe([] { secondaryLock.enter(); });
  uint32_t result = 0;
  if (!secondaryReady) {
    if (os::Event::init(&secondary.done, false) == nullptr) {
      secondaryLock.leave();
      return 0;
    }
    secondaryReady = true;
  }
  secondary.task = task;
  secondary.result = 0;
  // The caller runs the Secondary finalizer as a privileged action: its
  // record carries a privileged frame naming its caller's class while the
  // thread runs, so what the finalizers check on the way up stops there.
  thread::ExecEnv* caller = thread::ExecEnv::current();
  jobject::PrivilegedFrame frame{};
  if (caller != nullptr) {
    frame.callerType = reinterpret_cast<uint64_t>(
        excepts::stacktrace::CallStackUtils::getCallerClassTD(caller, 1));
    caller->pushPrivilegedFrame(&frame);
  }
  thread::ExecEnv* record = CollectorThreads::newKernelThreadRecord();
  if (record != nullptr &&
      CollectorThreads::startKernelThread(record, &secondaryBody, kFinalizerStackSize)) {
    // The wait must end before the frame is popped, because `frame` lives on this stack and has to
    // cover the whole task. If the thread could not be started, nothing would set `done`, so the
    // wait is skipped and the result stays 0.
    os::Event::wait_gc_aware(&secondary.done);
    result = secondary.result;
  }
  if (caller != nullptr) caller->popPrivilegedFrame(&frame);
  secondaryLock.leave();
  return result;
}

uint32_t Finalization::runFinalization() noexcept {
  return runOnSecondaryFinalizer(&runRound);
}

uint32_t Finalization::runAllFinalizers() noexcept {
  ensureInit();
  sections::runGCSafe([] { thread::ThreadList::lock().enter(); });
  {
    thread::ThreadList::Iterator it;
    thread::ThreadList::startIteration(&it);
    while (thread::ExecEnv* ee = thread::ThreadList::next(&it)) {
      // The thread's head word and the word after it are read as {head, tail}; the splice also
      // zeroes both, so the thread starts a new list.
      adoptThreadList(
          reinterpret_cast<FinalizableList*>(&jalloc::ThreadLocalMMData::of(ee)->finalizableHead));
    }
  }
  // Must be released before the Secondary finalizer starts: the new thread takes this lock to list
  // itself, and its starter waits until it has done so.
  thread::ThreadList::lock().leave();
  return runOnSecondaryFinalizer(&allFinalizers);
}

void Finalization::finalizerLoop(thread::ExecEnv* self) noexcept {
  ensureInit();
  for (;;) {
    os::Event::wait_gc_aware(&event);
    runRound(self);
    // Sent after every round, even one that found nothing, so the background thread begins its
    // growth checks only once the finalizers have run.
    BackgroundGC::wake();
  }
}

}  // namespace qkrn::memory::gc
