// Reference processing over hand-built reference classes: discovery, the
// three processing steps as the collection driver runs them, the pending
// list's shape, a soft reference discovered again after its removal, the
// statistics line and the fatal text of a reference of no known kind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "tests/runtime/memory/gc/MarkerFixture.h"
#include "tests/runtime/memory/gc/ReferenceClasses.h"

namespace {

using namespace gctest;
using qkrn::memory::gc::WeakRefs;

class WeakRefsTest : public MarkerTest {
 protected:
  void SetUp() override {
    MarkerTest::SetUp();
    kinds_ = &ReferenceClasses::get();
    WeakRefs::ownPending = 0;
    WeakRefs::ownClock = 100'000;
    WeakRefs::softRefsDisabled = false;
    WeakRefs::softLifetimeMs = WeakRefs::DEFAULT_SOFT_LIFETIME_MS;
    WeakRefs::clock = []() noexcept -> int64_t { return 100'500; };
  }
  // One collection's marking, in the driver's order.
  void collect(const std::vector<uint64_t>& roots) {
    WeakRefs::beginCollection();
    GCMarker::checkEmptyAtStart();
    for (uint64_t r : roots) GCMarker::markRoot(refOf(r));
    GCMarker::closure();
    if (!WeakRefs::softRefsDisabled && WeakRefs::keepSoftReferents()) GCMarker::closure();
    WeakRefs::clearSoftAndWeak();
    if (WeakRefs::keepPhantomReferents()) GCMarker::closure();
    GCMarker::checkEmptyAtFinish();
  }
  uint64_t newReference(const RefClass* cls, uint64_t target, MarkablePages* pages) {
    const uint64_t h = newObject(*cls, pages);
    referent(h) = target == 0 ? 0 : refOf(target);
    return h;
  }
  // The pending list from the head, through `discovered` to null.
  static std::vector<uint64_t> pendingList() {
    std::vector<uint64_t> out;
    for (uint64_t r = WeakRefs::ownPending; r != 0 && out.size() < 100;
         r = *reinterpret_cast<uint64_t*>(r + decl::ReferenceObj::DISCOVERED_OFFSET_VAL)) {
      out.push_back(r - 0x11);
    }
    return out;
  }
  ReferenceClasses* kinds_ = nullptr;
};

TEST_F(WeakRefsTest, EachKindIsClearedKeptOrMadePendingAsItsRuleSays) {
  const RefClass& plain = refClass(1, 0);
  struct Case {
    const char* name;
    int kind;           // 0 soft, 1 weak, 2 phantom, 3 user subclass of weak
    int64_t usedAgoMs;  // soft only
    bool disableSoft;
    bool enqueued;           // `next` already set
    bool referentReachable;  // also reachable through a strong path
    bool cleared, pending, referentSurvives;
  };
  const Case cases[] = {
      {"weak, referent only weakly reachable", 1, 0, false, false, false, true, true, false},
      {"subclass of weak", 3, 0, false, false, false, true, true, false},
      {"weak, referent strongly reachable", 1, 0, false, false, true, false, false, true},
      {"soft used 5 s ago", 0, 5000, false, false, false, false, false, true},
      {"soft used 20 s ago", 0, 20000, false, false, false, true, true, false},
      {"soft used 5 s ago, soft references off", 0, 5000, true, false, false, true, true, false},
      {"phantom, referent unreachable", 2, 0, false, false, false, false, true, true},
      {"phantom, referent reachable", 2, 0, false, false, true, false, false, true},
      {"enqueued weak keeps its referent", 1, 0, false, true, false, false, false, true},
  };
  const RefClass* classes[] = {kinds_->soft, kinds_->weak, kinds_->phantom, kinds_->myWeak};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarkablePages pages;
    WeakRefs::ownPending = 0;
    WeakRefs::softRefsDisabled = c.disableSoft;
    const uint64_t target = newObject(plain, &pages);
    const uint64_t targetChild = newObject(refClass(0, 8), &pages);
    slot(target, 16) = refOf(targetChild);
    const uint64_t ref = newReference(classes[c.kind], target, &pages);
    timestamp(ref) = static_cast<uint64_t>(WeakRefs::ownClock - c.usedAgoMs);
    if (c.enqueued) next(ref) = refOf(ref);
    const uint64_t holder = newObject(refClass(2, 0), &pages);
    slot(holder, 16) = refOf(ref);
    if (c.referentReachable) slot(holder, 24) = refOf(target);
    collect({holder});
    EXPECT_TRUE(GCMarker::isMarked(refOf(ref)));
    EXPECT_EQ(referent(ref) == 0, c.cleared);
    EXPECT_EQ(GCMarker::isMarked(refOf(target)), c.referentSurvives);
    // What the referent holds lives with it.
    EXPECT_EQ(GCMarker::isMarked(refOf(targetChild)), c.referentSurvives);
    const std::vector<uint64_t> pending = pendingList();
    if (c.pending) {
      ASSERT_EQ(pending, std::vector<uint64_t>{ref});
      EXPECT_EQ(next(ref), refOf(ref));
      EXPECT_EQ(discovered(ref), 0u);
      EXPECT_EQ(WeakRefs::pendingCount, 1u);
    } else {
      EXPECT_TRUE(pending.empty());
      // Nothing pending keeps a link: every removal nulled `discovered`.
      EXPECT_EQ(discovered(ref), 0u);
    }
  }
  WeakRefs::softRefsDisabled = false;
}

TEST_F(WeakRefsTest, PendingListIsPrependedAcrossCollectionsAndEndsInNull) {
  MarkablePages pages;
  std::vector<uint64_t> refs;
  const uint64_t holder = newObject(refClass(6, 0), &pages);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) {
      refs.push_back(newReference(kinds_->weak, newObject(refClass(0, 8), &pages), &pages));
      slot(holder, 16 + 8 * (refs.size() - 1)) = refOf(refs.back());
    }
    collect({holder});
    EXPECT_EQ(WeakRefs::pendingCount, 3u);
    pages.restore();
    pages.add(holder);
    for (uint64_t r : refs) pages.add(r);
  }
  // The second collection prepends its three; the last element links to
  // null, and each reference's `next` is itself.
  const std::vector<uint64_t> pending = pendingList();
  ASSERT_EQ(pending.size(), 6u);
  EXPECT_EQ(std::set<uint64_t>(pending.begin(), pending.end()),
            std::set<uint64_t>(refs.begin(), refs.end()));
  EXPECT_EQ(std::set<uint64_t>(pending.begin() + 3, pending.end()),
            std::set<uint64_t>(refs.begin(), refs.begin() + 3));
  EXPECT_EQ(discovered(pending.back()), 0u);
  for (uint64_t r : refs) EXPECT_EQ(next(r), refOf(r));
}

