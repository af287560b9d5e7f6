/*
 * Runs a stop-the-world mark and sweep collection over the block pages and the LARGE chunks. A
 * requester hands work to the main collector thread through GCThreadRecord's two events; its loop
 * calls runCycle, which sets the mode and enters collect. collect stops the threads, builds the
 * sorted range table, marks, sweeps, gives memory back and restarts the threads. The phases share
 * GC::ranges, the page table's low halves (tag plus live counter) and the used-byte count, so each
 * relies on what the earlier ones left there and their order matters.
 */
#include "runtime/memory/gc/GC.h"

#include <time.h>

#include <cstdio>
#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/AmbiguousRoots.h"
#include "runtime/memory/gc/BackgroundGC.h"
#include "runtime/memory/gc/CollectorThreads.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/gc/FreeMemoryBuffer.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/GCLog.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/gc/GCParallel.h"
#include "runtime/memory/gc/GCRoots.h"
#include "runtime/memory/gc/GCStatistics.h"
#include "runtime/memory/gc/GCThreadRecord.h"
#include "runtime/memory/gc/GCTimers.h"
#include "runtime/memory/gc/HeapChecker.h"
#include "runtime/memory/gc/HeapProfiler.h"
#include "runtime/memory/gc/HeapSerializer.h"
#include "runtime/memory/gc/HeapTracer.h"
#include "runtime/memory/gc/StopTheWorld.h"
#include "runtime/memory/gc/WeakRefs.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/memory/jalloc/BlockList.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSThread.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/ThreadList.h"
#include "runtime/util/rtalloc/OSMalloc.h"
#include "runtime/util/rtalloc/PageTable.h"

