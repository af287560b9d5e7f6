/*
 * Marks the objects reachable from the roots and counts their bytes per page. Pending objects wait
 * in three places: a one-segment mark stack, per-class lists that take what a full stack refuses,
 * and a list of reference arrays. Both kinds of list are threaded through the objects' own
 * descriptor words, so a word must be given back before its object is scanned. Roots feed these
 * stores, and the closure empties them in turn until nothing is left. Recording cycles take the
 * same stores through slower scans that validate or report each edge. All this state is static and
 * is changed here without locks.
 */
#include "runtime/memory/gc/GCMarker.h"

#include "runtime/memory/gc/WeakRefs.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/HeapProfiler.h"
#include "runtime/memory/gc/HeapSerializer.h"
#include "runtime/memory/gc/HeapTracer.h"
#include "runtime/memory/gc/RootDescription.h"

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/jalloc/BlockList.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSTime.h"
#include "runtime/os/TimeRec.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/TimeUnits.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::gc {

namespace {

namespace decl = jobject::ExportedDeclarations;
using rtalloc::PageTable;

constexpr uint32_t MARKED = jobject::tags::MARKED;
constexpr uint32_t LEAF = jobject::tags::LEAF;
constexpr uint32_t ARRAY = jobject::tags::ARRAY;
constexpr uint32_t WEAK_REF = jobject::tags::WEAK_REF;
constexpr uint32_t SIZE_MASK = jobject::tags::SIZE_MASK;
constexpr uint32_t TAG_GROUPS = static_cast<uint32_t>(decl::HeapObj_TSWord::TAG_GROUPS_MASK_VAL);
constexpr uint64_t REF_FIELD_OFFS = decl::ClassTypeDesc::refFieldOffs_OFFS;
constexpr uint64_t MML_ELEMENT = decl::ClassTypeDesc::mmlElement_OFFS;
constexpr int32_t END_OF_OFFSETS = decl::RefFieldOffset::END_OF_OFFSETS_MARKER_VAL;
constexpr uint64_t TYPE_DESC = decl::HeapObj::typeDesc_OFFS;
// From the header: an array's length and first element.
constexpr uint64_t ARRAY_LENGTH = 32;
constexpr uint64_t ARRAY_ELEMENTS = 48;
// The page counter's start value (4 units) as the driver sets it.
constexpr uint32_t COUNTER_BASE = 0x80;

// What is left to do after a marking attempt. Skip covers a header outside markable pages, one
// already marked and a leaf, so the caller has nothing to scan in all three cases.
enum class Outcome { Skip, Array, Object };

uint32_t& tsWord(uint64_t header) {
  return *reinterpret_cast<uint32_t*>(header);
}
// The descriptor word, which doubles as the list link while the object waits in a class list or
// the array list. During that time the object's type can't be read from it.
uint64_t& linkWord(uint64_t header) {
  return *reinterpret_cast<uint64_t*>(header + TYPE_DESC);
}
// Two words inside the class descriptor: [0] is the first waiting object, [1] the next class on
// the pending list. The last class on that list points to itself, so 0 in [1] can mean "not
// listed".
uint64_t* mmlElement(uint64_t cls) {
  return reinterpret_cast<uint64_t*>(cls + MML_ELEMENT);
}

// The header of an object address or a reference.
uint64_t headerOfObject(uint64_t object) {
  return jobject::headerAddressOfEither(object) & ~uint64_t{7};
}

// The header a slot value names, or 0 for null: an odd value is a
// reference, an even one an interior reference whose base is value >> 16.
uint64_t headerOfSlot(uint64_t value) {
  if (value == 0) return 0;
  // For example 0x10010020 is even, so its base is 0x1001, an odd reference; 0x1001 itself is used
  // as it stands.
  if ((value & 1) == 0) value >>= 16;
  return jobject::Ref(value).headerAddress();
}

// The page entry of a header in a markable page, or null.
uint32_t* markableEntry(uint64_t header) {
  // Unsigned arithmetic: a header below the base wraps to a huge offset, so the one comparison
  // below rejects addresses on either side of the region.
  const uint64_t offset = header - PageTable::base;
  if ((offset >> PageTable::PAGE_SHIFT) >= PageTable::entryCount) return nullptr;
  uint32_t* entry = PageTable::entryAddress(static_cast<int64_t>(offset >> PageTable::PAGE_SHIFT));
  return (*entry & PageTable::TAG_MARKABLE) != 0 ? entry : nullptr;
}

// Marks a header and counts its bytes on its page; answers what the caller
// does with it.
Outcome markHeader(uint64_t header) {
  uint32_t* entry = markableEntry(header);
  if (entry == nullptr) return Outcome::Skip;
  uint32_t ts = tsWord(header);
  // Ends cycles in the object graph and keeps an object reached twice from being counted twice.
  if ((ts & MARKED) != 0) return Outcome::Skip;
  ts |= MARKED;
  tsWord(header) = ts;
  const uint32_t e = *entry;
  // The low half of the page entry counts four per byte, so an 8-aligned size adds a multiple of
  // 32 and leaves the low five bits alone. A 24-byte object raises 0x80 by 0x60 to 0xe0.
  const uint32_t sum = (e & 0xffffu) + (ts & SIZE_MASK) * 4;
  // A sum that does not fit in 16 bits is dropped, since its carry would change the upper half of
  // the entry: 0xffe0 + 0x60 = 0x10040 leaves the count at 0xffe0.
  if (sum <= 0xffffu) *entry = (e & 0xffff0000u) | sum;
  const uint32_t t = ts & TAG_GROUPS;
  // Tested before the array tag, so an array tagged as a leaf is marked but not queued.
  if ((t & LEAF) != 0) return Outcome::Skip;
  return (t & ARRAY) != 0 ? Outcome::Array : Outcome::Object;
}

// Puts a marked reference array on the array list. The descriptor word is overwritten without
// being saved, because the closures restore it with the one array descriptor.
void linkArray(uint64_t header) {
  linkWord(header) = GCMarker::refArrays;
  GCMarker::refArrays = header;
}

// A push onto a full segment: the object waits in its class's list.
void overflow(uint64_t header) {
  // Read first, because the link stored below replaces it.
  const uint64_t cls = linkWord(header);
  // The class being drained has already left the pending list. Its objects join the list in
  // progress, and takeWaiting gives them back the same descriptor.
  if (cls == GCMarker::drainedClass) {
    linkWord(header) = GCMarker::drainedFirst;
    GCMarker::drainedFirst = header;
    return;
  }
  uint64_t* mml = mmlElement(cls);
  // Lists the class once, however many of its objects wait. If A overflows first, A points to
  // itself; when B follows, B points to A and becomes the head.
  if (mml[1] == 0) {
    mml[1] = GCMarker::pendingClasses != 0 ? GCMarker::pendingClasses : cls;
    GCMarker::pendingClasses = cls;
  }
  linkWord(header) = mml[0];
  mml[0] = header;
}

void push(uint64_t header) {
  // The stack grows upward and top is the address of the last entry, so the segment's first word
  // stays unused. A next address with offset 0 lies in the following segment, which means this one
  // is full.
  const uint64_t next = MarkStack::top + 8;
  if ((next & MarkStack::OFFSET_MASK) == 0) {
    overflow(header);
    return;
  }
  *reinterpret_cast<uint64_t*>(next) = header;
  MarkStack::top = next;
}

void markHeaderAndQueue(uint64_t header) {
  switch (markHeader(header)) {
    case Outcome::Skip:
      break;
    case Outcome::Array:
      linkArray(header);
      break;
    case Outcome::Object:
      push(header);
      break;
  }
}

// Scans an object: its referent first for a reference object, then its
// slots in order; the first object found is followed without a push, the
// others are pushed.
void scanFrom(uint64_t current) {
  for (;;) {
    // The referent goes through WeakRefs, which decides what is to be marked for it, instead of
    // being treated as an ordinary slot.
    if ((tsWord(current) & WEAK_REF) != 0)
      GCMarker::markReferent(jobject::Ref::ofHeader(current).raw());
    const auto* offsets =
        *reinterpret_cast<const int32_t* const*>(linkWord(current) + REF_FIELD_OFFS);
    uint64_t follow = 0;
    if (offsets != nullptr) {
      // Offsets count from the header and end with a marker value; a class may also have no table
      // at all.
      for (; *offsets != END_OF_OFFSETS; ++offsets) {
        const uint64_t target =
            headerOfSlot(*reinterpret_cast<const uint64_t*>(current + *offsets));
        if (target == 0) continue;
        switch (markHeader(target)) {
          case Outcome::Skip:
            break;
          case Outcome::Array:
            linkArray(target);
            break;
          case Outcome::Object:
            // Following one child directly saves a push and a pop. It is already marked, so a
            // later slot that names it again is skipped.
            if (follow == 0) {
              follow = target;
            } else {
              push(target);
            }
            break;
        }
      }
    }
    if (follow == 0) return;
    current = follow;
  }
}

// The next object waiting in the class lists, its descriptor word given
// back; 0 when none waits.
uint64_t takeWaiting() {
  for (;;) {
    if (GCMarker::drainedFirst == 0) {
      GCMarker::drainedClass = 0;
      if (GCMarker::pendingClasses == 0) return 0;
      const uint64_t cls = GCMarker::pendingClasses;
      uint64_t* mml = mmlElement(cls);
      // A class that points to itself is the last one, so the list becomes empty. With B pointing
      // to A, taking B leaves A as the head, and taking A leaves 0.
      GCMarker::pendingClasses = mml[1] == cls ? 0 : mml[1];
      // Unlisted again, so that once another class is being drained, a new overflow can list this
      // one afresh.
      mml[1] = 0;
      GCMarker::drainedFirst = mml[0];
      GCMarker::drainedClass = cls;
      mml[0] = 0;
      if (GCMarker::drainedFirst == 0) continue;
    }
    const uint64_t header = GCMarker::drainedFirst;
    // The link must be read before the next line puts the descriptor back in the same word.
    GCMarker::drainedFirst = linkWord(header);
    linkWord(header) = GCMarker::drainedClass;
    return header;
  }
}

// ---- Verification ----

// A slot value (reference or interior reference) validated and marked;
// false when it is no valid object.
bool validateAndMark(uint64_t value) {
  const uint64_t header = headerOfSlot(value);
  if (header == 0) return true;
  // The validator takes the object address, which lies 16 bytes after the header.
  if (HeapTracer::validate(header + 16) == 0) return false;
  markHeaderAndQueue(header);
  return true;
}

// Validates and marks everything an object refers to; at the first damage
// reports where it lies and the object, and answers false.
bool verifyScan(uint64_t header) {
  const uint32_t ts = tsWord(header);
  if ((ts & ARRAY) != 0) {
    const uint32_t length = *reinterpret_cast<const uint32_t*>(header + ARRAY_LENGTH);
    const auto* elements = reinterpret_cast<const uint64_t*>(header + ARRAY_ELEMENTS);
    for (uint32_t i = 0; i < length; ++i) {
      if (!validateAndMark(elements[i])) {
        // The slot is reported before the object that holds it; verifyScan's other two failure
        // paths keep the same order.
        HeapTracer::reportArrayElement(header, i);
        HeapTracer::reportObject(header);
        return false;
      }
    }
    return true;
  }
  if ((ts & WEAK_REF) != 0) {
    // WeakRefs answers the value to keep, and 0 passes the check like a null field.
    const uint64_t kept =
        WeakRefs::onReferenceMarked(&WeakRefs::mainSet, jobject::Ref::ofHeader(header).raw());
    if (!validateAndMark(kept)) {
      HeapTracer::reportField(header, HeapTracer::REFERENT);
      HeapTracer::reportObject(header);
      return false;
    }
  }
  const auto* offsets = *reinterpret_cast<const int32_t* const*>(linkWord(header) + REF_FIELD_OFFS);
  if (offsets == nullptr) return true;
  for (; *offsets != END_OF_OFFSETS; ++offsets) {
    if (!validateAndMark(*reinterpret_cast<const uint64_t*>(header + *offsets))) {
      HeapTracer::reportField(header, *offsets);
      HeapTracer::reportObject(header);
      return false;
    }
  }
  return true;
}

// Reports the edges of an object to the serializer, marking each target,
// then its end; never fails.
bool reportScan(uint64_t header) {
  auto edge = [](uint64_t value) {
    const uint64_t target = headerOfSlot(value);
    // Reported for null and for already marked targets too, so the serializer gets one call for
    // each slot, in scan order.
    HeapSerializer::reportEdge(target);
    if (target != 0) markHeaderAndQueue(target);
  };
  const uint32_t ts = tsWord(header);
  if ((ts & ARRAY) != 0) {
    const uint32_t length = *reinterpret_cast<const uint32_t*>(header + ARRAY_LENGTH);
    const auto* elements = reinterpret_cast<const uint64_t*>(header + ARRAY_ELEMENTS);
    for (uint32_t i = 0; i < length; ++i) edge(elements[i]);
  } else {
    if ((ts & WEAK_REF) != 0)
      edge(WeakRefs::onReferenceMarked(&WeakRefs::mainSet, jobject::Ref::ofHeader(header).raw()));
    const auto* offsets =
        *reinterpret_cast<const int32_t* const*>(linkWord(header) + REF_FIELD_OFFS);
    for (; offsets != nullptr && *offsets != END_OF_OFFSETS; ++offsets) {
      edge(*reinterpret_cast<const uint64_t*>(header + *offsets));
    }
  }
  // Comes after the last edge and closes the object's record, also for an array of length 0.
  HeapSerializer::reportFinished(header);
  return true;
}

// The scan of the current recording mode: verification wins over
// serialization.
bool recordingScan(uint64_t header) {
  return GC::serializing != 0 && !GCSettings::current.trace ? reportScan(header)
                                                            : verifyScan(header);
}

// Must stay the exact opposite of the condition in recordingScan that selects reportScan, since
// the root functions choose their branch by it.
bool verifying() {
  return GC::serializing == 0 || GCSettings::current.trace;
}

// A profiled collection that neither traces nor serializes.
bool profilingOnly() {
  return !GCSettings::current.trace && GC::serializing == 0 && GC::profiling != 0;
}

// The stack, then the class lists, then the reference arrays, until all
// are empty, each object scanned by the mode's scan; false at the first
// damage.
bool verifyingClosure() {
  const uint64_t arrayTD =
      reinterpret_cast<uint64_t>(typedesc::builtin::BuiltinTypeDescs::arrayTD());
  for (;;) {
    while (!MarkStack::isEmpty()) {
      const uint64_t header = *reinterpret_cast<const uint64_t*>(MarkStack::top);
      // Popped before the scan, which pushes onto the same stack and would otherwise have its
      // entries removed.
      MarkStack::top -= 8;
      if (!recordingScan(header)) return false;
    }
    uint64_t header = takeWaiting();
    if (header == 0 && GCMarker::refArrays != 0) {
      header = GCMarker::refArrays;
      // Unlinks the array and restores its descriptor before the scan, so that a damage report
      // made during the scan finds a complete object.
      GCMarker::refArrays = linkWord(header);
      linkWord(header) = arrayTD;
    }
    if (header == 0) {
      GCMarker::drainedClass = 0;
      return true;
    }
    if (!recordingScan(header)) return false;
  }
}

[[noreturn]] void heapCorrupted() {
  QKRN_RUNTIME_ERROR("heap is corrupted");
}

[[noreturn]] void rootsCorrupted() {
  QKRN_RUNTIME_ERROR("GC roots are corrupted");
}

bool atThreshold() {
  return MarkStack::filledBytes() >= MarkStack::threshold;
}

}  // namespace

