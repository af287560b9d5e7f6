// The conservative candidates and the precise roots of a collection, over
// objects in the allocator's layout whose pages are made markable and whose
// chunks enter the heap-range table as the driver enters them; and the
// driver's own guards in child processes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <string>

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/AmbiguousRoots.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/GCRoots.h"
#include "runtime/memory/gc/GCThreadRecord.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/thread/ThreadSettings.h"
#include "tests/runtime/memory/gc/MarkerFixture.h"
#include "tests/runtime/memory/gc/Mutators.h"
#include "tests/testing/ChildProcess.h"
#include "tests/testing/FreshProcess.h"

namespace gctest {
namespace {

using qkrn::memory::gc::AmbiguousRoots;
using qkrn::memory::gc::GC;
using qkrn::memory::gc::GCInvocation;
using qkrn::memory::gc::GCRoots;
using qkrn::memory::gc::GCSettings;
using qkrn::memory::jalloc::HeapBlock;
using qkrn::memory::jalloc::LargeChunk;

// Rounds a header address down to its 16 KB block by clearing the low 14 bits: 0x17a40 becomes
// 0x14000. The result is a HeapBlock only for an object in a SMALL or NORMAL block, so the tests
// never read flags through it for a LARGE one.
HeapBlock* blockOf(uint64_t header) {
  return reinterpret_cast<HeapBlock*>(header & ~uint64_t{16383});
}

// Fixture for the root tests. A test allocates objects, enters their chunks with addChunkOf or
// addLarge, sorts the table, and only then considers words; a word outside the entered ranges is
// dropped.
class RootsTest : public MarkerTest {
 protected:
  void SetUp() override {
    MarkerTest::SetUp();
    startThreadLayer();
    listMarkerRecord(env_->ee());
    GC::init();
    // The range table is static, so entries of an earlier test would still match here. It is
    // emptied on both sides of a test.
    GC::clearHeapRanges();
  }
  void TearDown() override {
    GC::clearHeapRanges();
    // Tests switch the conservatism settings in place; the defaults must be back before the next
    // test.
    GCSettings::current = GCSettings{};
    MarkerTest::TearDown();
  }
  // The block chunk of `header` in the range table.
  void addChunkOf(uint64_t header) {
    // The ASSERT below leaves only this helper, not the calling test.
    auto* chunk = qkrn::memory::rtalloc::ChunkArea::chunkOf(header);
    ASSERT_NE(chunk, nullptr);
    const uint64_t start = chunk->pageAddress(0);
    // The low bit of the start tells a block chunk from a LARGE one, and the end is inclusive: a
    // one-page chunk at 0x10000 is entered as 0x10001 to 0x13fff.
    GC::addHeapRange(start + 1, start + uint64_t{chunk->pageCount} * 16384 - 1);
  }
  void addLarge(uint64_t header) {
    const LargeChunk* c = LargeChunk::ofObjectHeader(header);
    // The start goes in even, which makes the entry a LARGE one. The size counts from the header,
    // so the last address is the object's final byte, not the end of the chunk's pages.
    GC::addHeapRange(c->start(), header + c->sizeOrPrev - 1);
  }
  // Considers each word, flushes, drains; answers whether `header` was
  // marked.
  bool keeps(uint64_t header, std::initializer_list<uint64_t> words) {
    // Considering only buffers a word; flush turns the buffer into roots and closure drains the
    // marker, so the mark can be read only after both. An object already marked beforehand would
    // also answer true.
    AmbiguousRoots::prepare(false);
    for (uint64_t w : words) AmbiguousRoots::consider(w);
    AmbiguousRoots::flush();
    GCMarker::closure();
    return marked(header);
  }
};

TEST_F(RootsTest, CandidateWordsKeepTheObjectsTheyPointInto) {
  MarkablePages pages;
  const uint64_t small = newObject(refClass(2, 24), &pages);
  const uint64_t normal = newIntArray(100, &pages);  // 16 + 32 + 400 bytes: a NORMAL block
  // 160,000 bytes of elements cannot fit a 16 KB block, which forces a LARGE chunk.
  const uint64_t large = newIntArray(40000, &pages);
  // The expectations below differ by block kind, so the kinds are settled before the cases run.
  ASSERT_EQ(blockOf(small)->kind, HeapBlock::SMALL);
  ASSERT_EQ(blockOf(normal)->kind, HeapBlock::NORMAL);
  ASSERT_NE(tsWord(large) & tags::LARGE, 0u);
  addChunkOf(small);
  addChunkOf(normal);
  addLarge(large);
  GC::sortHeapRanges();

  struct Case {
    const char* name;
    uint64_t header;
    uint64_t word;
    // The two switches act apart: this one rejects interior words of SMALL and NORMAL objects, the
    // next one those of LARGE objects. Header and object addresses stay accepted under either. For
    // LARGE, the first element's address at header + 48 is accepted too, while element 30000 at
    // header + 120048 is not.
    bool reduced;
    bool reducedLarge;
    bool kept;
  } cases[] = {
      {"object address", small, small + 16, false, false, true},
      {"header address", small, small, false, false, true},
      {"interior word", small, small + 40, false, false, true},
      {"interior word, reduced", small, small + 40, true, false, false},
      {"header address, reduced", small, small, true, false, true},
      {"object address, reduced", small, small + 16, true, false, true},
      {"NORMAL interior", normal, normal + 200, false, false, true},
      {"NORMAL interior, reduced", normal, normal + 200, true, false, false},
      {"past the NORMAL object", normal, normal + 16 + 32 + 400 + 64, false, false, false},
      {"LARGE element", large, large + 48 + 4 * 30000, false, false, true},
      {"LARGE element, reduced for LARGE", large, large + 48 + 4 * 30000, false, true, false},
      {"LARGE element start, reduced for LARGE", large, large + 48, false, true, true},
      {"LARGE object address", large, large + 16, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GCSettings::current.reduceConservatism = c.reduced;
    GCSettings::current.reduceLargeConservatism = c.reducedLarge;
    // The cases share these blocks, so a pin left by the previous case would hide a missing one or
    // look like a wrong one.
    blockOf(small)->flags &= ~AmbiguousRoots::BLOCK_PINNED_BY_ROOT;
    blockOf(normal)->flags &= ~AmbiguousRoots::BLOCK_PINNED_BY_ROOT;
    EXPECT_EQ(keeps(c.header, {c.word}), c.kept);
    // A LARGE header rounded down to 16 KB is no HeapBlock with flags to check.
    if (c.header != large) {
      // Pinning must agree with keeping: a rejected word must leave the block unpinned as well.
      EXPECT_EQ((blockOf(c.header)->flags & AmbiguousRoots::BLOCK_PINNED_BY_ROOT) != 0, c.kept);
    }
    // The same three objects serve all cases, and a case that expects no mark can follow one that
    // marked the same object, so the pages are set up afresh each time.
    pages.restore();
    pages.add(small);
    pages.add(normal);
    pages.add(large);
  }
}

TEST_F(RootsTest, DeadFreeAndForeignWordsKeepNothing) {
  MarkablePages pages;
  const uint64_t a = newObject(refClass(1, 8), &pages);
  const uint64_t b = newObject(refClass(1, 8), &pages);
  addChunkOf(a);
  GC::sortHeapRanges();
  // Each tag is set alone and taken off again, so each refusal is due to that one tag.
  tsWord(b) |= tags::DEAD;
  EXPECT_FALSE(keeps(b, {b + 16}));
  tsWord(b) &= ~tags::DEAD;
  tsWord(b) |= tags::FREE;
  EXPECT_FALSE(keeps(b, {b + 16}));
  tsWord(b) &= ~tags::FREE;
  // Outside every range, or in a page that is not markable.
  uint64_t local = 0;
  AmbiguousRoots::prepare(false);
  // A stack address lies in no entered range and is refused on entry, so the count is 0 without a
  // flush.
  AmbiguousRoots::consider(reinterpret_cast<uint64_t>(&local));
  EXPECT_EQ(AmbiguousRoots::count(), 0u);
  // The object is live, untagged and inside an entered range; only the state of its page can
  // refuse it now.
  pages.makeUnmarkable(a);
  EXPECT_FALSE(keeps(a, {a + 16}));
}

TEST_F(RootsTest, OneObjectOnThousandsOfSlotsIsBufferedOnce) {
  MarkablePages pages;
  const uint64_t a = newObject(refClass(0, 16), &pages);
  addChunkOf(a);
  GC::sortHeapRanges();
  AmbiguousRoots::prepare(false);
  // Repeats are dropped as they arrive, not at the flush: the count is already 1 after 3000 calls.
  for (int i = 0; i < 3000; ++i) AmbiguousRoots::consider(a + 16);
  EXPECT_EQ(AmbiguousRoots::count(), 1u);
  uint64_t roots = 0;
  static uint64_t* counter = &roots;
  GCMarker::setRootHook([](uint64_t) noexcept { ++*counter; });
  AmbiguousRoots::flush();
  // The hook goes before the closure, so it counts only what the flush reported as roots.
  GCMarker::setRootHook(nullptr);
  GCMarker::closure();
  EXPECT_EQ(roots, 1u);
  EXPECT_TRUE(marked(a));
  EXPECT_EQ(AmbiguousRoots::count(), 0u);
  EXPECT_EQ(AmbiguousRoots::state(), AmbiguousRoots::EMPTY);
}

// More candidates than the buffer holds, in descending order: the full
// buffer is sorted and resolved, and every object is kept.
TEST_F(RootsTest, AFullBufferIsSortedAndResolved) {
  MarkablePages pages;
  std::vector<uint64_t> objects;
  for (int i = 0; i < 2500; ++i) objects.push_back(newObject(refClass(0, 8), &pages));
  // The objects may spread over several chunks. A chunk is entered only if no range covers the
  // object yet, which keeps duplicates out; the scan is linear because the table is not sorted at
  // this point.
  for (uint64_t o : objects) {
    bool known = false;
    for (size_t r = 0; r < GC::heapRangeCount(); ++r)
      known = known || (GC::heapRanges()[r].start() <= o && o <= GC::heapRanges()[r].last);
    if (!known) addChunkOf(o);
  }
  GC::sortHeapRanges();
  AmbiguousRoots::prepare(false);
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) AmbiguousRoots::consider(*it + 16);
  AmbiguousRoots::flush();
  GCMarker::closure();
  for (uint64_t o : objects) ASSERT_TRUE(marked(o)) << std::hex << o;
}

TEST_F(RootsTest, TheHeapRangeTableFindsAndGrows) {
  // The addresses are invented and never dereferenced. They are added out of order, so the lookups
  // depend on the sort.
  GC::addHeapRange(0x10001, 0x13fff);
  GC::addHeapRange(0x40000, 0x40fff);  // a LARGE chunk's entry
  GC::addHeapRange(0x20001, 0x2ffff);
  GC::sortHeapRanges();
  // The cases sit on the edges: 0x10000 is found although 0x10001 was stored, 0x13fff is the last
  // address inside, 0x14000 is already outside, and 0x3ffff falls in the gap before the LARGE
  // entry.
  struct Case {
    uint64_t address;
    uint64_t start;  // 0: none
  } cases[] = {{0xffff, 0},        {0x10000, 0x10000}, {0x13fff, 0x10000}, {0x14000, 0},
               {0x20000, 0x20000}, {0x2ffff, 0x20000}, {0x3ffff, 0},       {0x40000, 0x40000},
               {0x40fff, 0x40000}, {0x41000, 0}};
  for (const Case& c : cases) {
    const auto* r = GC::findHeapRange(c.address);
    EXPECT_EQ(r == nullptr ? 0 : r->start(), c.start) << std::hex << c.address;
  }
  EXPECT_TRUE(GC::findHeapRange(0x40000)->isLarge());
  EXPECT_FALSE(GC::findHeapRange(0x10000)->isLarge());
  const size_t capacity = GC::heapRangeCapacity();
  // Room for capacity - 1 entries is there already; asking for the full capacity doubles the
  // table, so one slot always stays beyond the number asked for.
  EXPECT_TRUE(GC::ensureHeapRangeCapacity(capacity - 1));
  EXPECT_EQ(GC::heapRangeCapacity(), capacity);
  EXPECT_TRUE(GC::ensureHeapRangeCapacity(capacity));
  EXPECT_EQ(GC::heapRangeCapacity(), capacity * 2);
  // Entries must survive the move to the larger table.
  EXPECT_EQ(GC::findHeapRange(0x20001)->start(), 0x20000u);
}

// Each JNI local-reference entry but 0 and 1 is a root; a heap object's
// block is pinned, a LARGE one's never.
TEST_F(RootsTest, LocalReferencesAreRootsAndPinTheirBlocks) {
  startThreadLayer();
  MarkablePages pages;
  const uint64_t a = newObject(refClass(0, 8), &pages);
  const uint64_t large = newIntArray(40000, &pages);
  // The thread only yields; it is there to lend an attached record whose local-reference pool can
  // be swapped.
  Mutator m([](Mutator& self) {
    while (!self.stop.load()) std::this_thread::yield();
  });
  uint64_t entries[] = {0, 1, refOf(a), refOf(large)};
  ExecEnv* ee = m.ee();
  // The pool is pointed at an array on this stack, so the real one has to be back before the
  // mutator ends and its record is used again.
  const auto saved = ee->localRefsPool;
  ee->localRefsPool.objects = reinterpret_cast<uint64_t>(entries);
  // The index is the number of entries in use: four, of which the two real references are expected
  // as roots.
  ee->localRefsPool.index = 4;
  blockOf(a)->flags &= ~AmbiguousRoots::BLOCK_PINNED_BY_ROOT;
  std::vector<uint64_t> roots;
  static std::vector<uint64_t>* seen = &roots;
  GCMarker::setRootHook([](uint64_t o) noexcept { seen->push_back(o); });
  GCRoots::markLocalReferences(ee);
  GCMarker::setRootHook(nullptr);
  GCMarker::closure();
  ee->localRefsPool = saved;
  EXPECT_EQ(roots.size(), 2u);
  EXPECT_TRUE(marked(a));
  EXPECT_TRUE(marked(large));
  EXPECT_NE(blockOf(a)->flags & AmbiguousRoots::BLOCK_PINNED_BY_ROOT, 0u);
}

// The driver's guards, each in a child process.
// A thread record whose native thread ended without telling the thread
// layer: attached, listed and GC-safe, then gone.
ExecEnv* abandonedThread() {
  // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up to 8.
  auto* memory = static_cast<ExecEnv*>(std::aligned_alloc(8, (ExecEnv::kAllocatedSize + 7) & ~7u));
  ExecEnv* ee = ExecEnv::init(memory, 0);
  std::thread t([ee] {
    ExecEnv::setCurrent(ee);
    qkrn::os::OSThread::attachCurrent(ee->osThread, false, 0);
    ee->osThreadID = qkrn::os::OSThread::currentTid();
    {
      // Listing the record and giving it a stack start happen under one hold of the list lock, so
      // a holder of that lock never sees it listed with the stack start still unset.
      qkrn::os::CriticalSectionGuard guard(qkrn::thread::ThreadList::lock());
      qkrn::thread::ThreadList::add(ee);
      ee->stackStart = reinterpret_cast<uint64_t>(__builtin_frame_address(0)) & ~uint64_t{7};
    }
    ee->enterGCSafeRegion();
  });
  t.join();
  // The thread library's join returns when the kernel clears the thread id,
  // a moment before the task itself is released; until then the thread is
  // still there to signal. Wait until its /proc entry is gone.
  const std::string task = "/proc/self/task/" + std::to_string(ee->osThreadID);
  // Bounded to 5000 waits of 1 ms, about five seconds, so a lingering entry cannot hang the test.
  for (int i = 0; i < 5000 && std::filesystem::exists(task); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return ee;
}

// Meant for child processes: the collector it starts ends with the child and does not reach the
// other tests.
void startWholeCollector() {
  startThreadLayer();
  listMarkerRecord(MarkerEnv::get().ee());
  qvm::testing::startCollector();
}

// Starts at the closing bracket because the text before it identifies the thread and differs from
// run to run.
constexpr const char* kAbandoned =
    "] is terminated without notifying the JVM. Probably, \"DetachCurrentThread\" function was "
    "not called";

// With "vex.skip.dead.threads" a thread that ended without detaching is
// reported once as a warning and skipped by this and later collections.
TEST(CollectorGuards, AnAbandonedThreadIsReportedOnceAndSkippedWhenAllowed) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  auto result = qvm::testing::runInChild([] {
    startWholeCollector();
    qkrn::thread::ThreadSettings::skipDeadThreads = true;
    ExecEnv* ee = abandonedThread();
    GCInvocation::explicitCall(1);
    // The second collection meets the same dead record and must stay silent, so the message is
    // counted once below.
    GCInvocation::explicitCall(1);
    std::printf("murdered %u\n", ee->murdered);
  });
  EXPECT_EQ(result.exitCode(), 0) << result.err;
  const std::string line = "Thread ";
  EXPECT_EQ(result.out.find(line), 0u) << result.out;
  size_t n = 0;
  for (size_t at = result.out.find(kAbandoned); at != std::string::npos;
       at = result.out.find(kAbandoned, at + 1))
    ++n;
  EXPECT_EQ(n, 1u) << result.out;
  EXPECT_NE(result.out.find("murdered 1\n"), std::string::npos) << result.out;
}

TEST(CollectorGuards, FatalCasesEndTheProcessWithTheirTexts) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  struct Case {
    const char* name;
    // A plain function pointer, so the bodies capture nothing and share state with their threads
    // through statics.
    void (*body)();
    const char* text;
  } cases[] = {
      {"a collection before boot",
       [] {
         startThreadLayer();
         MarkerEnv::get();
         GC::init();
         GC::booted = 0;
         GC::runCycle();
       },
       "Boot heap limit is too low or not enough memory to initialize VM."},
      {"a request from an unsafe thread",
       [] {
         startThreadLayer();
         MarkerEnv::get();
         GC::allowCollections(true);
         GC::markBooted();
         GCInvocation::start();
         // The mutator asks for a collection without entering a GC-safe region first.
         Mutator m([](Mutator&) { GCInvocation::explicitCall(1); });
         m.join();
       },
       "GC invocation from unsafe state."},
      {"a thread that ended without detaching",
       [] {
         startWholeCollector();
         abandonedThread();
         GCInvocation::explicitCall(1);
       },
       kAbandoned},
      {"a thread's stack bounds out of alignment",
       [] {
         startWholeCollector();
         static std::atomic<bool> ready{false};
         Mutator m([](Mutator& self) {
           // Being safe, the thread is not counted by the stop and its recorded stack end is left
           // alone, so the misaligned value set next is the one the collection reads.
           self.ee()->enterGCSafeRegion();
           self.ee()->stackEnd |= 4;
           ready = true;
           while (!self.stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
           self.ee()->stackEnd &= ~uint64_t{7};
           self.ee()->leaveGCSafeRegion();
         });
         while (!ready) std::this_thread::yield();
         // Runs only after ready is set, when the bad bound is certainly in place.
         GCInvocation::explicitCall(1);
       },
       "Range bounds are not aligned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = qvm::testing::runInChild(c.body);
    EXPECT_NE(result.exitCode(), 0);
    EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
  }
}

// Collections become possible only once the collector is booted; before
// that a recorded permission changes nothing, and an allocation failure
// does not wait for an Invoker that is not there.
TEST(CollectorGuards, ThePermissionTakesEffectWhenBooted) {
  // The five printed values follow the steps: permission before boot gives 0, the failed
  // allocation's call returns 0, booting gives 1, withdrawing the permission gives 0, and the last
  // call again returns 0.
  auto result = qvm::testing::runInChild([] {
    GC::booted = 0;
    GC::disableCollections();
    GC::allowCollections(true);
    std::printf("%d", GC::collectionsEnabled());
    std::printf(" %d", GCInvocation::implicitCall(false, 64, 64, 5));
    GC::markBooted();
    std::printf(" %d", GC::collectionsEnabled());
    GC::allowCollections(false);
    std::printf(" %d", GC::collectionsEnabled());
    std::printf(" %d", GCInvocation::implicitCall(false, 64, 64, 5));
  });
  EXPECT_EQ(result.exitCode(), 0) << result.err;
  EXPECT_EQ(result.out, "0 0 1 0 0");
}

}  // namespace
}  // namespace gctest

namespace gctest {
namespace {

// While collections cannot run, the boot state bounds growth as GREEN does:
// only a failure collection could leave it.
TEST(CollectorGuards, TheBootLimitAppliesOnlyWhileCollectionsRun) {
  using qkrn::memory::MemoryManager;
  using qkrn::memory::gc::policies::MemoryPolicy;
  using qkrn::memory::gc::policies::MemoryState;
  // The policy's statics are overwritten, so this runs in a child. With collections off the limit
  // is the heap limit; with them on it is the one STEP set as boot limit.
  auto result = qvm::testing::runInChild([] {
    MemoryPolicy::current = MemoryState::BOOT;
    MemoryPolicy::bootLimit = MemoryPolicy::STEP;
    GC::collectionsAllowed = 0;
    std::printf("%d ", MemoryPolicy::currentLimit() == MemoryManager::heapLimitOrMax());
    GC::collectionsAllowed = 1;
    std::printf("%d", MemoryPolicy::currentLimit() == MemoryPolicy::STEP);
  });
  EXPECT_EQ(result.exitCode(), 0) << result.err;
  EXPECT_EQ(result.out, "1 1");
}

// Ending the other threads at exit ends the collector's too.
TEST(CollectorGuards, CancellingOtherThreadsEndsTheMainGCThread) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  auto result = qvm::testing::runInChild([] {
    startThreadLayer();
    MarkerEnv::get();
    GC::init();
    static qkrn::memory::gc::GCThreadRecord record{};
    // Exit code 3 tells a failed thread creation from a failed expectation.
    if (GC::mainThread() == nullptr && GC::createMainThread(&record) == nullptr) std::_Exit(3);
    auto* main = GC::mainThread();
    std::printf("%u ", main->state);
    // Only full thread records may be cancelled: the marker's record, which
    // has no native thread, leaves the list first.
    auto* marker = static_cast<ExecEnv*>(MarkerEnv::get().ee());
    qkrn::thread::ThreadList::Iterator it;
    qkrn::thread::ThreadList::startIteration(&it);
    while (ExecEnv* r = qkrn::thread::ThreadList::next(&it)) {
      if (r == marker) {
        qkrn::thread::ThreadList::remove(marker);
        // The walk ends as soon as the record is removed; the iterator is not used on a list
        // changed under it.
        break;
      }
    }
    qkrn::thread::JavaThread::cancelOtherThreads();
    std::printf("%u ", main->state);
    // The state changes before the native thread is gone, so its end is polled for about two
    // seconds at most.
    for (int i = 0; i < 2000 && qkrn::os::OSThread::isAlive(&main->thread); ++i) usleep(1000);
    std::printf("%d", qkrn::os::OSThread::isAlive(&main->thread) ? 1 : 0);
  });
  EXPECT_EQ(result.exitCode(), 0) << result.err;
  // State 1 before the cancel, 4 after it, and a native thread no longer alive.
  EXPECT_EQ(result.out, "1 4 0");
}

}  // namespace
}  // namespace gctest
