/*
 * Sorts the reference objects met while marking into per-kind lists and, once marking is done,
 * decides which referents live on and which references go to the pending list. The marker feeds
 * the lists through onReferenceMarked after beginCollection has turned discovery on. Soft
 * references are then aged, dead soft and weak referents cleared, and dead phantom referents
 * marked, each step emptying lists with take and asking GCMarker what is marked by then. The order
 * matters, because a referent kept by an earlier step counts as live in a later one. The state is
 * static, and prepare redirects its pending, clock and lock words to the class library's own
 * fields.
 */
#include "runtime/memory/gc/WeakRefs.h"

#include "runtime/thread/sync/Synchronization.h"
#include "runtime/thread/sync/WaitNotify.h"

#include <initializer_list>

#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSTime.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::memory::gc {

namespace {

// A referent kept alive by reference processing: validated first in a
// recording collection.
void markKept(uint64_t referent) noexcept {
  if (GC::recording != 0) {
    GCMarker::recordMark(referent);
  } else {
    GCMarker::mark(referent);
  }
}

namespace decl = jobject::ExportedDeclarations;

// The offset is added to the reference itself, which is the object address plus 1, so an offset
// counted from the object's address would hit the wrong bytes.
uint64_t& field(uint64_t reference, int offset) {
  return *reinterpret_cast<uint64_t*>(reference + offset);
}
uint64_t& referentOf(uint64_t r) {
  return field(r, decl::ReferenceObj::REFERENT_OFFSET_VAL);
}
uint64_t& nextOf(uint64_t r) {
  return field(r, decl::ReferenceObj::NEXT_OFFSET_VAL);
}
uint64_t& discoveredOf(uint64_t r) {
  return field(r, decl::ReferenceObj::DISCOVERED_OFFSET_VAL);
}
int64_t timestampOf(uint64_t r) {
  return static_cast<int64_t>(field(r, decl::ReferenceObj::TIMESTAMP_OFFSET_VAL));
}

// A referent as the marker takes it: a reference, or an interior reference
// decoded to its base.
uint64_t baseOf(uint64_t value) {
  // An odd value is already a plain reference. An even one carries its base above the low 16 bits:
  // 0x10010008 gives 0x1001.
  return (value & 1) != 0 ? value : value >> 16;
}

int64_t nowMillis() {
  return WeakRefs::clock != nullptr ? WeakRefs::clock() : os::OSTime::currentTimeMillis();
}

// The list of the reference's kind in the set.
DiscoveredList* listOf(DiscoveredSet* set, uint64_t reference) {
  // The kind comes from the ancestor one level below the base class, not from the object's own
  // class, so deeper subclasses still sort correctly. With the base at level 1, an object whose
  // class is at level 4 is judged by its ancestor at level 2. The base class itself, or a direct
  // subclass other than the three known ones, ends in the fatal error.
  const auto* td =
      reinterpret_cast<const typedesc::ClassTypeDesc*>(jobject::Ref(reference).header()->typeDesc);
  const typedesc::ClassTypeDesc* base = WeakRefs::referenceClass;
  if (base != nullptr && td->level > base->level) {
    const typedesc::ClassTypeDesc* kind = td->ancestorAt(base->level + 1, nullptr);
    if (kind == WeakRefs::softClass) return &set->soft;
    if (kind == WeakRefs::weakClass) return &set->weak;
    if (kind == WeakRefs::phantomClass) return &set->phantom;
  }
  QKRN_RUNTIME_ERROR("Unknown reference type %s", td->nameText());
}

}  // namespace

void WeakRefs::initSet(DiscoveredSet* set) noexcept {
  set->soft = set->weak = set->phantom = DiscoveredList{0, 0};
  // A set already on the chain is left where it is. Linking it twice would make the chain loop and
  // the walks over it endless.
  for (DiscoveredSet* s = sets; s != nullptr; s = s->next) {
    if (s == set) return;
  }
  set->next = sets;
  sets = set;
}

void WeakRefs::append(DiscoveredList* list, uint64_t reference) noexcept {
  // The first element links to itself rather than to 0, because a zero link means "on no list" to
  // onReferenceMarked. Appending A and then B gives B -> A -> A, with the head at B.
  discoveredOf(reference) = list->head != 0 ? list->head : reference;
  list->head = reference;
  ++list->count;
}

uint64_t WeakRefs::take(DiscoveredList* list) noexcept {
  const uint64_t r = list->head;
  if (r == 0) return 0;
  const uint64_t after = discoveredOf(r);
  // A self-link marks the last element, so the list becomes empty here instead of handing out the
  // same reference again.
  list->head = after == r ? 0 : after;
  --list->count;
  discoveredOf(r) = 0;
  return r;
}