// A soft reference kept by its lifetime leaves the list with `discovered`
// nulled, so the next collection discovers it again instead of treating it
// as on a list and leaving its referent unmarked under it.
TEST_F(WeakRefsTest, SoftReferenceRemovedFromItsListIsDiscoveredAgain) {
  MarkablePages pages;
  const uint64_t target = newObject(refClass(0, 8), &pages);
  const uint64_t ref = newReference(kinds_->soft, target, &pages);
  const uint64_t holder = newObject(refClass(1, 0), &pages);
  slot(holder, 16) = refOf(ref);
  timestamp(ref) = static_cast<uint64_t>(WeakRefs::ownClock - 1000);
  collect({holder});
  EXPECT_TRUE(GCMarker::isMarked(refOf(target)));
  EXPECT_EQ(discovered(ref), 0u);
  // The soft clock moved to the current time.
  EXPECT_EQ(WeakRefs::ownClock, 100'500);
  pages.restore();
  for (uint64_t h : {target, ref, holder}) pages.add(h);
  WeakRefs::beginCollection();
  GCMarker::markRoot(refOf(holder));
  GCMarker::closure();
  EXPECT_EQ(WeakRefs::mainSet.soft.count, 1u);
  EXPECT_EQ(WeakRefs::mainSet.soft.head, refOf(ref));
  EXPECT_EQ(discovered(ref), refOf(ref));
  EXPECT_TRUE(WeakRefs::keepSoftReferents());
  GCMarker::closure();
  WeakRefs::clearSoftAndWeak();
  EXPECT_TRUE(GCMarker::isMarked(refOf(target)));
}

TEST_F(WeakRefsTest, ReferencesMetOutsideDiscoveryAreStrong) {
  MarkablePages pages;
  // Discovery is off until a collection begins, and again after the first
  // processing step.
  const uint64_t t1 = newObject(refClass(0, 8), &pages);
  const uint64_t r1 = newReference(kinds_->weak, t1, &pages);
  WeakRefs::discovering = 0;
  GCMarker::markRoot(refOf(r1));
  GCMarker::closure();
  EXPECT_TRUE(GCMarker::isMarked(refOf(t1)));
  const uint64_t t2 = newObject(refClass(0, 8), &pages);
  const uint64_t r2 = newReference(kinds_->phantom, t2, &pages);
  const uint64_t nullRef = newReference(kinds_->weak, 0, &pages);
  WeakRefs::beginCollection();
  GCMarker::markRoot(refOf(nullRef));
  EXPECT_FALSE(WeakRefs::keepSoftReferents());
  GCMarker::markRoot(refOf(r2));
  GCMarker::closure();
  EXPECT_TRUE(GCMarker::isMarked(refOf(t2)));
  EXPECT_EQ(discovered(r2), 0u);
  EXPECT_EQ(WeakRefs::discoveredCount, 2u);
  WeakRefs::clearSoftAndWeak();
  EXPECT_FALSE(WeakRefs::keepPhantomReferents());
}

TEST_F(WeakRefsTest, StatisticsLineAndUnknownKind) {
  MarkablePages pages;
  std::vector<uint64_t> roots;
  for (const RefClass* c : {kinds_->weak, kinds_->weak, kinds_->soft, kinds_->phantom}) {
    roots.push_back(newReference(c, newObject(refClass(0, 8), &pages), &pages));
  }
  roots.push_back(newReference(kinds_->weak, 0, &pages));
  WeakRefs::beginCollection();
  for (uint64_t r : roots) GCMarker::markRoot(refOf(r));
  GCMarker::closure();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  WeakRefs::printStatistics(fds[1]);
  close(fds[1]);
  char text[128] = {};
  ASSERT_GT(read(fds[0], text, sizeof text - 1), 0);
  close(fds[0]);
  EXPECT_STREQ(text, "References: discovered 5, active 2/1/1, pending 0\n");
  WeakRefs::clearSoftAndWeak();
  EXPECT_TRUE(WeakRefs::keepPhantomReferents());
  GCMarker::closure();
  EXPECT_EQ(WeakRefs::pendingCount, 4u);

  const uint64_t odd = newReference(kinds_->odd, newObject(refClass(0, 8), &pages), &pages);
  const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
    WeakRefs::beginCollection();
    GCMarker::markRoot(refOf(odd));
    GCMarker::closure();
  });
  EXPECT_EQ(child.exitCode(), 9);
  EXPECT_NE((child.out + child.err).find("Unknown reference type test.OddReference"),
            std::string::npos)
      << child.out << child.err;
}

}  // namespace