namespace qkrn::memory::gc {

constinit GCSettings GCSettings::current{};

namespace {

using jalloc::HeapBlock;
using jalloc::LargeChunk;
using jalloc::LargeEngine;
using jalloc::ThreadLocalMMData;
using jalloc::engines::normal::FreeChunk;
using jalloc::engines::normal::FreeObjIndex;
using jalloc::engines::normal::ThreadLocalFreeObjPool;
using jalloc::engines::small::SmallEngine;
using rtalloc::PageTable;
using thread::ExecEnv;
using thread::ThreadList;
namespace tags = jobject::tags;

constexpr uint64_t kPage = PageTable::PAGE_SIZE;
// The live counter's start value: 4 units in bits 5-15 of the low half.
constexpr uint16_t kCounterStart = 0x80;
constexpr uint16_t kLargeTag = 0x41;
constexpr uint16_t kSharedLargeTag = 0x61;

constinit os::CriticalSection initLock{};
constinit bool initialized = false;
constinit GCThreadRecord* mainRecord = nullptr;

// Monotonic time, so setting the system clock during a collection cannot distort the measured
// intervals.
uint64_t nowMicros() noexcept {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000 + static_cast<uint64_t>(t.tv_nsec) / 1000;
}

ThreadLocalMMData* mm(ExecEnv* ee) noexcept {
  return ThreadLocalMMData::of(ee);
}

template <typename Fn>
void forEachThread(Fn&& fn) noexcept {
  ThreadList::Iterator it;
  ThreadList::startIteration(&it);
  while (ExecEnv* ee = ThreadList::next(&it)) fn(ee);
}

// Every in-use page of the block area, in chunk order.
template <typename Fn>
void forEachBlockPage(Fn&& fn) noexcept {
  rtalloc::PageChunk* head = rtalloc::ChunkArea::firstChunk();
  if (head == nullptr) return;
  rtalloc::PageChunk* chunk = head;
  do {
    for (uint32_t i = 0; i < chunk->pageCount; ++i) {
      // Tested before the page is touched: the kind check below reads the block header from the
      // page itself, which needs committed memory.
      if (!chunk->isCommitted(i) || chunk->isFree(i)) continue;
      const uint64_t page = chunk->pageAddress(i);
      if (rtalloc::ChunkArea::isForeverPage(page)) continue;
      const uint32_t kind = reinterpret_cast<const HeapBlock*>(page)->kind;
      if (kind == HeapBlock::SMALL || kind == HeapBlock::KEY || kind == HeapBlock::NORMAL) fn(page);
    }
    chunk = chunk->next;
  } while (chunk != head && chunk != nullptr);
}

// Every allocated LARGE chunk, each area from its lowest chunk up.
template <typename Fn>
void forEachLargeObjectChunk(Fn&& fn) noexcept {
  LargeEngine::forEachArea(
      [](uint64_t start, uint64_t, void* ctx) noexcept {
        for (auto* c = reinterpret_cast<LargeChunk*>(start); c != nullptr; c = c->upperChunk()) {
          // A chunk without the magic value ends the walk of this area, since its link to the next
          // chunk could not be relied on.
          if (c->magic != LargeChunk::MAGIC) break;
          if (c->state == LargeChunk::YOUNG || c->state == LargeChunk::SURVIVOR) {
            (*static_cast<Fn*>(ctx))(c);
          }
        }
      },
      &fn);
}

void tagLargePage(uint64_t address) noexcept {
  const uint16_t low = PageTable::low(address);
  // A page can be reached twice, by two neighbouring objects for example; the first tag stays.
  if ((low & PageTable::TAG_MARKABLE) != 0) return;
  PageTable::setLow(address, low == 0 ? kLargeTag : kSharedLargeTag);
}

void untagLargePage(uint64_t address) noexcept {
  PageTable::setLow(address, 0);
}

void fail(const char* text) noexcept {
  QKRN_OUT_OF_MEMORY("%s", text);
}

void appendRange(uint64_t first, uint64_t last) noexcept {
  // Growing may move the table, so pointers into GC::ranges do not survive an append. The argument
  // is the index about to be written, which asks for room for rangeCount + 1 entries.
  if (GC::rangeCount + 1 > GC::rangeCapacity && !GC::ensureHeapRangeCapacity(GC::rangeCount)) {
    QKRN_RUNTIME_ERROR("GC heap-range table overflow");
  }
  GC::ranges[GC::rangeCount++] = HeapRange{first, last};
}

// Quicksort in place with Hoare partitioning, ordered by `last` because findHeapRange searches on
// that field.
void sortRanges(int64_t lo, int64_t hi) noexcept {
  HeapRange* r = GC::ranges;
  while (lo < hi) {
    // The middle is rounded down, so for lo < hi the pivot is never the element at hi. That keeps
    // j below hi after partitioning, and both parts come out smaller than the input; a pivot taken
    // at hi could loop forever.
    const uint64_t pivot = r[(lo + hi) / 2].last;
    int64_t i = lo - 1;
    int64_t j = hi + 1;
    for (;;) {
      do ++i;
      while (r[i].last < pivot);
      do --j;
      while (r[j].last > pivot);
      if (i >= j) break;
      const HeapRange t = r[i];
      r[i] = r[j];
      r[j] = t;
    }
    // Recurses into the smaller part and loops on the larger one, which bounds the stack depth by
    // the logarithm of the range count even for badly split input.
    if (j - lo < hi - j) {
      sortRanges(lo, j);
      lo = j + 1;
    } else {
      sortRanges(j + 1, hi);
      hi = j;
    }
  }
}

// ---- Phases ----

void prepareHeapRanges() noexcept {
  GC::rangeCount = 0;
  rtalloc::PageChunk* head = rtalloc::ChunkArea::firstChunk();
  if (head != nullptr) {
    rtalloc::PageChunk* chunk = head;
    do {
      if (chunk->pageCount != 0) {
        const uint64_t start = chunk->pageAddress(0);
        // One range covers the whole chunk, whether or not its pages are in use. `last` is
        // inclusive, and `first` is one past the page address, unlike the plain chunk start passed
        // for LARGE objects below: two pages at address s give s + 1 and s + 2 x kPage - 1.
        appendRange(start + 1, start + uint64_t{chunk->pageCount} * kPage - 1);
      }
      chunk = chunk->next;
    } while (chunk != head && chunk != nullptr);
  }
  // LARGE objects: their header's and object address's pages become
  // markable for this collection.
  forEachLargeObjectChunk([](LargeChunk* c) noexcept {
    const uint64_t header = c->objectHeader();
    // At least 16 bytes, so the range reaches up to the object address at header + 16 even for a
    // smaller recorded size.
    const uint64_t size = c->sizeOrPrev < 16 ? 16 : c->sizeOrPrev;
    appendRange(c->start(), header + size - 1);
    tagLargePage(header);
    // With the header in the last 16 bytes of a page, the object address falls on the next page,
    // which then needs its own tag.
    if ((header + 16) / kPage != header / kPage) tagLargePage(header + 16);
  });
  // Block and LARGE ranges were appended in walking order; findHeapRange's binary search gives
  // wrong answers until they are sorted.
  GC::sortHeapRanges();
}

// Undoes tagLargePage from the range table alone. The addresses are computed from the range start
// without reading the chunk, because the sweep may have freed it and the free-memory phase may
// have given its area back. For the same reason it has to run before clearHeapRanges.
void untagLargePages() noexcept {
  for (size_t i = 0; i < GC::rangeCount; ++i) {
    const HeapRange& r = GC::ranges[i];
    if (!r.isLarge()) continue;
    const uint64_t header = r.start() + LargeChunk::HEADERS;
    untagLargePage(header);
    untagLargePage(header + 16);
  }
}

// The unswept rest of every listed SMALL and KEY block: marks of the last
// cycle washed off, everything else dead, so marking starts clean.
void washDirtyBlocks() noexcept {
  rtalloc::BlockList listed{};
  SmallEngine::concatenateAll(&listed);
  for (uint64_t b = listed.first; b != 0; b = rtalloc::BlockList::nextBlock(b)) {
    HeapBlock::deadMarkUnswept(reinterpret_cast<HeapBlock*>(b));
  }
}

// Every formatted block is markable (its tag has bit 0 from the allocator
// on); each one's live counter starts at 4 units.
void gatherActiveBlocks() noexcept {
  forEachBlockPage([](uint64_t page) noexcept {
    const uint16_t low = PageTable::low(page);
    if ((low & PageTable::TAG_MARKABLE) == 0) return;
    // Replaces the live count the previous sweep left for the allocator while keeping the tag
    // bits. Without this, marking would add to old bytes and dead blocks would look occupied.
    PageTable::setLow(page, static_cast<uint16_t>((low & PageTable::TAG_MASK) | kCounterStart));
  });
}

void markAll() noexcept {
  GCTimers& t = GCTimers::timers;
  GCTimers::start(&t.markAll);
  // The incremental scan has nothing to do while the incremental work is off.
  GCTimers::start(&t.igcScan);
  GCTimers::switchTo(&t.igcScan, &t.markModules);
  GCRoots::markRuntimeTypes();
  GCTimers::switchTo(&t.markModules, &t.selectStackAnchors);
  GCRoots::markThreadStacks();
  GCTimers::switchTo(&t.selectStackAnchors, &t.markArtificialAnchors);
  GCRoots::markSystemRoots();
  GCTimers::switchTo(&t.markArtificialAnchors, &t.closure);
  // The strong closure has to be complete before any reference is judged: from here on, an
  // unmarked referent is one the roots do not reach.
  GCMarker::timedClosure(&GCMarker::mainRecord);
  // A serialized collection ends the process here, its graph written.
  if (GC::serializing != 0) HeapSerializer::finish();
  GCTimers::switchTo(&t.closure, &t.nonStrongRefs);
  // Soft referents may survive in a collection that is not FULL and while the setting allows it.
  // Keeping some marks new objects, whose own references need another closure.
  if (GC::cycleMode() != GC::FULL && !GCSettings::current.disableSoftRefs &&
      WeakRefs::keepSoftReferents()) {
    GCMarker::timedClosure(&GCMarker::sRecord);
  }
  // Judged here on marks from the roots and the kept soft referents, before the finalization and
  // phantom steps can add more.
  WeakRefs::clearSoftAndWeak();
  GCTimers::start(&t.fReachables);
  Finalization::discover();
  GCTimers::end(&t.fReachables);
  if (WeakRefs::keepPhantomReferents()) GCMarker::timedClosure(&GCMarker::pRecord);
  // Weak JNI references die with their objects, while the marks still tell
  // the live ones apart (the sweep clears them).
  memory::gref::WeakRefTable::clearUnmarked();
  GCTimers::end(&t.nonStrongRefs);
  GCTimers::end(&t.markAll);
}

// Whether `index` belongs to a thread that still runs.
bool isLiveIndex(uint64_t index) noexcept {
  if (index == reinterpret_cast<uint64_t>(FreeObjIndex::shared())) return true;
  bool live = false;
  forEachThread([&](ExecEnv* ee) noexcept {
    if (mm(ee)->pool.hasOwnIndex() && reinterpret_cast<uint64_t>(mm(ee)->pool.index) == index) {
      live = true;
    }
  });
  return live;
}

// The page-table entry is zeroed before the page goes back, so no tag or live counter outlasts the
// block.
void releasePage(uint64_t page) noexcept {
  *PageTable::entryOf(page) = 0;
  rtalloc::ChunkArea::releaseBlockPage(page);
  MemoryManager::subtractPage();
}

void sweepBlocks() noexcept {
  forEachBlockPage([](uint64_t page) noexcept {
    auto* b = reinterpret_cast<HeapBlock*>(page);
    // Old list links are dropped for each visited page; putOnList below builds the lists again
    // from the blocks that are still worth allocating from.
    PageTable::setLink(page, 0);
    const uint16_t low = PageTable::low(page);
    if ((low & PageTable::TAG_MARKABLE) == 0) return;  // not gathered
    // The counter keeps the live bytes (in units, 4 more) for the allocator;
    // the tag stays as the allocator formatted it.
    const uint64_t live = ((low & 0xffe0u) - kCounterStart) / 4;
    if (b->kind == HeapBlock::NORMAL) {
      jalloc::NormalSweepResult r{};
      HeapBlock::sweepNormal(&r, b);
      // NORMAL blocks are judged by the free bytes the sweep itself found, not by the live
      // counter. A total equal to the whole cell area means nothing survived; a pinned block stays
      // even then.
      if (r.total == HeapBlock::CELL_AREA_MAX && !b->isPinned()) {
        releasePage(page);
        return;
      }
      MemoryManager::addUsed(static_cast<int64_t>(HeapBlock::CELL_AREA_MAX - r.total));
      GCStatistics::countSurvivor(HeapBlock::NORMAL, HeapBlock::CELL_AREA_MAX - r.total);
      // Must come before the push below, which files the free chain under whatever index `owner`
      // names.
      if (!isLiveIndex(b->owner)) b->owner = reinterpret_cast<uint64_t>(FreeObjIndex::shared());
      if (r.chain != 0) {
        auto* first = FreeChunk::at(r.chain);
        ThreadLocalFreeObjPool::pushFree(reinterpret_cast<FreeObjIndex*>(b->owner), first,
                                         first->size());
      }
      return;
    }
    // stopTheWorld retired the heaplets, so no thread is allocating from this block any more.
    b->owner = 0;
    if (live == 0 && !b->isPinned()) {
      releasePage(page);
      return;
    }
    MemoryManager::addUsed(static_cast<int64_t>(live));
    GCStatistics::countSurvivor(b->kind, live);
    // Lists blocks less than 90% full, compared without division: in a cell area of 1000 bytes,
    // 899 live bytes qualify and 900 do not.
    if (live * 100 < static_cast<uint64_t>(static_cast<uint32_t>(b->cellAreaLength)) * 90) {
      // Nothing is swept here. With the cursor back at the start of the cell area the whole block
      // counts as unswept, and what allocation has not reached by the next collection is handled
      // by washDirtyBlocks.
      b->cursor = b->cellArea();
      SmallEngine::putOnList(b);
    } else if (b->kind == HeapBlock::KEY) {
      // washDirtyBlocks sees listed blocks only, so a dense block, which goes on no list, is
      // walked right away.
      HeapBlock::walkKeyObjects(b);
    } else {
      HeapBlock::walkSmallObjects(b);
    }
  });
}

void sweepLarge() noexcept {
  // Counts the threads first and fills the array in a second walk. This relies on the thread list
  // not changing in between, as the array has exactly n slots.
  uint32_t n = 0;
  forEachThread([&](ExecEnv*) noexcept { ++n; });
  ExecEnv** threads =
      n == 0 ? nullptr : static_cast<ExecEnv**>(os::OSMalloc::malloc(n * sizeof(ExecEnv*)));
  if (n != 0 && threads == nullptr) fail("Failed to sweep LARGE objects");
  uint32_t i = 0;
  forEachThread([&](ExecEnv* ee) noexcept { threads[i++] = ee; });
  LargeEngine::sweep(
      threads, n,
      [](uint64_t header, void*) noexcept {
        // The mark bit in the object's header word decides whether a LARGE object lives; LARGE
        // chunks have no part in the block pages' counters.
        return (*reinterpret_cast<const uint32_t*>(header) & tags::MARKED) != 0;
      },
      nullptr);
  if (threads != nullptr) os::OSMalloc::free(threads);
}

void printVerbose() noexcept {
  char text[128];
  GC::formatVerbose(text, sizeof text, GC::collectMicros, MemoryManager::used() / 1024,
                    MemoryManager::busy() / 1024);
  os::OSConsole::fprintf(1, "%s", text);
}

}  // namespace

// ---- Flag ----

void GC::allowCollections(bool allowed) noexcept {
  // `permission` remembers the wish even before boot; collectionsAllowed, the flag in effect,
  // follows it only once the runtime is booted.
  __atomic_store_n(&permission, allowed ? 1 : 0, __ATOMIC_RELEASE);
  if (isBooted()) __atomic_store_n(&collectionsAllowed, allowed ? 1 : 0, __ATOMIC_RELEASE);
}

// Unlike allowCollections(false), clears the effective flag whether or not the runtime is booted.
void GC::disableCollections() noexcept {
  __atomic_store_n(&permission, 0, __ATOMIC_RELEASE);
  __atomic_store_n(&collectionsAllowed, 0, __ATOMIC_RELEASE);
}

void GC::markBooted() noexcept {
  // Set before the permission is copied. In the other order, an allowCollections(true) falling
  // between the two would still find the runtime unbooted, and its wish would be lost.
  __atomic_store_n(&booted, 1, __ATOMIC_RELEASE);
  __atomic_store_n(&collectionsAllowed, __atomic_load_n(&permission, __ATOMIC_ACQUIRE),
                   __ATOMIC_RELEASE);
}

// ---- Start-up ----

void GC::init() noexcept {
  os::CriticalSectionGuard guard(initLock);
  // collect calls init on each cycle, so a repeated call has to return here without doing any step
  // twice.
  if (initialized) return;
  // The collector's threads need the thread layer's signals.
  os::OSThread::initThreading();
  GCMarker::init();
  policies::MemoryPolicy::startUp();
  WeakRefs::initSet(&WeakRefs::mainSet);
  Finalization::init();
  if (!BackgroundGC::init()) fail("Unable to create bg GC thread");
  // The table may exist already, since ensureHeapRangeCapacity also creates it on demand.
  if (ranges == nullptr) {
    ranges = static_cast<HeapRange*>(os::OSMalloc::malloc(INITIAL_HEAP_RANGES * sizeof(HeapRange)));
    if (ranges == nullptr) fail("Failed to initialize GC");
    rangeCapacity = INITIAL_HEAP_RANGES;
  }
  AmbiguousRoots::init();
  StopTheWorld::init();
  HeapChecker::init();
  HeapTracer::init();
  HeapSerializer::init();
  HeapProfiler::init();
  GCTimers::registerIfWanted();
  GCStatistics::initLogs();
  initialized = true;
}

bool GC::isInitialized() noexcept {
  return initialized;
}

GCThreadRecord* GC::createMainThread(GCThreadRecord* record) noexcept {
  if (os::Event::init(&record->work, false) == nullptr ||
      os::Event::init(&record->done, true) == nullptr) {
    os::OSConsole::fprintf(2, "Unable to create main GC thread -- cannot create event.\n");
    return nullptr;
  }
  if (!GCThreadRecord::create(record, &GCThreadRecord::mainLoop, GCThreadRecord::MAIN_STACK_SIZE)) {
    return nullptr;
  }
  // State and record are published before the thread is resumed. A store made after the resume
  // could overwrite a state the loop had already set.
  __atomic_store_n(&record->state, GCThreadRecord::IDLE, __ATOMIC_RELEASE);
  __atomic_store_n(&mainRecord, record, __ATOMIC_RELEASE);
  os::OSThread::resume(os::OSThread::getSuspendData(&record->thread));
  return record;
}

GCThreadRecord* GC::mainThread() noexcept {
  return __atomic_load_n(&mainRecord, __ATOMIC_ACQUIRE);
}

// Identifies the caller by OS thread id, trying the main collector thread before the auxiliary
// ones.
GCThreadRecord* GC::currentGCThread() noexcept {
  GCThreadRecord* main = mainThread();
  if (main == nullptr || main->state == GCThreadRecord::NOT_CREATED) return nullptr;
  const uint32_t me = os::OSThread::currentTid();
  if (main->osThreadId == me) return main;
  return reinterpret_cast<GCThreadRecord*>(GCParallel::findAuxiliaryThread(me));
}

// ---- Heap ranges ----

const HeapRange* GC::findHeapRange(uint64_t a) noexcept {
  size_t lo = 0;
  size_t hi = rangeCount;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (ranges[mid].last < a) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == rangeCount || ranges[lo].start() > a) return nullptr;
  return &ranges[lo];
}

