/*
 * Finds and marks the references a collection starts from, and keeps the growing table of
 * registered type descriptors that supplies some of them. Registration appends to the table; one
 * shared walker then feeds its non-null static slots to plain marking, to marking under root
 * descriptions, or to the pass that rewrites slots after objects moved. Stack and register words
 * are only candidates and go through a buffer that must be flushed, whereas thread records, local
 * references and class objects are read as exact references. GC::recording selects between marking
 * a root directly and recording it.
 */
#include "runtime/memory/gc/GCRoots.h"

#include <atomic>
#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/LongInterface.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/gc/AmbiguousRoots.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/gc/RootDescription.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/os/OSConsole.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/ThreadList.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::gc {

namespace {

using typedesc::ClassOrInterfTypeDesc;
using Allocator = rtalloc::RuntimeAllocator;

// Entries below count are filled in, and count never exceeds capacity. Constant initialisation
// lets a registration that runs before start-up find a null table and create it.
constinit ClassOrInterfTypeDesc** table = nullptr;
constinit int32_t count = 0;
constinit int32_t capacity = 0;

ClassOrInterfTypeDesc** allocateTable(int64_t entries) noexcept {
  return static_cast<ClassOrInterfTypeDesc**>(
      Allocator::checkedMallocTable()->allocateWords(static_cast<uint64_t>(entries)));
}

// The reference a static slot holds: an odd value is the reference itself,
// an even one an interface value (reference << 16 | method-table distance).
uint64_t referenceOf(uint64_t value) noexcept {
  // For example, 0x1001 is odd and returned as it is, while 0x10010020 is even and yields 0x1001,
  // dropping the distance 0x20.
  return (value & 1) != 0 ? value : value >> 16;
}

// Calls fn(slot address, reference) for every non-null one-word static slot
// of every registered type, between begin(td) and end(); interface slots are
// fatal.
template <typename Begin, typename Fn, typename End>
void forEachStaticSlot(Begin&& begin, Fn&& fn, End&& end) noexcept {
  for (GCRoots::RuntimeTypeIterator it; it.hasNext();) {
    ClassOrInterfTypeDesc* td = it.next();
    begin(td);
    auto* slots = reinterpret_cast<uint64_t*>(td->sfBundle);
    for (uint32_t i = 0; i < td->sfObjects; ++i) {
      if (slots[i] != 0) fn(&slots[i], referenceOf(slots[i]));
    }
    // The check follows the one-word slots, so those have already been handed to fn when a type
    // with interface slots stops the walk.
    if (td->sfIObjects != 0) jobject::LongInterface::notOnThisPlatform();
    end();
  }
}

bool hasStaticReferences(const ClassOrInterfTypeDesc* td) noexcept {
  return td->sfObjects != 0 || td->sfIObjects != 0;
}

// Runs fn plainly or inside a GC-safe region.
template <bool kGcAware, typename Fn>
auto maybeSafe(Fn&& fn) noexcept {
  if constexpr (kGcAware) {
    return sections::runGCSafe(fn);
  } else {
    return fn();
  }
}

template <bool kGcAware>
void registerType(ClassOrInterfTypeDesc* td) noexcept {
  if (!hasStaticReferences(td)) return;
  if (table == nullptr && !GCRoots::init()) {
    QKRN_OUT_OF_MEMORY("Unable to allocate %d bytes for RT types registration data.",
                       GCRoots::INITIAL_CAPACITY * 8);
  }
  // A full table doubles, so the first growth goes from 4,096 to 8,192 entries.
  if (count == capacity) {
    const int64_t grown = int64_t{capacity} * 2;
    // In the GC-aware variant a collection may run during this allocation. The old table and count
    // are still in place then, so it sees all types registered so far.
    ClassOrInterfTypeDesc** fresh = maybeSafe<kGcAware>([&] { return allocateTable(grown); });
    if (fresh == nullptr) {
      QKRN_OUT_OF_MEMORY("Unable to allocate %d bytes for RT types registration data.",
                         static_cast<int>(grown * 8));
    }
    std::memcpy(fresh, table, static_cast<size_t>(count) * sizeof *table);
    ClassOrInterfTypeDesc** old = table;
    // The collector finds either the old table or the complete new one.
    __atomic_store_n(&table, fresh, __ATOMIC_SEQ_CST);
    __atomic_store_n(&capacity, static_cast<int32_t>(grown), __ATOMIC_SEQ_CST);
    // The old table is released only after the new one is published: a collection running inside
    // this GC-safe region must not walk freed memory.
    maybeSafe<kGcAware>([&] {
      Allocator::checkedMallocTable()->release(old);
      return 0;
    });
  }
  // The entry is written before count is raised with release order. A reader that acquires the new
  // count therefore also sees the descriptor behind it.
  table[count] = td;
  __atomic_store_n(&count, count + 1, __ATOMIC_RELEASE);
}

// The runtime types' slots under descriptions: a group, each type, each
// slot.
class DescriptionRecorder final : public GCRoots::Recorder {
 public:
  void pushGroup(const char* name) noexcept override {
    push(RootDescription::GROUP, reinterpret_cast<uint64_t>(name));
  }
  void pushType(const typedesc::ClassOrInterfTypeDesc* td) noexcept override {
    push(RootDescription::TYPE, reinterpret_cast<uint64_t>(td));
  }
  void pushSlot(const uint64_t* slot, uint64_t) noexcept override {
    push(RootDescription::SLOT, reinterpret_cast<uint64_t>(slot));
  }
  void pop() noexcept override {
    // A pop without a matching push is ignored, which keeps depth_ from wrapping below zero.
    if (depth_ == 0) return;
    RootDescription::pop(&frames_[--depth_]);
  }
  void recordRoot(uint64_t object) noexcept override { GCMarker::recordRoot(object); }