void MarkStack::init() noexcept {
  const rtalloc::RuntimeAllocator::Range range = rtalloc::RuntimeAllocator::markStackRange();
  // The alignment matters to push, which recognizes a full segment by an offset of 0. A range
  // larger than one segment is accepted, but push stops at the first boundary.
  if (range.address == 0 || range.size < SEGMENT_SIZE || (range.address & OFFSET_MASK) != 0) {
    errorhandling::report::FatalErrors::fatalError("Cannot commit mark stack");
  }
  segment = range.address;
  top = segment;
}

void MarkStack::setRefillRatio(int percent) noexcept {
  // Multiplies before dividing, so 100 times the segment size must fit in an int. The result is
  // rounded down to whole entries: for a segment of 0x10000 bytes, 30 percent would give 19660 and
  // then 19656.
  threshold = static_cast<uint32_t>(percent * static_cast<int>(SEGMENT_SIZE) / 100) & ~7u;
}

bool MarkStack::applyRefillRatioOption(int percent) noexcept {
  if (!isValidRefillRatio(percent)) {
    os::OSConsole::fprintf(
        1,
        "Warning: setting -Dvex.gc.markstack.refill.ratio=%d is ignored: incorrect value "
        "specified\n",
        percent);
    // The threshold keeps its earlier value.
    return false;
  }
  setRefillRatio(percent);
  return true;
}