void WeakRefs::makePending(uint64_t reference) noexcept {
  // A non-zero `next` makes onReferenceMarked treat the reference as an ordinary object from now
  // on, so it is not discovered a second time.
  nextOf(reference) = reference;
  // The pending list reuses the `discovered` link, so the reference must already have been taken
  // off its discovered list. Unlike that list, this one ends in 0, the value of an empty head.
  discoveredOf(reference) = *pendingHead;
  *pendingHead = reference;
  ++pendingCount;
}

uint64_t WeakRefs::onReferenceMarked(DiscoveredSet* set, uint64_t reference) noexcept {
  // Counts calls, including those for references whose referent is already cleared.
  ++discoveredCount;
  const uint64_t referent = referentOf(reference);
  if (referent == 0) return 0;
  // With discovery off, or once the reference has been made pending, the referent is handed back
  // and marked like any other field.
  if (discovering == 0 || nextOf(reference) != 0) return referent;
  // The reference is already on a list. Appending it again would overwrite its link and cut off
  // the elements behind it.
  if (discoveredOf(reference) != 0) return 0;
  append(listOf(set, reference), reference);
  return 0;
}

void WeakRefs::beginCollection() noexcept {
  for (DiscoveredSet* s = sets; s != nullptr; s = s->next) {
    // Heads are reset without walking the elements. The links are nulled by take when the
    // processing steps drain the lists, and a link left set would keep its reference from being
    // discovered again.
    s->soft = s->weak = s->phantom = DiscoveredList{0, 0};
  }
  discoveredCount = 0;
  pendingCount = 0;
  discovering = 1;
}

bool WeakRefs::keepSoftReferents() noexcept {
  // A reference first reached after this point has its referent followed instead of being put on a
  // list that is already being processed.
  discovering = 0;
  // Ages are measured against the stored soft clock as it stood before this collection, not
  // against the present time. With the clock at 50000 and a lifetime of 10000, a timestamp of
  // 42000 is 8000 old and is kept, while 39000 is 11000 old and stays on the list for clearing.
  const int64_t now = *softClock;
  bool kept = false;
  for (DiscoveredSet* s = sets; s != nullptr; s = s->next) {
    // Rebuilt in place: what stays keeps its order; every reference removed
    // has its `discovered` nulled, so a later marking can discover it again.
    DiscoveredList remaining{0, 0};
    uint64_t tail = 0;
    while (s->soft.head != 0) {
      const uint64_t r = take(&s->soft);
      const uint64_t referent = baseOf(referentOf(r));
      // A referent reached by another path needs no decision, so its reference simply leaves the
      // list.
      if (GCMarker::isMarked(referent)) continue;
      if (now - timestampOf(r) <= softLifetimeMs) {
        markKept(referent);
        kept = true;
        continue;
      }
      if (tail == 0) {
        remaining.head = r;
      } else {
        discoveredOf(tail) = r;
      }
      // The self-link makes r a valid last element for now; the next survivor replaces it through
      // `tail`.
      discoveredOf(r) = r;
      tail = r;
      ++remaining.count;
    }
    s->soft = remaining;
  }
  const int64_t current = nowMillis();
  // The clock moves forward only, so a system time set back does not make soft references look
  // younger.
  if (current > *softClock) *softClock = current;
  return kept;
}

void WeakRefs::clearSoftAndWeak() noexcept {
  discovering = 0;
  for (DiscoveredSet* s = sets; s != nullptr; s = s->next) {
    for (DiscoveredList* list : {&s->soft, &s->weak}) {
      while (list->head != 0) {
        const uint64_t r = take(list);
        // Marks are read again here, so a soft or weak referent reached since the lists were
        // built, for example from a kept soft referent, is not cleared.
        if (!GCMarker::isMarked(baseOf(referentOf(r)))) {
          referentOf(r) = 0;
          makePending(r);
        }
      }
    }
  }
}

bool WeakRefs::keepPhantomReferents() noexcept {
  bool marked = false;
  for (DiscoveredSet* s = sets; s != nullptr; s = s->next) {
    while (s->phantom.head != 0) {
      const uint64_t r = take(&s->phantom);
      const uint64_t referent = baseOf(referentOf(r));
      if (!GCMarker::isMarked(referent)) {
        // The referent is marked and left in the field, where a dead soft or weak referent would
        // have been set to 0.
        markKept(referent);
        makePending(r);
        marked = true;
      }
    }
  }
  return marked;
}