bool GC::ensureHeapRangeCapacity(uint64_t n) noexcept {
  if (rangeCapacity >= n + 1) return true;
  size_t capacity = rangeCapacity == 0 ? INITIAL_HEAP_RANGES : rangeCapacity;
  while (capacity < n + 1) capacity *= 2;
  void* grown = ranges == nullptr ? os::OSMalloc::malloc(capacity * sizeof(HeapRange))
                                  : os::OSMalloc::realloc(ranges, capacity * sizeof(HeapRange));
  // `ranges` and `rangeCapacity` are written only after the allocation succeeded, so the caller
  // learns of a failure with both still unchanged.
  if (grown == nullptr) return false;
  ranges = static_cast<HeapRange*>(grown);
  rangeCapacity = capacity;
  return true;
}

// Appends at the end without keeping order; sortHeapRanges has to run before the next lookup.
void GC::addHeapRange(uint64_t first, uint64_t last) noexcept {
  appendRange(first, last);
}

void GC::forEachActiveBlock(void (*fn)(uint64_t page, void* ctx) noexcept, void* ctx) noexcept {
  forEachBlockPage([&](uint64_t page) noexcept {
    if ((PageTable::low(page) & PageTable::TAG_MARKABLE) != 0) fn(page, ctx);
  });
}