 private:
  void push(uint32_t kind, uint64_t a) noexcept {
    // The walk over runtime types nests three deep (group, type, slot), so four frames suffice.
    // Deeper nesting must stop here, before it writes past frames_.
    if (depth_ == kDepth) QKRN_RUNTIME_ERROR("Root descriptions nested too deep");
    frames_[depth_] = RootDescription{nullptr, 0, 0, kind, a, 0, 0};
    // The frame is passed by address, so it has to stay in frames_ at the same place until its
    // pop.
    RootDescription::push(&frames_[depth_++]);
  }
  static constexpr uint32_t kDepth = 4;
  RootDescription frames_[kDepth] = {};
  uint32_t depth_ = 0;
};

}  // namespace

bool GCRoots::init() noexcept {
  // Types registered before start-up reached this step keep their entries.
  if (table != nullptr) return true;
  count = 0;
  capacity = 0;
  table = allocateTable(INITIAL_CAPACITY);
  if (table == nullptr) {
    os::OSConsole::errorLine("Not enough memory for initialization");
    return false;
  }
  capacity = INITIAL_CAPACITY;
  return true;
}

void GCRoots::registerRuntimeTypes(ClassOrInterfTypeDesc* td) noexcept {
  registerType<false>(td);
}

void GCRoots::registerRuntimeTypes_gc_aware(ClassOrInterfTypeDesc* td) noexcept {
  registerType<true>(td);
}

void GCRoots::markRuntimeTypes() noexcept {
  // The descriptions live in a recorder on this stack frame, and each one is popped before the
  // function returns.
  if (GC::recording != 0) {
    DescriptionRecorder recorder;
    markRuntimeTypesRecording(recorder);
    return;
  }
  forEachStaticSlot([](ClassOrInterfTypeDesc*) noexcept {},
                    [](uint64_t*, uint64_t ref) noexcept { GCMarker::markRoot(ref); },
                    []() noexcept {});
}

void GCRoots::markRuntimeTypesRecording(Recorder& recorder) noexcept {
  recorder.pushGroup("g-roots");
  // Each push has its pop: the slot's directly after its root, the type's in the end callback, the
  // group's after the walk. A type whose slots are all null still gets its own push and pop.
  forEachStaticSlot([&](ClassOrInterfTypeDesc* td) noexcept { recorder.pushType(td); },
                    [&](uint64_t* slot, uint64_t ref) noexcept {
                      recorder.pushSlot(slot, ref);
                      recorder.recordRoot(ref);
                      recorder.pop();
                    },
                    [&]() noexcept { recorder.pop(); });
  recorder.pop();
}

void GCRoots::adjustRuntimeTypes() noexcept {
  using rtalloc::PageTable;
  forEachStaticSlot([](ClassOrInterfTypeDesc*) noexcept {},
                    [](uint64_t* slot, uint64_t ref) noexcept {
                      // The page entry is tested first, so object headers are read only for
                      // references into evacuated pages.
                      const uint16_t page = PageTable::entryLow(PageTable::pageIndexOf(ref));
                      if ((page & PageTable::TAG_EVACUATED) == 0) return;
                      const jobject::HeapObj* header = jobject::JavaObj::headerOfReference(ref);
                      // An unmoved object on an evacuated page still has its type descriptor in
                      // that word, and adding it would ruin the slot. With a distance of 0x400,
                      // slot 0x1001 becomes 0x1401 and interface value 0x10010020 becomes
                      // 0x14010020; the shift leaves the low 16 bits alone.
                      if ((header->tsWord & jobject::tags::MOVED) == 0) return;
                      // The forwarding distance stands where the type descriptor was.
                      const auto d = static_cast<uint64_t>(header->adjustDesc);
                      *slot += (*slot & 1) != 0 ? d : d << 16;
                    },
                    []() noexcept {});
}

