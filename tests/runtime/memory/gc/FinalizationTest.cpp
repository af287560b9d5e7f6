// Finalization through real collections: objects of hand-built finalizable
// classes allocated by an attached thread die, are discovered, kept alive
// with what their finalizers read, and finalized once by a round on an
// attached thread; throwing and resurrecting finalizers, the optimized and
// the plain discovery, a class without any offset list.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/GCThreadRecord.h"
#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/OSThread.h"
#include "runtime/thread/ThreadList.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/thread/sync/WaitNotify.h"
#include "tests/runtime/memory/gc/MarkerFixture.h"
#include "tests/runtime/memory/gc/Mutators.h"
#include "tests/runtime/memory/gc/ReferenceClasses.h"
#include "tests/testing/FreshProcess.h"

namespace gctest {
namespace {

using qkrn::jobject::strings::DirectGlobalReferenceManager;
using qkrn::memory::gc::Finalization;
using qkrn::memory::gc::GC;
using qkrn::memory::gc::GCInvocation;

void startCollectorOnce() {
  listMarkerRecord(MarkerEnv::get().ee());
  qvm::testing::startCollector();
}

// A finalizable class: `slots` reference fields, then the id word, then
// room for the finalizable link. Its finalizer may read the fields named in
// `used` (byte offsets from the header); null lists when asked.
struct FinClass {
  RefClass base;
  std::vector<int32_t> all;
  std::vector<int32_t> usedOffsets;
  enum Kind { kRecord, kThrow, kResurrect } kind;
  FinClass(uint32_t slots, std::vector<int32_t> used, Kind k, bool nullLists = false)
      : base(slots, 16, tags::FINALIZABLE), usedOffsets(std::move(used)), kind(k) {
    all = base.offsets;
    usedOffsets.push_back(1);
    base.td()->adjFieldOffs = nullLists ? 0 : reinterpret_cast<uint64_t>(all.data());
    base.td()->finUsedFieldOffs = nullLists ? 0 : reinterpret_cast<uint64_t>(usedOffsets.data());
  }
  uint64_t idOffset() const { return 16 + 8 * (base.offsets.size() - 1); }
};

std::mutex logLock;
std::vector<uint64_t> finalizedIds;  // in order
// The native threads finalizers ran on.
std::set<uint32_t> finalizerThreads;
// Stack limits of finalizer threads that did not bound the finalizer's frame.
std::vector<uint64_t> finalizerStackFaults;
std::map<uint64_t, std::vector<uint64_t>> seen;  // id -> slot values at finalization
// Descriptor word -> class; the classes live as long as the heap does.
auto* classOf = new std::map<uint64_t, const FinClass*>;
uint64_t resurrected = 0;
constexpr uint64_t kThrown = 0x2001;

// The thread record whose privileged frames the finalizers look at, and the
// head of its chain as they saw it.
ExecEnv* watchedCaller = nullptr;
uint64_t seenPrivilegedHead = 0;
uint64_t seenPrivilegedPrevious = 0;

void finalizeRoutine(ExecEnv* self, uint64_t ref) noexcept {
  if (watchedCaller != nullptr) {
    seenPrivilegedHead = __atomic_load_n(&watchedCaller->privilegedFrames, __ATOMIC_ACQUIRE);
    if (seenPrivilegedHead != 0) {
      seenPrivilegedPrevious = reinterpret_cast<uint64_t>(
          reinterpret_cast<const qkrn::jobject::PrivilegedFrame*>(seenPrivilegedHead)->previous);
    }
  }
  const uint64_t header = ref - 0x11;
  const FinClass* c = classOf->at(tdWord(header));
  const uint64_t id = slot(header, static_cast<int32_t>(c->idOffset()));
  std::lock_guard<std::mutex> guard(logLock);
  finalizedIds.push_back(id);
  finalizerThreads.insert(qkrn::os::OSThread::currentTid());
  // Finalizers are Java code: their thread's record bounds its stack.
  const auto here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  if (self->stackBase == 0 || self->stackBase >= here || here >= self->stackStart) {
    finalizerStackFaults.push_back(self->stackBase);
  }
  std::vector<uint64_t> values;
  for (size_t s = 0; s + 1 < c->base.offsets.size(); ++s)
    values.push_back(slot(header, static_cast<int32_t>(16 + 8 * s)));
  seen[id] = values;
  if (c->kind == FinClass::kThrow) self->exceptionObj = kThrown;
  if (c->kind == FinClass::kResurrect) resurrected = ref;
}

class FinalizationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    startCollectorOnce();
    static uint64_t* root = [] {
      static uint64_t slotWord = 0;
      DirectGlobalReferenceManager::add(&slotWord);
      DirectGlobalReferenceManager::add(&resurrected);
      return &slotWord;
    }();
    root_ = root;
    Finalization::finalizeRoutine = &finalizeRoutine;
  }
  void SetUp() override {
    std::lock_guard<std::mutex> guard(logLock);
    finalizedIds.clear();
    finalizerThreads.clear();
    finalizerStackFaults.clear();
    seen.clear();
    resurrected = 0;
    *root_ = 0;
    Finalization::optimized = true;
  }
  void TearDown() override { Finalization::optimized = true; }