void GC::sortHeapRanges() noexcept {
  if (rangeCount > 1) sortRanges(0, static_cast<int64_t>(rangeCount) - 1);
}

// ---- The cycle ----

void GC::stopTheWorld() noexcept {
  StopTheWorld::stopAll();
  // Retiring reaches into the allocation state of other threads, so it waits until they are
  // stopped. Their pools, heaplets and pending finalizable objects are handed over here, before
  // the sweep rebuilds the free lists.
  ThreadLocalFreeObjPool::retireShared();
  SmallEngine::sharedHeaplets()->retireAll();
  forEachThread([](ExecEnv* ee) noexcept {
    auto* data = mm(ee);
    Finalization::adoptThreadList(reinterpret_cast<FinalizableList*>(&data->finalizableHead));
    data->heaplets.retireAll();
    ThreadLocalFreeObjPool::retirePool(&data->pool);
  });
}

void GC::restartTheWorld() noexcept {
  // The pools are made usable again before the threads run, as a restarted thread may allocate at
  // once.
  ThreadLocalFreeObjPool::restartShared();
  forEachThread([](ExecEnv* ee) noexcept { ThreadLocalFreeObjPool::restartPool(&mm(ee)->pool); });
  StopTheWorld::restartAll();
}

void GC::runCycle() noexcept {
  if (!isBooted()) {
    QKRN_RUNTIME_ERROR("Boot heap limit is too low or not enough memory to initialize VM.");
  }
  // A first choice only: collect may still raise the mode to FULL when the policy asks for it.
  const uint32_t m = GCInvocation::request.kind == 0 ? ORDINARY : FULL;
  __atomic_store_n(&mode, m, __ATOMIC_SEQ_CST);
  collect();
}

