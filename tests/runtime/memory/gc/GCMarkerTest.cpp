// The marking engine over objects built by the allocator: edge cases in
// tables, the overflow storage, the refill threshold, timing records, the
// live estimate, the fatal texts, and a differential against reachability on
// a C++ mirror of random graphs.
#include <gtest/gtest.h>

#include "tests/runtime/memory/gc/MarkerFixture.h"

namespace {

using namespace gctest;
using GCMarkerTest = MarkerTest;

// A permanent object outside the heap region: never marked nor scanned.
struct OutsideObject {
  // Words 0 and 1 stand in for the state word and the descriptor word, and word 2 is the field at
  // offset 16, where the first reference slot of a heap object also lies.
  alignas(16) uint64_t words[6] = {};
  uint64_t header() { return reinterpret_cast<uint64_t>(words); }
};

// Each case builds its own objects and names the roots, the headers that must end up marked and
// those that must not. The loop below marks the roots, runs one closure, and compares mark bits,
// descriptors and page counters with these lists.
TEST_F(GCMarkerTest, TargetsOfEachKindAreMarkedCountedAndScannedAsTheirKindSays) {
  const RefClass& one = refClass(1, 0);
  const RefClass& two = refClass(2, 8);
  const RefClass& none = refClass(0, 24);
  const RefClass& leafClass = refClass(1, 0, tags::LEAF);
  struct Case {
    const char* name;
    // Builds the roots and what should and should not be marked.
    std::function<void(MarkablePages&, std::vector<uint64_t>& roots, std::vector<uint64_t>& live,
                       std::vector<uint64_t>& dead)>
        build;
  };
  // Shared by all cases because the lambdas capture it by reference; one case fills it in. The
  // loop checks it after each case: its mark bit must stay clear, yet isMarked must answer true
  // for it, so an object outside the heap counts as live without being written to.
  OutsideObject outside;
  const std::vector<Case> cases = {
      {"object reached through several slots is marked once",
       [&](MarkablePages& p, auto& roots, auto& live, auto&) {
         // b is reached three times, through both slots of a and as a root. Counting it more than
         // once would make its page counter too large in the check at the end of the loop.
         const uint64_t a = newObject(two, &p), b = newObject(one, &p), c = newObject(none, &p);
         slot(a, 16) = refOf(b);
         slot(a, 24) = refOf(b);
         slot(b, 16) = refOf(c);
         roots = {refOf(a), refOf(b)};
         live = {a, b, c};
       }},
      {"interior reference marks its base object",
       [&](MarkablePages& p, auto& roots, auto& live, auto&) {
         // c hangs on b alone, so its mark shows that the base object found from the interior
         // reference was also scanned, not just marked.
         const uint64_t a = newObject(one, &p), b = newObject(one, &p), c = newObject(none, &p);
         slot(a, 16) = interiorOf(b, 0x40);
         slot(b, 16) = refOf(c);
         roots = {refOf(a)};
         live = {a, b, c};
       }},
      {"object outside the heap is neither marked nor scanned",
       [&](MarkablePages& p, auto& roots, auto& live, auto& dead) {
         // The state word is copied from a while a is still unmarked, so the mark bit starts
         // clear. Nothing but the outside object refers to b, so b staying unmarked proves that
         // the object was not scanned, either from a's field or as a root.
         const uint64_t a = newObject(one, &p), b = newObject(none, &p);
         outside.words[0] = tsWord(a);
         outside.words[1] = one.tdWord();
         outside.words[2] = refOf(b);
         slot(a, 16) = refOf(outside.header());
         roots = {refOf(a), refOf(outside.header())};
         live = {a};
         dead = {b};
       }},
      {"object in a page that is not markable is neither marked nor scanned",
       [&](MarkablePages& p, auto& roots, auto& live, auto& dead) {
         // The array is allocated without the page set, unlike the other objects here. Its
         // elements start 48 bytes after the header; element 7 holds the sole reference to b, so a
         // scan of the array would show up as a mark on b.
         const uint64_t a = newObject(one, &p), b = newObject(none, &p);
         // A LARGE array on a page of its own, left unmarkable.
         const uint64_t big = newRefArray(none, 4000);
         p.makeUnmarkable(big);
         reinterpret_cast<uint64_t*>(big + 48)[7] = refOf(b);
         slot(a, 16) = refOf(big);
         roots = {refOf(a)};
         live = {a};
         dead = {b, big};
       }},
      {"LEAF object is marked but its fields are never read",
       [&](MarkablePages& p, auto& roots, auto& live, auto& dead) {
         // The class has a reference field and the field is set, so nothing but the LEAF tag keeps
         // b from being reached.
         const uint64_t leaf = newObject(leafClass, &p), b = newObject(none, &p);
         slot(leaf, 16) = refOf(b);
         roots = {refOf(leaf)};
         live = {leaf};
         dead = {b};
       }},
      {"reference array of nulls and primitive array are marked",
       [&](MarkablePages& p, auto& roots, auto& live, auto&) {
         const uint64_t nulls = newRefArray(none, 9, &p), ints = newIntArray(30, &p);
         const uint64_t a = newObject(two, &p);
         slot(a, 16) = refOf(nulls);
         slot(a, 24) = refOf(ints);
         roots = {refOf(a)};
         live = {a, nulls, ints};
       }},
      {"reference array that contains itself is scanned once",
       [&](MarkablePages& p, auto& roots, auto& live, auto&) {
         // The self reference is in element 0 and c in element 2, with a null between them: c is
         // marked only if the scan carries on after meeting the array itself and after a null.
         const uint64_t arr = newRefArray(none, 3, &p), c = newObject(none, &p);
         reinterpret_cast<uint64_t*>(arr + 48)[0] = refOf(arr);
         reinterpret_cast<uint64_t*>(arr + 48)[2] = refOf(c);
         roots = {refOf(arr)};
         live = {arr, c};
       }},
      {"LARGE reference array and its elements",
       [&](MarkablePages& p, auto& roots, auto& live, auto&) {
         // Of the 6,000 elements only the last is set, so c and then d are reached only if the
         // scan covers the full length.
         const uint64_t big = newRefArray(none, 6000, &p), c = newObject(one, &p),
                        d = newObject(none, &p);
         reinterpret_cast<uint64_t*>(big + 48)[5999] = refOf(c);
         slot(c, 16) = refOf(d);
         roots = {refOf(big)};
         live = {big, c, d};
       }},
      {"null offset list is empty",
       [&](MarkablePages& p, auto& roots, auto& live, auto& dead) {
         // The object has a field and it refers to b, but its class has no list naming the field.
         // The engine learns of fields from the list alone, so b must stay unmarked.
         const RefClass& nullList = refClass(1, 0, 0, true);
         const uint64_t a = newObject(nullList, &p), b = newObject(none, &p);
         slot(a, 16) = refOf(b);
         roots = {refOf(a)};
         live = {a};
         dead = {b};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarkablePages pages;
    std::vector<uint64_t> roots, live, dead;
    c.build(pages, roots, live, dead);
    // The page counters are read before any marking. Objects on one page share a counter, so they
    // record the same starting value here.
    std::map<uint64_t, uint16_t> before;
    for (uint64_t h : live) before[h] = pages.low(h);
    for (uint64_t r : roots) GCMarker::markRoot(r);
    GCMarker::closure();
    EXPECT_FALSE(GCMarker::hasWork());
    for (uint64_t h : live) {
      EXPECT_TRUE(marked(h)) << std::hex << h;
      EXPECT_TRUE(GCMarker::isMarked(refOf(h)));
      // Descriptors are back where the engine borrowed them.
      if ((tsWord(h) & tags::ARRAY) != 0) {
        EXPECT_EQ(tdWord(h), arrayTD());
      }
    }
    for (uint64_t h : dead) EXPECT_FALSE(marked(h)) << std::hex << h;
    EXPECT_EQ(outside.words[0] & kMarked, 0u);
    EXPECT_TRUE(GCMarker::isMarked(refOf(outside.header())));
    // Each SMALL live object counted once: its page grew by its own size
    // (summed per page).
    std::map<int64_t, uint32_t> grown;
    // The bits 0x3ff8 of the state word are the object's size in bytes, and marking adds four
    // times that size to the counter of its page. Two live objects of 32 and 48 bytes on one page
    // must therefore raise it by 128 + 192 = 320. LARGE objects are left out of this sum.
    for (uint64_t h : live) {
      if ((tsWord(h) & tags::LARGE) == 0)
        grown[PageTable::pageIndexOf(h)] += (tsWord(h) & 0x3ff8) * 4;
    }
    std::map<int64_t, uint16_t> start;
    for (uint64_t h : live) start.emplace(PageTable::pageIndexOf(h), before[h]);
    for (uint64_t h : live) {
      const int64_t page = PageTable::pageIndexOf(h);
      if ((tsWord(h) & tags::LARGE) != 0) continue;
      EXPECT_EQ(pages.low(h), start[page] + grown[page]);
    }
  }
}

// The stack takes 4,095 entries of 8 bytes; objects marked after that wait in a list per class.
// While an object waits, its descriptor word holds the link to the next one, so the closure must
// put the class back before anything can read the object normally again.
TEST_F(GCMarkerTest, FullStackOverflowsIntoClassListsAndEveryWaitingObjectIsScanned) {
  const RefClass& node = refClass(1, 0);
  const RefClass& leafChild = refClass(0, 8);
  MarkablePages pages;
  std::vector<uint64_t> nodes, children;
  // Each child is referred to by its own node and nothing else, so a marked child proves that its
  // node was scanned, whether it waited on the stack or in the class list.
  for (int i = 0; i < 4200; ++i) {
    nodes.push_back(newObject(node, &pages));
    children.push_back(newObject(leafChild, &pages));
    slot(nodes.back(), 16) = refOf(children.back());
  }
  for (int i = 0; i < 4095; ++i) GCMarker::mark(refOf(nodes[i]));
  EXPECT_EQ(MarkStack::filledBytes(), 4095u * 8);
  // The 4,096th object waits in its class's list, linked through its own
  // descriptor word; its class is the pending head and links to itself.
  GCMarker::mark(refOf(nodes[4095]));
  EXPECT_EQ(MarkStack::filledBytes(), 4095u * 8);
  EXPECT_EQ(node.mml(0), nodes[4095]);
  EXPECT_EQ(node.mml(1), node.tdWord());
  EXPECT_EQ(GCMarker::pendingClasses, node.tdWord());
  EXPECT_EQ(tdWord(nodes[4095]), 0u);
  for (int i = 4096; i < 4200; ++i) GCMarker::mark(refOf(nodes[i]));
  // New objects go to the front of the list: it now runs from node 4199 down to node 4095, 105
  // objects, and ends with the zero link checked above.
  EXPECT_EQ(node.mml(0), nodes[4199]);
  EXPECT_EQ(tdWord(nodes[4199]), nodes[4198]);
  GCMarker::closure();
  EXPECT_FALSE(GCMarker::hasWork());
  // Both list words of the class must be zero again. A leftover head or class link would make the
  // class look as if it still had waiting objects.
  EXPECT_EQ(node.mml(0), 0u);
  EXPECT_EQ(node.mml(1), 0u);
  for (int i = 0; i < 4200; ++i) {
    ASSERT_EQ(tdWord(nodes[i]), node.tdWord()) << i;
    ASSERT_TRUE(marked(children[i])) << i;
  }
}

TEST_F(GCMarkerTest, TwoWaitingClassesChainAndDrainInTurn) {
  const RefClass& a = refClass(1, 0);
  const RefClass& b = refClass(1, 8);
  const RefClass& child = refClass(0, 0);
  MarkablePages pages;
  std::vector<uint64_t> filler;
  // These objects have no references and exactly fill the stack, so each mark that follows has to
  // go to a class list.
  for (int i = 0; i < 4095; ++i) filler.push_back(newObject(child, &pages));
  for (uint64_t f : filler) GCMarker::mark(refOf(f));
  std::vector<uint64_t> waiting, kids;
  // The classes alternate, so each list gets three objects. A class is linked into the pending
  // chain with its first waiting object only: a on the first turn, b on the second, and the later
  // four leave the chain as it is.
  for (int i = 0; i < 6; ++i) {
    waiting.push_back(newObject(i % 2 == 0 ? a : b, &pages));
    kids.push_back(newObject(child, &pages));
    slot(waiting.back(), 16) = refOf(kids.back());
    GCMarker::mark(refOf(waiting.back()));
  }
  // b joined after a: b is the head and links to a, a to itself.
  EXPECT_EQ(GCMarker::pendingClasses, b.tdWord());
  EXPECT_EQ(b.mml(1), a.tdWord());
  EXPECT_EQ(a.mml(1), a.tdWord());
  GCMarker::closure();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(tdWord(waiting[i]), (i % 2 == 0 ? a : b).tdWord());
    EXPECT_TRUE(marked(kids[i]));
  }
  EXPECT_EQ(a.mml(0) | a.mml(1) | b.mml(0) | b.mml(1), 0u);
}

// With the default threshold of 8,192 bytes the drain comes at 1,024 entries: 1,023 roots leave
// 8,184 bytes on the stack, and the next root empties it.
TEST_F(GCMarkerTest, RootsDrainTheStackWhenItReachesTheThreshold) {
  const RefClass& none = refClass(0, 8);
  MarkablePages pages;
  std::vector<uint64_t> objs;
  for (int i = 0; i < 1024; ++i) objs.push_back(newObject(none, &pages));
  // The root observer sees every root, null included, before it is marked.
  static std::vector<uint64_t> observed;
  observed.clear();
  GCMarker::setRootHook([](uint64_t object) noexcept { observed.push_back(object); });
  GCMarker::markRoot(0);
  // The null root is observed but pushes nothing, so the observer has 1,024 entries while the
  // stack has 1,023, and objs[i] is at observed[i + 1]. The hook is removed before the root that
  // triggers the drain.
  for (int i = 0; i < 1023; ++i) GCMarker::markRoot(refOf(objs[i]));
  GCMarker::setRootHook(nullptr);
  ASSERT_EQ(observed.size(), 1024u);
  EXPECT_EQ(observed[0], 0u);
  EXPECT_EQ(observed[1023], refOf(objs[1022]));
  EXPECT_EQ(MarkStack::filledBytes(), 1023u * 8);
  GCMarker::markRoot(refOf(objs[1023]));
  EXPECT_EQ(MarkStack::filledBytes(), 0u);
  EXPECT_FALSE(GCMarker::hasWork());
  // mark never drains.
  MarkablePages more;
  std::vector<uint64_t> others;
  // 1,100 entries make 8,800 bytes, above the threshold but well below the 4,095 entries at which
  // marking would turn to the class lists.
  for (int i = 0; i < 1100; ++i) others.push_back(newObject(none, &more));
  for (uint64_t o : others) GCMarker::mark(refOf(o));
  EXPECT_EQ(MarkStack::filledBytes(), 1100u * 8);
  GCMarker::closure();
}

// Valid ratios run from 1 to 99. The expected threshold is that percentage of 32,768 bytes,
// rounded down to whole 8-byte entries: 33 percent is 10,813 bytes, which becomes 10,808, and 1
// percent is 327, which becomes 320.
TEST_F(GCMarkerTest, RefillRatioSetterTable) {
  struct Case {
    int percent;
    bool valid;
    uint32_t threshold;  // after the call, from the default 8,192
  };
  const Case cases[] = {{0, false, 8192}, {100, false, 8192}, {-5, false, 8192}, {1, true, 320},
                        {25, true, 8192}, {50, true, 16384},  {99, true, 32440}, {33, true, 10808}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(MarkStack::isValidRefillRatio(c.percent), c.valid);
    // A child process keeps the changed threshold out of this one and lets the warning text be
    // captured.
    const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
      MarkStack::setRefillRatio(25);
      const bool taken = MarkStack::applyRefillRatioOption(c.percent);
      // _exit does not flush stdio buffers, so without this the warning could be lost. The exit
      // code carries two answers: 0x80 if the option was taken, and 1 if the threshold is as
      // expected. 50 percent gives 0x81, and 0 percent gives 1.
      std::fflush(stdout);
      _exit((taken ? 0x80 : 0) | (MarkStack::refillThreshold() == c.threshold ? 1 : 0));
    });
    EXPECT_EQ(child.exitCode(), (c.valid ? 0x80 : 0) | 1);
    EXPECT_EQ(child.out, c.valid ? std::string()
                                 : "Warning: setting -Dvex.gc.markstack.refill.ratio=" +
                                       std::to_string(c.percent) +
                                       " is ignored: incorrect value specified\n");
  }
  // A ratio set before start-up survives MarkStack::init.
  MarkStack::setRefillRatio(1);
  // The stack pointer must be the same before and after init, and the segment must start at a
  // multiple of its own size.
  const uint64_t top = MarkStack::top;
  MarkStack::init();
  EXPECT_EQ(MarkStack::refillThreshold(), 320u);
  EXPECT_EQ(MarkStack::top, top);
  EXPECT_EQ(MarkStack::segment % MarkStack::SEGMENT_SIZE, 0u);
}