  const FinClass& define(uint32_t slots, std::vector<int32_t> used, FinClass::Kind kind,
                         bool nullLists = false) {
    auto* c = new FinClass(slots, std::move(used), kind, nullLists);
    (*classOf)[c->base.tdWord()] = c;
    return *c;
  }
  // Runs `body` on an attached thread, which then exits (its list goes to
  // the global one at the next stop).
  void onThread(const std::function<void(ExecEnv*)>& body) {
    Mutator m([&](Mutator& self) { body(self.ee()); });
    m.join();
  }
  uint64_t make(ExecEnv* ee, const FinClass& c, uint64_t id) {
    const uint64_t ref = Allocator::newInstance(ee, c.base.td());
    EXPECT_NE(ref, 0u);
    slot(ref - 0x11, static_cast<int32_t>(c.idOffset())) = id;
    return ref;
  }
  // A collection, then a round on an attached thread.
  uint32_t collectAndFinalize() {
    GCInvocation::explicitCall(1);
    uint32_t n = 0;
    onThread([&](ExecEnv* ee) { n = Finalization::runRound(ee); });
    return n;
  }
  std::vector<uint64_t> finalized() {
    std::lock_guard<std::mutex> guard(logLock);
    return finalizedIds;
  }
  static inline uint64_t* root_ = nullptr;
};

TEST_F(FinalizationTest, DeadObjectsAreFinalizedOnceAndThrowingOnesDoNotStopTheRound) {
  const FinClass& plain = define(1, {}, FinClass::kRecord);
  const FinClass& thrower = define(0, {}, FinClass::kThrow);
  onThread([&](ExecEnv* ee) {
    make(ee, plain, 1);
    make(ee, thrower, 2);
    make(ee, plain, 3);
    *root_ = make(ee, plain, 4);  // stays reachable
  });
  EXPECT_EQ(collectAndFinalize(), 3u);
  std::vector<uint64_t> ids = finalized();
  EXPECT_EQ(std::set<uint64_t>(ids.begin(), ids.end()), (std::set<uint64_t>{1, 2, 3}));
  // Nothing is finalized twice; the reachable one only once it dies.
  EXPECT_EQ(collectAndFinalize(), 0u);
  *root_ = 0;
  EXPECT_EQ(collectAndFinalize(), 1u);
  EXPECT_EQ(finalized().back(), 4u);
  EXPECT_EQ(collectAndFinalize(), 0u);
  EXPECT_EQ(Finalization::fReachableHead(), 0u);
}