void GCMarker::init() noexcept {
  MarkStack::init();
  drainedFirst = 0;
  drainedClass = 0;
  refArrays = 0;
}

// Marks and queues without draining, so the references of the object are followed only when a
// closure or a drain runs later.
void GCMarker::mark(uint64_t object) noexcept {
  if (object == 0) return;
  markHeaderAndQueue(headerOfObject(object));
}

// Marks and counts the object alone. The outcome is dropped, so nothing it refers to is queued;
// the caller must see to those objects if they have to survive.
void GCMarker::markInPlace(uint64_t object) noexcept {
  if (object != 0) (void)markHeader(headerOfObject(object));
}

void GCMarker::markRoot(uint64_t object) noexcept {
  const RootHook hook = __atomic_load_n(&rootHook, __ATOMIC_ACQUIRE);
  // Called ahead of the null check, so the hook sees null roots as well.
  if (hook != nullptr) hook(object);
  if (object == 0) return;
  const uint64_t header = headerOfObject(object);
  switch (markHeader(header)) {
    case Outcome::Skip:
      break;
    case Outcome::Array:
      linkArray(header);
      break;
    case Outcome::Object:
      push(header);
      // Draining between roots keeps a long run of them from filling the segment and spilling into
      // the class lists.
      if (atThreshold()) drain();
      break;
  }
}