// The counter is 16 bits wide and an addition that does not fit is dropped whole, while the object
// is marked all the same. In the first case start + add comes to exactly 0xffe1, which still fits.
// In the second it would be 0x10001, and the third starts at 0xffe1, where even the smallest step
// of 0x20 would pass the limit.
TEST_F(GCMarkerTest, PageCounterThatWouldPassTheLimitIsLeftUnchanged) {
  const RefClass& none = refClass(0, 40);
  MarkablePages pages;
  const uint64_t a = newObject(none, &pages);
  const uint32_t add = (tsWord(a) & 0x3ff8) * 4;
  struct Case {
    uint16_t start;
    bool grows;
  };
  const Case cases[] = {{static_cast<uint16_t>(0x10000 - add - 0x20 + 1), true},
                        {static_cast<uint16_t>(0x10000 - add), false},
                        {0xffe1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // One object serves all cases, so its mark bit has to be cleared each time; an object already
    // marked would not be counted again.
    pages.setLow(a, c.start | 1);
    tsWord(a) &= ~kMarked;
    GCMarker::mark(refOf(a));
    GCMarker::closure();
    EXPECT_TRUE(marked(a));
    EXPECT_EQ(pages.low(a), c.grows ? ((c.start | 1) + add) : (c.start | 1));
  }
}

// The clock counts microseconds and the record keeps whole milliseconds, so 2,999 microseconds
// give 2. The last case spans more microseconds than 32 bits can hold.
TEST_F(GCMarkerTest, TimedClosureRecordsMillisecondsAndZeroForABackwardClock) {
  static std::vector<int64_t> readings;
  GCMarker::clock = []() noexcept -> int64_t {
    const int64_t v = readings.front();
    readings.erase(readings.begin());
    return v;
  };
  struct Case {
    int64_t start, end;
    uint64_t millis;
    uint32_t backwardSteps;
  };
  const Case cases[] = {
      {1'000'000, 1'002'999, 2, 0}, {5'000'000, 4'000'000, 0, 1}, {0, 7'000'000'000, 7'000'000, 0}};
  // The record starts with nonzero values so that overwriting them is visible. Each run must move
  // the old lastDuration to previousDuration, which is why the loop carries it along in `last`.
  ClosureRecord record{11, 22, 1, 0};
  uint64_t last = record.lastDuration;
  for (const Case& c : cases) {
    // Exactly two readings are supplied, one for the start and one for the end; a further clock
    // call would read from an empty vector.
    readings = {c.start, c.end};
    const uint32_t steps = qkrn::util::TimeRec::backwardSteps();
    GCMarker::timedClosure(&record);
    EXPECT_EQ(record.previousDuration, last);
    EXPECT_EQ(record.lastDuration, c.millis);
    EXPECT_EQ(record.parallel, 0);
    EXPECT_EQ(qkrn::util::TimeRec::backwardSteps() - steps, c.backwardSteps);
    last = record.lastDuration;
  }
  EXPECT_EQ(GCMarker::mainRecord.kind, 0u);
  EXPECT_EQ(GCMarker::fRecord.kind + GCMarker::sRecord.kind + GCMarker::pRecord.kind, 3u);
}

TEST_F(GCMarkerTest, LiveEstimateAddsActiveBlocksAndMarkedLargeObjects) {
  const RefClass& three = refClass(3, 0);
  const RefClass& none = refClass(0, 56);
  MarkablePages pages;
  const uint64_t root = newObject(three, &pages);
  const uint64_t small = newObject(none, &pages);
  const uint64_t bigLive = newRefArray(none, 5000, &pages);
  const uint64_t bigDead = newRefArray(none, 7000, &pages);
  slot(root, 16) = refOf(small);
  slot(root, 24) = refOf(bigLive);
  GCMarker::markRoot(refOf(root));
  GCMarker::closure();
  // The active list: the pages of the two small objects, linked through the
  // page table as the driver links them.
  const uint64_t p1 = root & ~(PageTable::PAGE_SIZE - 1);
  const uint64_t p2 = small & ~(PageTable::PAGE_SIZE - 1);
  // The two small objects may lie on the same page. The set then keeps one block, so the page is
  // neither linked to itself nor counted twice, and its order makes the lowest page the head of
  // the list.
  std::set<uint64_t> blocks = {p1, p2};
  uint64_t previous = 0;
  for (uint64_t b : blocks) {
    pages.setLow(b, pages.low(b));  // saved for restoring the link
    if (previous != 0) qkrn::memory::rtalloc::BlockList::link(previous, b);
    previous = b;
  }
  // A zero link ends the list: with two pages it runs from the lower to the higher one and stops.
  qkrn::memory::rtalloc::BlockList::link(previous, 0);
  // Besides the marked array, the chunk table has an unmarked one and an entry with its lowest bit
  // set. Neither may add to the live bytes or to the total.
  const uint64_t chunks[] = {
      reinterpret_cast<uint64_t>(qkrn::memory::jalloc::LargeChunk::ofObjectHeader(bigLive)),
      reinterpret_cast<uint64_t>(qkrn::memory::jalloc::LargeChunk::ofObjectHeader(bigDead)),
      p1 | 1};
  LiveHeap measured{};
  GCMarker::measureLiveHeap(&measured, *blocks.begin(), chunks, 3);
  const auto* liveChunk = qkrn::memory::jalloc::LargeChunk::ofObjectHeader(bigLive);
  const uint64_t smallBytes = (tsWord(root) & 0x3ff8) + (tsWord(small) & 0x3ff8);
  EXPECT_EQ(measured.liveBytes, smallBytes + liveChunk->sizeOrPrev);
  EXPECT_EQ(measured.totalBytes, blocks.size() * PageTable::PAGE_SIZE + liveChunk->capacity);
  EXPECT_GE(liveChunk->sizeOrPrev, 5000u * 8);
}

TEST_F(GCMarkerTest, LeftOverWorkIsFatalAtStartAndFinish) {
  const RefClass& none = refClass(0, 8);
  struct Case {
    bool start;
    const char* text;
  };
  const Case cases[] = {{true, "Mark stack is not empty on GC start"},
                        {false, "Mark stack is not empty on GC finish"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // An empty engine passes both checks.
    GCMarker::checkEmptyAtStart();
    GCMarker::checkEmptyAtFinish();
    MarkablePages pages;
    const uint64_t a = newObject(none, &pages);
    // The failing check ends the process with exit code 9, so it runs in a child. One object
    // marked without a closure is enough leftover work, and the mark is made there too, so this
    // process's engine stays empty for the next case.
    const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
      GCMarker::mark(refOf(a));
      if (c.start) {
        GCMarker::checkEmptyAtStart();
      } else {
        GCMarker::checkEmptyAtFinish();
      }
    });
    EXPECT_EQ(child.exitCode(), 9);
    EXPECT_NE((child.out + child.err).find(c.text), std::string::npos) << child.out << child.err;
  }
}

// Random graphs over objects of several classes, reference arrays (some
// LARGE, some containing themselves), primitive arrays and LEAF objects,
// with interior references; the marked set must be exactly what the mirror
// reaches from the roots, with every borrowed descriptor word restored.
TEST_F(GCMarkerTest, MarksExactlyTheReachableSetOfRandomGraphs) {
  std::vector<const RefClass*> classes;
  for (uint32_t slots = 0; slots <= 5; ++slots)
    classes.push_back(&refClass(slots, 8 * (slots % 3)));
  classes.push_back(&refClass(2, 0, tags::LEAF));
  // Fixed seeds make each graph repeatable. The ratios set how early markRoot drains: at 1 percent
  // after 40 entries, at 99 percent only when the stack is nearly full.
  struct Config {
    int ratio;
    uint32_t seed;
    int nodes;
    bool longChain;  // a chain whose side children overflow the stack
  };
  const Config configs[] = {{25, 1, 3000, false},
                            {1, 2, 3000, true},
                            {99, 3, 3000, true},
                            {25, 4, 6000, true},
                            {50, 5, 1500, false}};
  for (const Config& cfg : configs) {
    SCOPED_TRACE(cfg.seed);
    MarkStack::setRefillRatio(cfg.ratio);
    std::mt19937 rng(cfg.seed);
    MarkablePages pages;
    struct Node {
      // `slots` points at the reference words in the heap and `targets` runs parallel to it with
      // the index of the node each one refers to, or -1 for null. `td` is the descriptor word the
      // object must have after marking.
      uint64_t header;
      std::vector<uint64_t*> slots;
      std::vector<int> targets;
      bool leaf;
      uint64_t td;
    };
    std::vector<Node> nodes;
    // Kinds 0 to 5 are plain objects with that many fields, 6 is the LEAF class, 7 a short
    // reference array, 8 a LARGE one and 9 an int array.
    auto addNode = [&](int kind) {
      Node n{};
      if (kind < 7) {
        const RefClass& c = *classes[kind];
        n.header = newObject(c, &pages);
        n.leaf = kind == 6;
        n.td = c.tdWord();
        // The value 1 in an offset list is its end mark, not a field, so it gets no slot.
        for (int32_t off : c.offsets)
          if (off != 1) n.slots.push_back(&slot(n.header, off));
      } else if (kind == 7) {
        const int32_t length = static_cast<int32_t>(rng() % 12);
        n.header = newRefArray(*classes[0], length, &pages);
        n.td = arrayTD();
        for (int32_t i = 0; i < length; ++i)
          n.slots.push_back(reinterpret_cast<uint64_t*>(n.header + 48) + i);
      } else if (kind == 8) {
        n.header = newRefArray(*classes[0], 2100 + rng() % 50, &pages);
        n.td = arrayTD();
        // One element is picked from each group of 50, so the 40 slots are distinct. The highest
        // possible index is 50 * 39 + 49 = 1,999, below the shortest length of 2,100.
        for (int i = 0; i < 40; ++i)
          n.slots.push_back(reinterpret_cast<uint64_t*>(n.header + 48) + 50 * i + rng() % 50);
      } else {
        n.header = newIntArray(static_cast<int32_t>(rng() % 40), &pages);
        n.leaf = true;
        n.td = tdWord(n.header);
      }
      n.targets.assign(n.slots.size(), -1);
      nodes.push_back(std::move(n));
    };
    for (int i = 0; i < cfg.nodes; ++i) {
      const uint32_t r = rng() % 100;
      addNode(r < 80 ? static_cast<int>(r % 6) : r < 84 ? 6 : r < 94 ? 7 : r < 95 ? 8 : 9);
    }
    // Taken before the chain is added, so random targets and random roots pick from the first
    // nodes only; the chain is entered through its own root.
    const int total = static_cast<int>(nodes.size());
    for (Node& n : nodes) {
      for (size_t s = 0; s < n.slots.size(); ++s) {
        // About a quarter of the slots stay null.
        if (rng() % 4 == 0) continue;
        const int t = static_cast<int>(rng() % total);
        n.targets[s] = t;
        // Set the slot even in LEAF objects: the engine must not read them.
        *n.slots[s] =
            rng() % 5 == 0 ? interiorOf(nodes[t].header, 8 * (rng() % 8)) : refOf(nodes[t].header);
      }
    }
    std::vector<int> roots;
    if (cfg.longChain) {
      // node -> (next, side): the next is followed, each side is pushed.
      const int base = static_cast<int>(nodes.size());
      // All chain nodes are added before any reference into `nodes` is taken, since growing the
      // vector may move its elements. Node base + 2 * i has two fields and base + 2 * i + 1 has
      // none; for i = 0 the first node refers to base + 2 as next and to base + 1 as side. The
      // last one leads back into the random part.
      for (int i = 0; i < 5000; ++i) {
        addNode(2);
        addNode(0);
      }
      for (int i = 0; i < 5000; ++i) {
        Node& n = nodes[base + 2 * i];
        const int next = i + 1 < 5000 ? base + 2 * i + 2 : static_cast<int>(rng() % total);
        n.targets = {next, base + 2 * i + 1};
        *n.slots[0] = refOf(nodes[next].header);
        *n.slots[1] = refOf(nodes[base + 2 * i + 1].header);
      }
      roots.push_back(base);
    }
    for (int i = 0; i < 10; ++i) roots.push_back(static_cast<int>(rng() % total));
    // The mirror's reachability.
    std::vector<bool> reach(nodes.size(), false);
    // A node is flagged when it is queued, not when it is taken out, so repeated roots and cycles
    // queue it once. LEAF nodes count as reached, but their targets are not followed.
    std::deque<int> work;
    for (int r : roots) {
      if (!reach[r]) work.push_back(r);
      reach[r] = true;
    }
    while (!work.empty()) {
      const Node& n = nodes[work.front()];
      work.pop_front();
      if (n.leaf) continue;
      for (int t : n.targets) {
        if (t >= 0 && !reach[t]) {
          reach[t] = true;
          work.push_back(t);
        }
      }
    }
    // Every second root is passed as header + 16 instead of the usual reference, and must lead to
    // the same object.
    for (size_t i = 0; i < roots.size(); ++i) {
      const uint64_t h = nodes[roots[i]].header;
      GCMarker::markRoot(i % 2 == 0 ? refOf(h) : h + 16);
    }
    GCMarker::closure();
    ASSERT_FALSE(GCMarker::hasWork());
    size_t reached = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
      ASSERT_EQ(marked(nodes[i].header), static_cast<bool>(reach[i])) << i;
      ASSERT_EQ(tdWord(nodes[i].header), nodes[i].td) << i;
      reached += reach[i];
    }
    for (const auto& c : classes) ASSERT_EQ(c->mml(0) | c->mml(1), 0u);
    // Guards against a graph that proves little: nearly everything unreachable, or everything
    // reachable.
    EXPECT_GT(reached, nodes.size() / 10);
    EXPECT_LT(reached, nodes.size());
  }
  // The ratio is static state, so the default is put back for whatever runs next in this process.
  MarkStack::setRefillRatio(MarkStack::DEFAULT_REFILL_RATIO);
  // Marks cleared and page entries restored, the allocator's heap is intact.
  qvm::testing::HeapWalkOptions walk;
  walk.threads = {env_->thread.mm()};
  walk.orphanChunksAllowed = true;
  const qvm::testing::HeapWalkReport report = qvm::testing::walkHeap(walk);
  EXPECT_TRUE(report.ok()) << report.summary();
}

}  // namespace