TEST_F(FinalizationTest, AResurrectedObjectLivesOnAndIsNotFinalizedAgain) {
  const FinClass& phoenix = define(0, {}, FinClass::kResurrect);
  onThread([&](ExecEnv* ee) { make(ee, phoenix, 7); });
  EXPECT_EQ(collectAndFinalize(), 1u);
  ASSERT_NE(resurrected, 0u);
  const uint64_t ref = resurrected;
  EXPECT_EQ(tsWord(ref - 0x11) & tags::FINALIZABLE, 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(collectAndFinalize(), 0u);
  // Still the same object with its id.
  EXPECT_EQ(slot(ref - 0x11, 16), 7u);
  EXPECT_EQ(tsWord(ref - 0x11) & (tags::FREE | tags::DEAD), 0u);
  resurrected = 0;
}

// A's finalizer reads its first field, which refers to B; A is first on the
// list. Optimized: A now, B in a later collection, and A's other field is
// cleared. Plain: both together, fields kept.
TEST_F(FinalizationTest, OptimizedDiscoveryKeepsOnlyWhatFinalizersRead) {
  const FinClass& a = define(2, {16}, FinClass::kRecord);
  const FinClass& b = define(0, {}, FinClass::kRecord);
  for (bool optimized : {true, false}) {
    SCOPED_TRACE(optimized ? "optimized" : "plain");
    SetUp();
    Finalization::optimized = optimized;
    const FinClass& other = define(0, {}, FinClass::kRecord);
    onThread([&](ExecEnv* ee) {
      const uint64_t bRef = make(ee, b, 20);
      const uint64_t otherRef = make(ee, other, 30);
      const uint64_t aRef = make(ee, a, 10);  // registered last: first on the list
      slot(aRef - 0x11, 16) = bRef;
      slot(aRef - 0x11, 24) = otherRef;
    });
    const uint32_t first = collectAndFinalize();
    std::vector<uint64_t> ids = finalized();
    if (optimized) {
      EXPECT_EQ(std::set<uint64_t>(ids.begin(), ids.end()), (std::set<uint64_t>{10, 30}));
      EXPECT_EQ(first, 2u);
      EXPECT_NE(seen[10][0], 0u);
      EXPECT_EQ(seen[10][1], 0u) << "a field the finalizer does not read is cleared";
      EXPECT_EQ(collectAndFinalize(), 1u);
      EXPECT_EQ(finalized().back(), 20u);
    } else {
      EXPECT_EQ(std::set<uint64_t>(ids.begin(), ids.end()), (std::set<uint64_t>{10, 20, 30}));
      EXPECT_NE(seen[10][0], 0u);
      EXPECT_NE(seen[10][1], 0u);
    }
    EXPECT_EQ(collectAndFinalize(), 0u);
  }
}

// A class whose offset lists are null (a finalizable class without
// reference fields as the code generator emits it) is discovered without
// reading them.
TEST_F(FinalizationTest, NullOffsetListsAreEmpty) {
  const FinClass& bare = define(0, {}, FinClass::kRecord, true);
  onThread([&](ExecEnv* ee) {
    for (uint64_t i = 0; i < 5; ++i) make(ee, bare, 100 + i);
  });
  EXPECT_EQ(collectAndFinalize(), 5u);
}

}  // namespace
}  // namespace gctest

namespace gctest {
namespace {

using qkrn::memory::gref::WeakGlobalReference;

// Weak JNI references (those the monitors hold their objects by) are
// cleared for dead objects while the marks still tell them apart, and kept
// for live NORMAL and LARGE objects collection after collection.
TEST_F(FinalizationTest, WeakReferencesOfLiveObjectsSurviveAndDeadOnesAreCleared) {
  static uint64_t normalRoot = 0, largeRoot = 0;
  static bool registered = false;
  if (!registered) {
    registered = true;
    DirectGlobalReferenceManager::add(&normalRoot);
    DirectGlobalReferenceManager::add(&largeRoot);
  }
  uint64_t handles[3] = {};
  onThread([&](ExecEnv* ee) {
    normalRoot = Allocator::newArray(ee, prim(qkrn::typedesc::ETC_INT), 200);
    largeRoot = Allocator::newArray(ee, prim(qkrn::typedesc::ETC_INT), 50000);
    const uint64_t dead = Allocator::newArray(ee, prim(qkrn::typedesc::ETC_INT), 200);
    handles[0] = WeakGlobalReference::create(normalRoot);
    handles[1] = WeakGlobalReference::create(largeRoot);
    handles[2] = WeakGlobalReference::create(dead);
  });
  ASSERT_NE(tsWord(largeRoot - 0x11) & tags::LARGE, 0u);
  ASSERT_EQ(tsWord(normalRoot - 0x11) & tags::LARGE, 0u);
  for (int i = 0; i < 20; ++i) {
    GCInvocation::explicitCall(1);
    ASSERT_EQ(WeakGlobalReference::read(handles[0]), normalRoot) << i;
    ASSERT_EQ(WeakGlobalReference::read(handles[1]), largeRoot) << i;
    ASSERT_EQ(WeakGlobalReference::read(handles[2]), 0u) << i;
  }
  normalRoot = largeRoot = 0;
  GCInvocation::explicitCall(1);
  EXPECT_EQ(WeakGlobalReference::read(handles[0]), 0u);
  EXPECT_EQ(WeakGlobalReference::read(handles[1]), 0u);
  for (uint64_t h : handles) WeakGlobalReference::deleteReference(h);
}

}  // namespace
}  // namespace gctest