void GCMarker::markReferent(uint64_t object) noexcept {
  // Brought into reference form, so WeakRefs is given the same value whether the caller passed an
  // address or a reference.
  const uint64_t reference = jobject::Ref::ofHeader(headerOfObject(object)).raw();
  const uint64_t target = headerOfSlot(WeakRefs::onReferenceMarked(&WeakRefs::mainSet, reference));
  if (target != 0) markHeaderAndQueue(target);
}

// Empties the mark stack only. Arrays and overflowed objects met on the way stay in their lists
// for closure to take.
void GCMarker::drain() noexcept {
  while (!MarkStack::isEmpty()) {
    const uint64_t header = *reinterpret_cast<const uint64_t*>(MarkStack::top);
    MarkStack::top -= 8;
    scanFrom(header);
  }
}

// Scans waiting objects until the stack reaches the threshold or no object waits. Stopping there
// lets closure drain the stack before further scans overflow it again.
void GCMarker::refill() noexcept {
  for (uint64_t header; (header = takeWaiting()) != 0;) {
    scanFrom(header);
    if (atThreshold()) return;
  }
}

void GCMarker::closure() noexcept {
  const uint64_t arrayTD =
      reinterpret_cast<uint64_t>(typedesc::builtin::BuiltinTypeDescs::arrayTD());
  for (;;) {
    // Each round goes from the stack to the arrays and then to the class lists, which are touched
    // once the stack is empty and so has room for what they produce.
    drain();
    while (refArrays != 0) {
      const uint64_t array = refArrays;
      refArrays = linkWord(array);
      // Both the next link and the descriptor are settled before the elements are read. An array
      // that contains itself is already marked, so it can't be linked a second time.
      linkWord(array) = arrayTD;
      const uint32_t length = *reinterpret_cast<const uint32_t*>(array + ARRAY_LENGTH);
      const auto* elements = reinterpret_cast<const uint64_t*>(array + ARRAY_ELEMENTS);
      for (uint32_t i = 0; i < length; ++i) {
        const uint64_t target = headerOfSlot(elements[i]);
        if (target == 0) continue;
        switch (markHeader(target)) {
          case Outcome::Skip:
            break;
          case Outcome::Array:
            linkArray(target);
            break;
          case Outcome::Object:
            push(target);
            // Checked at each element, so an array with more elements than the segment has entries
            // is worked off in portions.
            if (atThreshold()) drain();
            break;
        }
      }
    }
    if (!MarkStack::isEmpty()) continue;
    refill();
    // A refill can leave stack entries, new arrays or waiting objects behind; the loop ends when
    // all of these stores are empty.
    if (!hasWork()) break;
  }
  drainedClass = 0;
}