void GC::collect() noexcept {
  using policies::MemoryPolicy;
  init();
  GCTimers::registerIfWanted();
  GCTimers& t = GCTimers::timers;
  GCTimers::start(&t.root);
  GCTimers::start(&t.background);
  const uint64_t parkStart = nowMicros();
  BackgroundGC::parkForCollection();
  // The time spent parking the background thread ends here. It is passed to the policy in
  // milliseconds and is not part of collectMicros.
  const uint64_t start = nowMicros();
  GCTimers::switchTo(&t.background, &t.collect);
  GCTimers::start(&t.gcStart);
  serializing = HeapSerializer::decide() ? 1 : 0;
  profiling = HeapProfiler::decide() ? 1 : 0;
  // The conditional operator binds last, so any one of the three conditions gives 1.
  recording = GCSettings::current.trace || serializing != 0 || profiling != 0 ? 1 : 0;
  if (recording != 0) HeapTracer::init();
  AmbiguousRoots::prepare(recording != 0);
  stopTheWorld();
  GCTimers::start(&t.prepareHeapRanges);
  prepareHeapRanges();
  GCTimers::end(&t.prepareHeapRanges);
  ++collections;
  GCLog::onCollectionStart();
  // The policy's bookkeeping: it may turn the collection into a full one,
  // or mark the request as thrashing.
  GCRequest& request = GCInvocation::request;
  const bool fullRequest = request.kind != 0;
  MemoryPolicy::onCollectionStart(request.reason, static_cast<int64_t>((start - parkStart) / 1000),
                                  fullRequest);
  MemoryPolicy::onCollectionPoolsStart(request.reason);
  // Taken with the threads stopped and before the sweep, so that onGCFree can tell older free
  // memory from what this collection frees.
  FreeMemoryBuffer::onGCStart();
  // The mode must be settled before markAll, which reads it to decide about soft referents.
  if (MemoryPolicy::shouldPromoteToFull()) __atomic_store_n(&mode, FULL, __ATOMIC_SEQ_CST);
  if (MemoryPolicy::detectThrashing(fullRequest)) request.outcome = 1;
  // Computed from the used bytes as the threads left them; the count is reset before the sweep.
  occupancy = computeOccupancy(MemoryManager::used() + MemoryManager::poolBytes,
                               MemoryPolicy::freeAfterGC, MemoryManager::busy());
  WeakRefs::beginCollection();
  GCMarker::checkEmptyAtStart();
  GCTimers::start(&t.washDirtyBlocks);
  washDirtyBlocks();
  // Nothing to start while the incremental work is off.
  GCTimers::switchTo(&t.washDirtyBlocks, &t.igcOnStart);
  GCTimers::switchTo(&t.igcOnStart, &t.gatherActiveBlocks);
  gatherActiveBlocks();
  GCTimers::switchTo(&t.gatherActiveBlocks, &t.initLogs);
  GCStatistics::printOnGCStart();
  GCTimers::end(&t.initLogs);
  GCTimers::end(&t.gcStart);
  if (GCSettings::current.heapCheck) HeapChecker::checkBeforeMarking();
  const uint64_t markStart = nowMicros();
  markAll();
  // No defragmentation: the decision is always no.
  GCTimers::start(&t.compact);
  GCTimers::start(&t.compactDecision);
  GCTimers::end(&t.compactDecision);
  GCTimers::end(&t.compact);
  GCTimers::start(&t.sweep);
  GCTimers::start(&t.sweepingHeapBlocks);
  // Sweep: the used bytes are counted again from the survivors.
  MemoryManager::resetUsed();
  sweepBlocks();
  GCTimers::switchTo(&t.sweepingHeapBlocks, &t.sweepingLarges);
  sweepLarge();
  GCTimers::end(&t.sweepingLarges);
  GCTimers::end(&t.sweep);
  const uint64_t sweepEnd = nowMicros();
  GCTimers::start(&t.freeMemory);
  // The check reads the LARGE chunks of the heap ranges taken at the start,
  // so it runs before the buffer may give their areas back.
  if (GCSettings::current.heapCheck) HeapChecker::checkAfterSweep();
  // Runs after the sweep, when the newly freed memory shows up in the buffer sizes.
  FreeMemoryBuffer::onGCFree(request.reason);
  GCTimers::switchTo(&t.freeMemory, &t.gcFinish);
  untagLargePages();
  rtalloc::ChunkArea::resetCursors();
  clearHeapRanges();
  // The policy learns the cost of marking and sweeping whether or not the
  // timers run: its ratio check depends on it.
  MemoryPolicy::onCollectionEnd(static_cast<int64_t>(sweepEnd - markStart));
  GCMarker::checkEmptyAtFinish();
  // The mode returns to IDLE while the threads are still stopped, so none of them resumes to find
  // a collection in progress.
  __atomic_store_n(&mode, IDLE, __ATOMIC_SEQ_CST);
  MemoryPolicy::markCollectionEnd();
  MemoryPolicy::afterCollection(false);
  MemoryPolicy::resetNativeGrowth();
  GCTimers::end(&t.gcFinish);
  GCTimers::end(&t.collect);
  GCTimers::end(&t.root);
  GCStatistics::printOnGCFinish();
  HeapSerializer::recordUsage();
  HeapProfiler::finishCollection();
  collectMicros = nowMicros() - start;
  restartTheWorld();
  // Printed after the restart, so the output does not lengthen the pause; collectMicros was fixed
  // just before it.
  if (GCSettings::current.verbose) printVerbose();
  BackgroundGC::release();
  // Signalled last, once the other threads run again.
  Finalization::signalFinalizer();
}