namespace gctest {
namespace {

// The GC Invoker holds the reference lock's monitor around each collection
// and, when the collection made references pending, notifies its waiters:
// a thread waiting on the lock wakes at once after a collection that made a
// weak reference pending, and sleeps out its timeout after one that made
// none.
TEST_F(FinalizationTest, TheInvokerNotifiesTheReferenceLockWhenReferencesBecomePending) {
  ReferenceClasses& kinds = ReferenceClasses::get();
  static uint64_t lockRoot = 0, referenceRoot = 0;
  static bool registered = false;
  if (!registered) {
    registered = true;
    DirectGlobalReferenceManager::add(&lockRoot);
    DirectGlobalReferenceManager::add(&referenceRoot);
  }
  onThread([&](ExecEnv* ee) {
    // The monitor table, as the main thread's start-up makes it.
    ASSERT_TRUE(qkrn::thread::sync::Monitors::init(ee));
    lockRoot = Allocator::newInstance(ee, refClass(0, 8).td());
    referenceRoot = Allocator::newInstance(ee, kinds.weak->td());
    const uint64_t dead = Allocator::newInstance(ee, refClass(0, 8).td());
    referent(referenceRoot - 0x11) = dead;
  });
  ASSERT_NE(lockRoot, 0u);
  WeakRefs::lockSlot = &lockRoot;
  WeakRefs::ownPending = 0;
  struct Unbind {
    ~Unbind() {
      WeakRefs::lockSlot = &WeakRefs::ownLock;
      WeakRefs::ownPending = 0;
    }
  } unbind;

  // Waits on the lock for at most `millis` while `collect` runs a
  // collection; answers the milliseconds the wait took.
  const auto waitAcross = [&](int64_t millis) {
    std::atomic<bool> waiting{false};
    std::atomic<int64_t> took{-1};
    Mutator waiter([&](Mutator& self) {
      using qkrn::thread::sync::Synchronization;
      using qkrn::thread::sync::WaitNotify;
      ASSERT_TRUE(Synchronization::enter(self.ee(), lockRoot));
      waiting = true;
      const auto start = std::chrono::steady_clock::now();
      WaitNotify::wait(self.ee(), lockRoot, millis, false);
      took = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - start)
                 .count();
      Synchronization::exit(self.ee(), lockRoot);
    });
    while (!waiting) std::this_thread::yield();
    // The waiter has released the monitor inside its wait once the Invoker
    // can take it; the collection then runs under it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    GCInvocation::explicitCall(1);
    waiter.join();
    return took.load();
  };

  Watchdog watchdog("the reference lock's waiters", 30);
  const int64_t notified = waitAcross(20000);
  EXPECT_GE(notified, 0);
  EXPECT_LT(notified, 10000) << "the waiter was not notified";
  // The weak reference is pending, its referent cleared.
  EXPECT_EQ(WeakRefs::ownPending, referenceRoot);
  EXPECT_EQ(referent(referenceRoot - 0x11), 0u);
  // Nothing becomes pending in the next collection: no notification.
  referenceRoot = 0;
  WeakRefs::ownPending = 0;
  const int64_t timedOut = waitAcross(600);
  EXPECT_GE(timedOut, 550);
}

}  // namespace
}  // namespace gctest