void GCMarker::timedClosure(ClosureRecord* record) noexcept {
  const Clock now = clock != nullptr ? clock : &os::OSTime::currentTimeMicros;
  const int64_t start = now();
  if (GC::recording != 0) {
    recordingClosure();
  } else {
    closure();
  }
  const int64_t end = now();
  int64_t micros = end - start;
  // The clock can be set back between the two readings. The duration then counts as 0, since a
  // negative one would become huge in the unsigned field below.
  if (end < start) {
    micros = 0;
    util::TimeRec::countBackwardStep();
  }
  // Moved before the new value replaces it, so the record holds the last two durations.
  record->previousDuration = record->lastDuration;
  record->lastDuration = static_cast<uint64_t>(util::TimeUnits::mulDivMillion(micros, 1000));
  record->parallel = 0;
}

void GCMarker::recordingClosure() noexcept {
  // Profiling needs no check or report for each object, so the ordinary closure serves.
  if (profilingOnly()) {
    closure();
    return;
  }
  if (!verifyingClosure()) heapCorrupted();
}

void GCMarker::recordRoot(uint64_t object) noexcept {
  const RootHook hook = __atomic_load_n(&rootHook, __ATOMIC_ACQUIRE);
  if (hook != nullptr) hook(object);
  if (object == 0) return;
  if (profilingOnly()) {
    // The bytes that become live through this root and no earlier one.
    (void)HeapProfiler::measure();
    markRoot(object);
    HeapProfiler::recordRoot(object, HeapProfiler::measure());
    return;
  }
  if (!verifying()) {
    HeapSerializer::reportRoot(object);
    GCMarker::mark(object);
    return;
  }
  // The object address as given (a reference loses its bit 0): a value
  // that is not 8-aligned is invalid.
  if (HeapTracer::validate(jobject::bodyAddressOfEither(object)) == 0) {
    // The path must be printed first, because the fatal error does not return.
    HeapTracer::reportRootPath();
    rootsCorrupted();
  }
  // Damage below earlier roots is found before this root.
  if (!verifyingClosure()) heapCorrupted();
  const uint64_t header = headerOfObject(object);
  // Skip means that the root was marked earlier, is a leaf or lies outside the markable pages, so
  // there is nothing below it to verify.
  if (markHeader(header) == Outcome::Skip) return;
  // The root is scanned directly, not pushed, which separates damage in its own slots from damage
  // deeper down. The closure below handles the latter and adds a report of the root's subgraph.
  if (!verifyScan(header)) {
    HeapTracer::reportRootPath();
    heapCorrupted();
  }
  if (!verifyingClosure()) {
    HeapTracer::reportRootSubgraph(header);
    HeapTracer::reportRootPath();
    heapCorrupted();
  }
}