// Percentage of busy memory taken by used bytes plus freeAfterGC: 300 MB and 100 MB against 500 MB
// busy give 80. Less than 1 KB busy counts as 0 and returns early, avoiding a division by zero.
int32_t GC::computeOccupancy(uint64_t usedBytes, uint64_t freeAfterGC,
                             uint64_t busyBytes) noexcept {
  const uint64_t busyKB = busyBytes / 1024;
  if (busyKB == 0) return 0;
  return static_cast<int32_t>((usedBytes / 1024 + freeAfterGC / 1024) * 100 / busyKB);
}

// Block pages are read from their live counters, LARGE objects through the range table. Once
// clearHeapRanges has run, the LARGE part therefore adds nothing.
void GC::measureLiveHeap(uint64_t* live, uint64_t* total) noexcept {
  LiveHeap sum{0, 0};
  forEachActiveBlock(
      [](uint64_t page, void* ctx) noexcept {
        auto* s = static_cast<LiveHeap*>(ctx);
        const uint32_t units = PageTable::low(page) & 0xffe0u;
        // A low half of 0x161 gives 0x160 = 352; less the start value 128 leaves 224, and a
        // quarter of that is 56 live bytes. A page at or below the start value adds to the total
        // only.
        if (units > kCounterStart) s->liveBytes += (units - kCounterStart) >> 2;
        s->totalBytes += kPage;
      },
      &sum);
  for (size_t i = 0; i < rangeCount; ++i) {
    if (!ranges[i].isLarge()) continue;
    LiveHeap large{0, 0};
    const uint64_t first = ranges[i].first;
    GCMarker::measureLiveHeap(&large, 0, &first, 1);
    sum.liveBytes += large.liveBytes;
    sum.totalBytes += large.totalBytes;
  }
  *live = sum.liveBytes;
  *total = sum.totalBytes;
}