uint32_t WeakRefs::countOf(DiscoveredList DiscoveredSet::*list) noexcept {
  uint32_t n = 0;
  for (DiscoveredSet* s = sets; s != nullptr; s = s->next) n += (s->*list).count;
  return n;
}

namespace {

// The slot of a static field the collector reads or writes; fatal when the
// class does not declare it.
void* staticSlot(const typedesc::ClassTypeDesc* td, const char* name,
                 const char* signature) noexcept {
  // A class without meta information is treated as not declaring the field, which leads to the
  // same fatal error.
  const int32_t i = td->metaInfo == 0 ? -1 : typedesc::Members::findField(td, name, signature);
  if (i < 0 || !typedesc::Members::isReflected(td, static_cast<uint32_t>(i))) {
    QKRN_RUNTIME_ERROR("The collector needs the static field %s.%s (%s)", td->nameText(), name,
                       signature);
  }
  return td->staticFieldAddress(
      static_cast<uint32_t>(typedesc::Members::fieldOffset(td, static_cast<uint32_t>(i))));
}

}  // namespace

bool WeakRefs::prepare() noexcept {
  using typedesc::CoreClass;
  using typedesc::CoreTypeDescs;
  typedesc::ClassTypeDesc* reference = CoreTypeDescs::getClass(CoreClass::Reference);
  typedesc::ClassTypeDesc* soft = CoreTypeDescs::getClass(CoreClass::SoftReference);
  typedesc::ClassTypeDesc* weak = CoreTypeDescs::getClass(CoreClass::WeakReference);
  typedesc::ClassTypeDesc* phantom = CoreTypeDescs::getClass(CoreClass::PhantomReference);
  // Compiled, with their statics blocks: the slots below must not move.
  if (reference == nullptr || soft == nullptr || weak == nullptr || phantom == nullptr ||
      reference->sfBundle == 0 || soft->sfBundle == 0) {
    return false;
  }
  // The three slots are looked up before anything is assigned, so a missing field stops the
  // program with no binding half done.
  auto* pending =
      static_cast<uint64_t*>(staticSlot(reference, "pending", "Ljava/lang/ref/Reference;"));
  auto* lock = static_cast<uint64_t*>(staticSlot(reference, "lock", "Ljava/lang/Object;"));
  auto* clockSlot = static_cast<int64_t*>(staticSlot(soft, "clock", "J"));
  if (referenceClass == nullptr) {
    referenceClass = reference;
    softClass = soft;
    weakClass = weak;
    phantomClass = phantom;
  }
  // Each slot is redirected only while it still points at this module's own word, so a repeated
  // call leaves existing bindings alone.
  if (pendingHead == &ownPending) {
    // References made pending before the binding stay pending, in order.
    if (ownPending != 0 && *pending == 0) *pending = ownPending;
    ownPending = 0;
    pendingHead = pending;
  }
  if (softClock == &ownClock) {
    // The later of the two clocks wins, so binding does not make soft references look younger.
    if (ownClock > *clockSlot) *clockSlot = ownClock;
    softClock = clockSlot;
  }
  if (lockSlot == &ownLock) lockSlot = lock;
  return true;
}

void WeakRefs::prepareLock(thread::ExecEnv* self) noexcept {
  const uint64_t lock = *lockSlot;
  if (lock != 0) thread::sync::Synchronization::forceInflate(self, lock);
}

void WeakRefs::lockPending(thread::ExecEnv* self) noexcept {
  const uint64_t lock = *lockSlot;
  if (lock != 0) thread::sync::Synchronization::enter(self, lock);
}

void WeakRefs::unlockAndNotify(thread::ExecEnv* self) noexcept {
  // The slot is read again here and in lockPending. It must hold the same object across both
  // calls, or the exit would not match the enter.
  const uint64_t lock = *lockSlot;
  if (lock == 0) return;
  // Notifying requires owning the monitor, so it comes before the exit. The count covers the
  // references made pending since beginCollection, not the length of the pending list.
  if (pendingCount != 0) thread::sync::WaitNotify::notify(self, lock, true);
  thread::sync::Synchronization::exit(self, lock);
}

void WeakRefs::printStatistics(int fd) noexcept {
  // The active figures are weak, soft and phantom in that order. They count references still on
  // the lists, so they read 0 once processing has drained them.
  os::OSConsole::fprintf(
      fd, "References: discovered %d, active %d/%d/%d, pending %d\n",
      static_cast<int>(discoveredCount), static_cast<int>(countOf(&DiscoveredSet::weak)),
      static_cast<int>(countOf(&DiscoveredSet::soft)),
      static_cast<int>(countOf(&DiscoveredSet::phantom)), static_cast<int>(pendingCount));
}

}  // namespace qkrn::memory::gc