void GCMarker::recordDescribedRoot(uint64_t object) noexcept {
  // Stays in force until recordRoot returns, so that a report made inside it can describe this
  // root.
  const DescribedScope scope(RootDescription::OBJECT, headerOfObject(object) + 16);
  recordRoot(object);
}

void GCMarker::recordMark(uint64_t object) noexcept {
  if (object == 0) return;
  if (profilingOnly()) {
    mark(object);
    return;
  }
  if (!verifying()) {
    HeapSerializer::reportRoot(object);
    GCMarker::mark(object);
    return;
  }
  // Rebuilt as a reference, because validateAndMark expects a slot value and would take a plain
  // even address for an interior reference. What the object refers to is left to a later closure.
  if (!validateAndMark(jobject::Ref::ofHeader(headerOfObject(object)).raw())) heapCorrupted();
}

// Treats the object's slots as the root: in each mode the object is scanned, but its own header is
// not marked or counted here. Its descriptor word must be intact.
void GCMarker::recordObjectRoot(uint64_t header) noexcept {
  const DescribedScope scope(RootDescription::OBJECT, header + 16);
  if (profilingOnly()) {
    (void)HeapProfiler::measure();
    scanFrom(header);
    HeapProfiler::recordRoot(header + 16, HeapProfiler::measure());
    return;
  }
  if (!verifying()) {
    HeapSerializer::reportRoot(header + 16);
    reportScan(header);
    return;
  }
  if (!verifyScan(header)) {
    HeapTracer::reportRootPath();
    rootsCorrupted();
  }
}