int32_t GCRoots::runtimeTypeCount() noexcept {
  return __atomic_load_n(&count, __ATOMIC_ACQUIRE);
}

int32_t GCRoots::runtimeTypeCapacity() noexcept {
  return __atomic_load_n(&capacity, __ATOMIC_ACQUIRE);
}

ClassOrInterfTypeDesc* const* GCRoots::runtimeTypes() noexcept {
  return __atomic_load_n(&table, __ATOMIC_ACQUIRE);
}

// Pointers obtained from runtimeTypes() dangle after this. The null table is what makes the next
// registration run init again.
void GCRoots::releaseForTests() noexcept {
  if (table != nullptr) Allocator::checkedMallocTable()->release(table);
  table = nullptr;
  count = 0;
  capacity = 0;
}

// ---- The roots of one collection ----

namespace {

using rtalloc::PageTable;

// A stack or register word and, when it may be an interface value, the
// reference it decodes to.
__attribute__((no_sanitize("address"))) void considerRange(uint64_t low, uint64_t high) noexcept {
  // Both bounds are inclusive, so high must be the address of the last word, not the end of the
  // range. Address checking is off because the scan reads whole stacks, including areas the
  // sanitizer poisons.
  for (uint64_t a = low; a <= high; a += 8) {
    const uint64_t w = *reinterpret_cast<const uint64_t*>(a);
    if (const uint64_t c = jobject::bodyAddressOfEither(w); c != 0) AmbiguousRoots::consider(c);
    // The word 0x10010020 gives 0x1001 after the shift and 0x1000 without the tag bit, which is
    // aligned and considered. A small word such as 0x20 shifts to 0, wraps to all ones and fails
    // the alignment test. One word can pass both readings, and then both candidates are
    // considered.
    if ((w & 7) == 0 && w != 0) {
      const uint64_t v = (w >> 16) - 1;
      if ((v & 7) == 0 && v != 0) AmbiguousRoots::consider(v);
    }
  }
}

void checkAligned(uint64_t low, uint64_t high) noexcept {
  if (((low | high) & 7) != 0) QKRN_RUNTIME_ERROR("Range bounds are not aligned");
}

// The block of an ordinary heap object is flagged as pinned by a root.
void pinBlockOf(uint64_t object) noexcept {
  const uint64_t header = jobject::headerAddressOfEither(object);
  // The header may be read only once its page is known to be markable, so this test has to come
  // first.
  if ((PageTable::entryLow(PageTable::pageIndexOf(header)) & PageTable::TAG_MARKABLE) == 0) return;
  const uint32_t ts = *reinterpret_cast<const uint32_t*>(header);
  if ((ts & jobject::tags::LARGE) != 0) return;
  if (jobject::HeapObj::hasEmptyHeader(reinterpret_cast<jobject::HeapObj*>(header))) return;
  // Clearing the offset within the page gives the block, whose record stands at the page start.
  // Large objects have left above, so their pages are not treated as such blocks.
  auto* block = reinterpret_cast<jalloc::HeapBlock*>(header & ~uint64_t{PageTable::PAGE_SIZE - 1});
  block->flags |= AmbiguousRoots::BLOCK_PINNED_BY_ROOT;
}

uint64_t decodeEop(uint64_t v) noexcept {
  return (v & 1) != 0 ? v : v >> 16;
}

// A root: verified in a recording collection.
void root(uint64_t object) noexcept {
  if (GC::recording != 0) {
    GCMarker::recordRoot(object);
  } else {
    GCMarker::markRoot(object);
  }
}

}  // namespace

void GCRoots::markThreadStacks() noexcept {
  // A recording collection marks each thread's candidates under its own
  // descriptions, so it resolves them range by range.
  const bool recording = GC::recording != 0;
  const DescribedScope group(RootDescription::GROUP, reinterpret_cast<uint64_t>("l-roots"));
  thread::ThreadList::Iterator it;
  thread::ThreadList::startIteration(&it);
  while (thread::ExecEnv* ee = thread::ThreadList::next(&it)) {
    if (ee->stackStart == 0 || ee->testTag(EXECENV_TAG_NO_JAVA_STACK)) continue;
    // A thread that ended without telling the thread layer is reported; it
    // is skipped when the process goes on.
    if (thread::JavaThread::isMurdered(ee)) continue;
    const DescribedScope thread(RootDescription::THREAD, reinterpret_cast<uint64_t>(ee));
    checkAligned(ee->stackEnd, ee->stackStart);
    {
      const DescribedScope stack(RootDescription::GROUP, reinterpret_cast<uint64_t>("stack roots"));
      considerRange(ee->stackEnd, ee->stackStart);
      // Candidates have to be resolved while the "stack roots" description is in force; left
      // buffered, they would be recorded under a later one.
      if (recording) AmbiguousRoots::flush();
    }
    const uint64_t regs = reinterpret_cast<uint64_t>(ee->regDump);
    // The address of the last whole word: with regs at 0x1000 and a size of 0x84, this is 0x107c
    // rounded down to 0x1078.
    const uint64_t last = (regs + ee->regDumpSize - 8) & ~uint64_t{7};
    checkAligned(regs, last);
    const DescribedScope registers(RootDescription::GROUP,
                                   reinterpret_cast<uint64_t>("register roots"));
    // A dump shorter than 8 bytes holds no whole word, and last would then lie before regs.
    if (ee->regDumpSize >= 8) considerRange(regs, last);
    if (recording) AmbiguousRoots::flush();
  }
  // Outside a recording collection nothing was flushed in the loop, so the candidates of all
  // threads are resolved here.
  AmbiguousRoots::flush();
}