namespace gctest {
namespace {

size_t listedThreads() {
  size_t n = 0;
  qkrn::thread::ThreadList::Iterator it;
  qkrn::thread::ThreadList::startIteration(&it);
  while (qkrn::thread::ThreadList::next(&it) != nullptr) ++n;
  return n;
}

// Runtime.runFinalization: the round runs on a Secondary finalizer thread of
// its own, which is gone from the thread list when the call returns.
TEST_F(FinalizationTest, RunFinalizationRunsTheRoundOnASecondaryFinalizerThread) {
  const FinClass& plain = define(1, {}, FinClass::kRecord);
  onThread([&](ExecEnv* ee) {
    for (uint64_t id = 1; id <= 5; ++id) make(ee, plain, id);
  });
  GCInvocation::explicitCall(1);
  const size_t before = listedThreads();
  EXPECT_EQ(Finalization::runFinalization(), 5u);
  EXPECT_EQ(listedThreads(), before);
  std::vector<uint64_t> ids = finalized();
  EXPECT_EQ(std::set<uint64_t>(ids.begin(), ids.end()), (std::set<uint64_t>{1, 2, 3, 4, 5}));
  ASSERT_EQ(finalizerThreads.size(), 1u);
  EXPECT_NE(*finalizerThreads.begin(), qkrn::os::OSThread::currentTid());
  EXPECT_TRUE(finalizerStackFaults.empty()) << finalizerStackFaults.size();
  // An empty list: the thread starts and ends at once.
  EXPECT_EQ(Finalization::runFinalization(), 0u);
  EXPECT_EQ(listedThreads(), before);
}

// The caller runs the Secondary finalizer as a privileged action: while the
// finalizers run, its record's chain starts with a frame of its own whose
// previous is the head it had; the head is restored afterwards.
TEST_F(FinalizationTest, TheCallerHoldsAPrivilegedFrameWhileTheSecondaryFinalizerRuns) {
  const FinClass& plain = define(1, {}, FinClass::kRecord);
  onThread([&](ExecEnv* ee) { make(ee, plain, 77); });
  GCInvocation::explicitCall(1);
  uint64_t head = 0;
  uint64_t after = 0;
  uint32_t count = 0;
  onThread([&](ExecEnv* ee) {
    qkrn::jobject::PrivilegedFrame outer{};
    ee->pushPrivilegedFrame(&outer);
    head = ee->privilegedFrames;
    watchedCaller = ee;
    seenPrivilegedHead = 0;
    count = Finalization::runFinalization();
    watchedCaller = nullptr;
    after = ee->privilegedFrames;
    ee->popPrivilegedFrame(&outer);
  });
  EXPECT_EQ(count, 1u);
  ASSERT_NE(seenPrivilegedHead, 0u);
  EXPECT_NE(seenPrivilegedHead, head);
  EXPECT_EQ(after, head);
  EXPECT_EQ(seenPrivilegedPrevious, head);
  EXPECT_NE(head, 0u);
}

// The shut-down path: the finalizers of every allocated finalizable run,
// reachable or not, including those still on a running thread's own list;
// F-reachables are left to the Finalizer thread.
TEST_F(FinalizationTest, RunAllFinalizersRunsEveryAllocatedFinalizerOnce) {
  const FinClass& plain = define(1, {}, FinClass::kRecord);
  onThread([&](ExecEnv* ee) { make(ee, plain, 10); });  // dies: an F-reachable
  GCInvocation::explicitCall(1);
  ASSERT_NE(Finalization::fReachableHead(), 0u);
  onThread([&](ExecEnv* ee) { *root_ = make(ee, plain, 11); });  // on the global list
  std::atomic<bool> made{false};
  std::atomic<bool> done{false};
  Mutator holder([&](Mutator& self) {
    make(self.ee(), plain, 12);  // on this running thread's list
    made = true;
    while (!done) {
      qkrn::memory::gc::GCPoints::poll(self.ee());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  while (!made) std::this_thread::yield();
  EXPECT_EQ(Finalization::runAllFinalizers(), 2u);
  done = true;
  holder.join();
  std::vector<uint64_t> ids = finalized();
  EXPECT_EQ(std::set<uint64_t>(ids.begin(), ids.end()), (std::set<uint64_t>{11, 12}));
  EXPECT_EQ(Finalization::allocatedHead(), 0u);
  // The F-reachable is still there for the Finalizer thread.
  EXPECT_EQ(Finalization::runFinalization(), 1u);
  EXPECT_EQ(finalized().back(), 10u);
  *root_ = 0;
}

// The Finalizer thread, started once per process (a child): it is listed,
// and its start hook (where start-up gives it its thread object) has run,
// when its start returns (never at some later moment, where a thread list
// or group read by start-up's next step would miss it), and it
// finalizes the objects each collection finds dead, without anybody running
// a round.
TEST(FinalizerThread, FinalizesWhatCollectionsFindDead) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  const qvm::testing::ChildResult child = qvm::testing::runInChild([] {
    startCollectorOnce();
    static std::atomic<int> count{0};
    static std::atomic<uint32_t> tid{0};
    Finalization::finalizeRoutine = [](ExecEnv*, uint64_t) noexcept {
      tid = qkrn::os::OSThread::currentTid();
      ++count;
    };
    static std::atomic<bool> started{false};
    Finalization::finalizerThreadStart = [](ExecEnv*) noexcept {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      started = true;
    };
    const size_t before = listedThreads();
    if (!Finalization::startFinalizerThread()) std::_Exit(3);
    if (listedThreads() != before + 1 || !started) std::_Exit(5);
    Finalization::finalizerThreadStart = nullptr;
    static FinClass* cls = new FinClass(0, {}, FinClass::kRecord);
    for (int round = 1; round <= 3; ++round) {
      Mutator m([](Mutator& self) {
        for (int i = 0; i < 4; ++i) Allocator::newInstance(self.ee(), cls->base.td());
      });
      m.join();
      GCInvocation::explicitCall(1);
      if (!waitFor([&] { return count.load() == 4 * round; })) std::_Exit(4);
    }
    std::printf("%d %d\n", count.load(),
                tid.load() != 0 && tid.load() != qkrn::os::OSThread::currentTid() ? 1 : 0);
  });
  EXPECT_EQ(child.exitCode(), 0) << child.err;
  EXPECT_EQ(child.out, "12 1\n");
}

// The Invoker with a start of its own (start-up makes its Java thread
// object there): the start runs first, on the Invoker's own record, before
// GCInvocation::start returns; that record is listed, and collections run
// with it on the list (it waits GC-safe).
TEST(GCInvoker, RunsItsStartBeforeStartReturnsAndIsThenListed) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  const qvm::testing::ChildResult child = qvm::testing::runInChild([] {
    static std::atomic<ExecEnv*> self{nullptr};
    static std::atomic<bool> done{false};
    GCInvocation::invokerThreadStart = [](ExecEnv* ee) noexcept {
      self = ExecEnv::current() == ee ? ee : nullptr;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      done = true;
    };
    startCollectorOnce();
    ExecEnv* invoker = GCInvocation::invokerThread();
    bool listed = false;
    {
      qkrn::os::CriticalSectionGuard guard(qkrn::thread::ThreadList::lock());
      qkrn::thread::ThreadList::Iterator it;
      qkrn::thread::ThreadList::startIteration(&it);
      while (ExecEnv* r = qkrn::thread::ThreadList::next(&it)) listed |= r == invoker;
    }
    const uint64_t before = GC::collectionCount();
    for (int i = 0; i < 3; ++i) GCInvocation::explicitCall(1);
    std::printf("done %d, own record %d, listed %d, collections %d\n", done.load() ? 1 : 0,
                invoker != nullptr && self.load() == invoker ? 1 : 0, listed ? 1 : 0,
                static_cast<int>(GC::collectionCount() - before));
  });
  EXPECT_EQ(child.exitCode(), 0) << child.err;
  EXPECT_EQ(child.out, "done 1, own record 1, listed 1, collections 3\n");
}

}  // namespace
}  // namespace gctest