bool GCMarker::isMarked(uint64_t object) noexcept {
  const uint64_t header = headerOfObject(object);
  // Objects outside the markable pages can't receive a mark. They count as marked, so a caller
  // that looks for dead objects leaves them alone.
  if (markableEntry(header) == nullptr) return true;
  return (tsWord(header) & MARKED) != 0;
}

bool GCMarker::hasWork() noexcept {
  // The list being drained needs its own test, because its class is no longer among the pending
  // ones.
  return !MarkStack::isEmpty() || pendingClasses != 0 || drainedFirst != 0 || refArrays != 0;
}

void GCMarker::checkEmptyAtStart() noexcept {
  // Leftover work would mean that some objects still hold list links where their descriptors
  // belong.
  if (hasWork())
    errorhandling::report::FatalErrors::fatalError("Mark stack is not empty on GC start");
}

void GCMarker::checkEmptyAtFinish() noexcept {
  if (hasWork()) {
    // An object still queued has not been scanned, so what it refers to could be taken for dead.
    errorhandling::report::FatalErrors::fatalError("Mark stack is not empty on GC finish");
  }
}

void GCMarker::measureLiveHeap(LiveHeap* out, uint64_t firstActiveBlock,
                               const uint64_t* rangeFirstWords, size_t rangeCount) noexcept {
  uint64_t live = 0, total = 0;
  for (uint64_t block = firstActiveBlock; block != 0;
       block = rtalloc::BlockList::nextBlock(block)) {
    const uint32_t units = PageTable::low(block) & 0xffe0u;
    // Undoes the scaling of markHeader: 0xe0 - 0x80 = 0x60, and a quarter of that is 24 bytes. A
    // page at or below the start value adds nothing to live but still counts in full towards the
    // total.
    if (units > COUNTER_BASE) live += (units - COUNTER_BASE) >> 2;
    total += PageTable::PAGE_SIZE;
  }
  for (size_t i = 0; i < rangeCount; ++i) {
    const uint64_t word = rangeFirstWords[i];
    // Odd words belong to block chunks, whose pages the first loop has counted. An even word is
    // the start address of a LARGE chunk and can be used as a pointer directly.
    if ((word & 1) != 0 || word == 0) continue;
    const auto* chunk = reinterpret_cast<const jalloc::LargeChunk*>(word);
    // An unmarked LARGE object is left out of both sums, unlike an empty block page, which still
    // adds to the total.
    if ((tsWord(chunk->objectHeader()) & MARKED) == 0) continue;
    live += chunk->sizeOrPrev;
    total += chunk->capacity;
  }
  out->liveBytes = live;
  out->totalBytes = total;
}

}  // namespace qkrn::memory::gc