void GC::printTimings() noexcept {
  GCTimers::printTimings();
}

void GC::formatVerbose(char* out, size_t size, uint64_t micros, uint64_t used,
                       uint64_t busy) noexcept {
  // The fraction is padded to three digits: 12005 microseconds print as 12.005 ms.
  std::snprintf(out, size, "\n[GC: %d.%03d ms]\nused %d/busy %d\n", static_cast<int>(micros / 1000),
                static_cast<int>(micros % 1000), static_cast<int>(used), static_cast<int>(busy));
}

// ---- GC thread records ----

bool GCThreadRecord::create(GCThreadRecord* record, void (*body)(void* record) noexcept,
                            uint32_t stackSize) noexcept {
  if (os::OSThread::init(&record->thread) == nullptr) {
    os::OSConsole::fprintf(2, "Unable to create GC thread.\n");
    return false;
  }
  // Stored before the thread is created, because the new thread calls its body through this field.
  record->entry = body;
  uint32_t tid = 0;
  const int error = os::OSThread::create(
      &record->thread,
      [](void* r) noexcept {
        auto* self = static_cast<GCThreadRecord*>(r);
        self->entry(self);
      },
      record, stackSize, &tid);
  if (error != 0) {
    os::OSConsole::fprintf(2, "Unable to create GC thread (error %d) -- check stack limit.\n",
                           error);
    return false;
  }
  // currentGCThread compares this id with the caller's to recognise a collector thread.
  record->osThreadId = tid;
  return true;
}