void GCRoots::markThreadRecord(thread::ExecEnv* ee) noexcept {
  const DescribedScope group(RootDescription::GROUP, reinterpret_cast<uint64_t>("EE"));
  if (ee->threadObj != 0) root(ee->threadObj);
  // This slot and lockObj may hold an interface value and are decoded first; threadObj is passed
  // on as it stands.
  if (ee->exceptionObj != 0) root(decodeEop(ee->exceptionObj));
  if (ee->lockObj != 0) root(decodeEop(ee->lockObj));
}

void GCRoots::markLocalReferences(thread::ExecEnv* ee) noexcept {
  const auto* entries = reinterpret_cast<const uint64_t*>(ee->localRefsPool.objects);
  if (entries == nullptr) return;
  const DescribedScope group(RootDescription::GROUP, reinterpret_cast<uint64_t>("JNI l-refs"));
  for (uint32_t i = 0; i < ee->localRefsPool.index; ++i) {
    const uint64_t e = entries[i];
    if (e == 0 || e == 1) continue;
    root(jobject::bodyAddressOfEither(e));
    pinBlockOf(e);
  }
}

void GCRoots::markClassObjects() noexcept {
  using typedesc::classobj::ClassObjectRegistry;
  const DescribedScope group(RootDescription::GROUP, reinterpret_cast<uint64_t>("class objects"));
  for (uint32_t i = 0; i < ClassObjectRegistry::count(); ++i) {
    auto* body = static_cast<uint8_t*>(ClassObjectRegistry::at(i));
    if (body == nullptr) continue;
    // The header occupies the 16 bytes before the body: flags word at offset 0, type descriptor at
    // offset 8. A body at 0x1010 has its header at 0x1000.
    const uint64_t header = reinterpret_cast<uint64_t>(body) - 16;
    // When recording, the whole object is handed over and its fields are not walked here. Leaf
    // objects are skipped in both modes.
    if (GC::recording != 0) {
      if ((*reinterpret_cast<const uint32_t*>(header) & jobject::tags::LEAF) == 0) {
        GCMarker::recordObjectRoot(header);
      }
      continue;
    }
    const uint32_t ts = *reinterpret_cast<const uint32_t*>(header);
    if ((ts & jobject::tags::LEAF) != 0) continue;
    if ((ts & jobject::tags::WEAK_REF) != 0) GCMarker::markReferent(header + 16);
    const auto* td = *reinterpret_cast<const typedesc::ClassTypeDesc* const*>(header + 8);
    if (td == nullptr || td->refFieldOffs == 0) continue;
    // The offset list ends with 1, and offsets count from the header, not the body: with the
    // header at 0x1000, offset 0x18 names the slot at 0x1018.
    for (const auto* off = reinterpret_cast<const int32_t*>(td->refFieldOffs); *off != 1; ++off) {
      const uint64_t v = *reinterpret_cast<const uint64_t*>(header + static_cast<uint32_t>(*off));
      if (v != 0) GCMarker::mark(decodeEop(v));
    }
  }
}

void GCRoots::markSystemRoots() noexcept {
  const DescribedScope group(RootDescription::GROUP, reinterpret_cast<uint64_t>("system roots"));
  thread::ThreadList::Iterator it;
  thread::ThreadList::startIteration(&it);
  // No thread is filtered out here: those the stack scan skips, for want of a started stack or
  // because of their tag, still have their record and local references marked.
  while (thread::ExecEnv* ee = thread::ThreadList::next(&it)) {
    const DescribedScope thread(RootDescription::THREAD, reinterpret_cast<uint64_t>(ee));
    markThreadRecord(ee);
    markLocalReferences(ee);
  }
  markClassObjects();
  const DescribedScope globals(RootDescription::GROUP, reinterpret_cast<uint64_t>("direct g-refs"));
  jobject::strings::DirectGlobalReferenceManager::markRoots();
}

}  // namespace qkrn::memory::gc