void GCThreadRecord::runOnMainThread(GCThreadRecord* record) noexcept {
  // `done` is reset before `work` is set. Left signalled from an earlier cycle, it would end the
  // wait below at once; reset after the request, it could wipe out the completion of a quick cycle
  // and leave the caller waiting.
  os::Event::reset_gc_aware(&record->done);
  __atomic_store_n(&record->state, REQUESTED, __ATOMIC_RELEASE);
  os::Event::set_gc_aware(&record->work);
  os::Event::wait_gc_aware(&record->done);
}

void GCThreadRecord::mainLoop(void* r) noexcept {
  auto* self = static_cast<GCThreadRecord*>(r);
  CollectorThreads::markCurrentAsCollector(true);
  for (;;) {
    os::Event::wait(&self->work);
    __atomic_store_n(&self->state, COLLECTING, __ATOMIC_RELEASE);
    GC::runCycle();
    // Back to IDLE before `done` wakes the requester. The other way round, this store could
    // overwrite the REQUESTED state of a request made right after the wake-up.
    __atomic_store_n(&self->state, IDLE, __ATOMIC_RELEASE);
    os::Event::set(&self->done);
  }
}

void GCThreadRecord::terminate(GCThreadRecord* record) noexcept {
  if (record == nullptr) return;
  const uint32_t state = __atomic_load_n(&record->state, __ATOMIC_ACQUIRE);
  // Makes a second call, or one for a thread that was never created, do nothing.
  if (state == NOT_CREATED || state == TERMINATED) return;
  os::OSThread::cancel(&record->thread);
  __atomic_store_n(&record->state, TERMINATED, __ATOMIC_RELEASE);
}

}  // namespace qkrn::memory::gc
