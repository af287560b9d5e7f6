// Whole collections over attached kernel threads that allocate through the
// allocator and build random object graphs, with a C++ mirror as the oracle:
// after every collection each object the mirror reaches keeps its payload,
// its descriptor and its edges; once the threads are gone, the used bytes
// are exactly the mirror's live set.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/HeapLock.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/AmbiguousRoots.h"
#include "runtime/memory/gc/BackgroundGC.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/GCThreadRecord.h"
#include "runtime/memory/gc/StopTheWorld.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/memory/gc/MarkerFixture.h"
#include "tests/runtime/memory/gc/Mutators.h"
#include "tests/runtime/memory/testing/HeapWalker.h"
#include "tests/testing/ChildProcess.h"
#include "tests/testing/FreshProcess.h"

namespace gctest {
namespace {

using qkrn::jobject::strings::DirectGlobalReferenceManager;
using qkrn::memory::MemoryManager;
using qkrn::memory::gc::GC;
using qkrn::memory::gc::GCInvocation;
using qkrn::memory::gc::GCSettings;
using qkrn::memory::gc::GCThreadRecord;

constexpr int kRootsPerThread = 8;
constexpr int kMaxThreads = 4;
constexpr int32_t kLargeLength = 40000;  // 160 KB of ints

// The collector started as start-up starts it: the main GC thread, the
// Invoker, the permission, then booted.
void startCollector() {
  listMarkerRecord(MarkerEnv::get().ee());
  qvm::testing::startCollector();
}

// Root slots registered once for the whole process.
uint64_t* rootSlots() {
  static uint64_t* slots = [] {
    // Each thread's roots, then one holder slot per thread.
    constexpr int kSlots = kMaxThreads * (kRootsPerThread + 1);
    auto* s = new uint64_t[kSlots]();
    for (int i = 0; i < kSlots; ++i) DirectGlobalReferenceManager::add(&s[i]);
    return s;
  }();
  return slots;
}

// One node of the mirror: an instance of a test class (reference slots,
// then its id) or a LARGE int array (its id in elements 0 and 1).
struct Node {
  uint64_t ref;
  const RefClass* cls;  // null for an int array
  uint64_t id;
  std::vector<int> edges;  // pool indices, -1 for null
};

const RefClass& classNumber(int i) {
  // 20 shapes: 0 to 4 reference slots, 8 to 40 extra bytes.
  return refClass(static_cast<uint32_t>(i % 5), static_cast<uint32_t>(8 + 8 * (i / 5)));
}

uint64_t idSlot(const Node& n) {
  const uint64_t header = n.ref - 0x11;
  if (n.cls == nullptr) return header + 48;  // element 0
  return header + 16 + 8 * n.cls->offsets.size() - 8;
}

// A thread's graph: nodes it allocated, edges among them, roots in its
// direct global slots.
class Graph {
 public:
  Graph(int thread, uint32_t seed) : thread_(thread), rng_(seed) {}

  // Allocates, links and re-roots; answers false on an allocation failure.
  // Until the roots are reset, every node of the round is held by a
  // reference array in a root slot, as a method's locals would hold them, so
  // an edge may be pointed at any of them; some objects live only in a local
  // across a poll.
  bool mutate(ExecEnv* ee, int allocations) {
    const size_t old = nodes_.size();
    const uint64_t holder = Allocator::newArray(
        ee, reinterpret_cast<const qkrn::typedesc::TypeDesc*>(classNumber(0).td()),
        static_cast<int32_t>(old + allocations));
    if (holder == 0) return false;
    auto* held = reinterpret_cast<uint64_t*>(holder - 0x11 + 48);
    for (size_t i = 0; i < old; ++i) held[i] = nodes_[i].ref;
    holderRoot() = holder;
    for (int i = 0; i < allocations; ++i) {
      Node n;
      const bool large = rng_() % 97 == 0;
      if (large) {
        n.cls = nullptr;
        n.ref = Allocator::newArray(ee, prim(qkrn::typedesc::ETC_INT), kLargeLength);
      } else {
        n.cls = &classNumber(static_cast<int>(rng_() % 20));
        n.ref = Allocator::newInstance(ee, n.cls->td());
      }
      if (n.ref == 0) return false;
      held[old + i] = n.ref;
      n.id = (uint64_t{static_cast<uint32_t>(thread_)} << 48) | nextId_++;
      *reinterpret_cast<uint64_t*>(idSlot(n)) = n.id;
      const size_t slots = n.cls == nullptr ? 0 : n.cls->offsets.size() - 1;
      n.edges.assign(slots, -1);
      nodes_.push_back(std::move(n));
      const int self = static_cast<int>(nodes_.size()) - 1;
      for (size_t s = 0; s < slots; ++s) {
        const uint32_t r = rng_() % 10;
        setEdge(self, s, r == 0 ? self : r < 3 ? -1 : static_cast<int>(rng_() % nodes_.size()));
      }
      // Linked from an older node, or only on this thread's stack until the
      // roots are reset.
      if (nodes_.size() > 1 && rng_() % 2 == 0) {
        const int from = static_cast<int>(rng_() % (nodes_.size() - 1));
        if (!nodes_[from].edges.empty()) setEdge(from, rng_() % nodes_[from].edges.size(), self);
      }
      if (i % 16 == 0 && !stackOnlySurvives(ee)) return false;
    }
    for (int i = 0; i < 50 && !nodes_.empty(); ++i) {
      const int from = static_cast<int>(rng_() % nodes_.size());
      if (nodes_[from].edges.empty()) continue;
      setEdge(from, rng_() % nodes_[from].edges.size(),
              rng_() % 4 == 0 ? -1 : static_cast<int>(rng_() % nodes_.size()));
    }
    for (int r = 0; r < kRootsPerThread; ++r) {
      root(r) = nodes_.empty() || rng_() % 5 == 0 ? 0 : nodes_[rng_() % nodes_.size()].ref;
    }
    holderRoot() = 0;
    prune();
    return true;
  }

  // An object referred to only by a local, across a poll.
  bool stackOnlySurvives(ExecEnv* ee) {
    const RefClass& c = classNumber(static_cast<int>(rng_() % 20));
    const uint64_t ref = Allocator::newInstance(ee, c.td());
    if (ref == 0) return false;
    const uint64_t id = ~nextId_;
    Node probe{ref, &c, id, {}};
    *reinterpret_cast<uint64_t*>(idSlot(probe)) = id;
    qkrn::memory::gc::GCPoints::poll(ee);
    const uint32_t ts = tsWord(ref - 0x11);
    if (*reinterpret_cast<volatile uint64_t*>(idSlot(probe)) != id ||
        (ts & (tags::FREE | tags::DEAD)) != 0 || tdWord(ref - 0x11) != c.tdWord()) {
      std::fprintf(stderr, "object held by a local lost: %s\n", describe(probe).c_str());
      return false;
    }
    return true;
  }

  // Every node reachable from the roots, as the mirror has it.
  std::string verify() const {
    for (const Node& n : nodes_) {
      const uint64_t header = n.ref - 0x11;
      const uint32_t ts = tsWord(header);
      if (*reinterpret_cast<uint64_t*>(idSlot(n)) != n.id) return "payload of " + describe(n);
      if (n.cls == nullptr) {
        if ((ts & tags::LARGE) == 0) return "not LARGE: " + describe(n);
        if ((ts & kMarked) != 0) return "LARGE still marked: " + describe(n);
        if (*reinterpret_cast<int32_t*>(header + 32) != kLargeLength)
          return "length " + describe(n);
        continue;
      }
      if (tdWord(header) != n.cls->tdWord()) return "descriptor of " + describe(n);
      if ((ts & (tags::FREE | tags::DEAD)) != 0) return "freed " + describe(n);
      for (size_t s = 0; s < n.edges.size(); ++s) {
        const uint64_t want = n.edges[s] < 0 ? 0 : nodes_[n.edges[s]].ref;
        if (slot(header, static_cast<int32_t>(16 + 8 * s)) != want) {
          return "edge " + std::to_string(s) + " of " + describe(n);
        }
      }
    }
    return "";
  }

  // Bytes of the live set, as the used counter must have them.
  uint64_t liveBytes() const {
    uint64_t total = 0;
    for (const Node& n : nodes_) {
      total +=
          qkrn::jobject::HeapObj::sizeOf(reinterpret_cast<qkrn::jobject::HeapObj*>(n.ref - 0x11));
    }
    return total;
  }
  size_t size() const { return nodes_.size(); }
  void clearRoots() {
    for (int r = 0; r < kRootsPerThread; ++r) root(r) = 0;
    prune();
  }

 private:
  uint64_t& root(int r) { return rootSlots()[thread_ * kRootsPerThread + r]; }
  uint64_t& holderRoot() { return rootSlots()[kMaxThreads * kRootsPerThread + thread_]; }
  void setEdge(int from, size_t s, int to) {
    nodes_[from].edges[s] = to;
    slot(nodes_[from].ref - 0x11, static_cast<int32_t>(16 + 8 * s)) = to < 0 ? 0 : nodes_[to].ref;
  }
  // Keeps exactly what the roots reach.
  void prune() {
    std::vector<int> map(nodes_.size(), -1);
    std::vector<int> stack;
    for (int r = 0; r < kRootsPerThread; ++r) {
      for (size_t i = 0; i < nodes_.size(); ++i)
        if (root(r) != 0 && nodes_[i].ref == root(r) && map[i] < 0) {
          map[i] = 0;
          stack.push_back(static_cast<int>(i));
        }
    }
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      for (int e : nodes_[i].edges) {
        if (e >= 0 && map[e] < 0) {
          map[e] = 0;
          stack.push_back(e);
        }
      }
    }
    std::vector<Node> kept;
    for (size_t i = 0; i < nodes_.size(); ++i) {
      if (map[i] < 0) continue;
      map[i] = static_cast<int>(kept.size());
      kept.push_back(nodes_[i]);
    }
    for (Node& n : kept) {
      for (int& e : n.edges) e = e < 0 ? -1 : map[e];
    }
    nodes_ = std::move(kept);
  }
  std::string describe(const Node& n) const {
    char text[160];
    const uint64_t header = n.ref - 0x11;
    std::snprintf(text, sizeof text, "node %llx at %llx (TSWord %x, payload %llx, %s)",
                  static_cast<unsigned long long>(n.id), static_cast<unsigned long long>(n.ref),
                  tsWord(header),
                  static_cast<unsigned long long>(*reinterpret_cast<uint64_t*>(idSlot(n))),
                  n.cls == nullptr ? "int array" : "instance");
    return text;
  }

  int thread_;
  std::mt19937 rng_;
  uint64_t nextId_ = 1;
  std::vector<Node> nodes_;
};

// Per thread, a long singly linked list and a wide reference array whose
// every element is an object of its own: the marker meets far more pending
// objects than its 32 KB mark stack holds (4,096 entries) and must finish
// through its overflow lists. Each node's payload is its thread and index.
constexpr uint64_t kArrayTag = uint64_t{1} << 40;

uint64_t* bigRoots() {
  static uint64_t* slots = [] {
    auto* s = new uint64_t[2 * kMaxThreads]();
    for (int i = 0; i < 2 * kMaxThreads; ++i) DirectGlobalReferenceManager::add(&s[i]);
    return s;
  }();
  return slots;
}

uint64_t bigId(int thread, uint64_t index) {
  return (uint64_t{static_cast<uint32_t>(thread)} << 48) | index;
}

// A node of the list (one reference slot) or an element of the array (none).
const RefClass& listNode() {
  return classNumber(1);
}
const RefClass& arrayElement() {
  return classNumber(5);
}

// Builds thread t's list (the head is the last node made) and array, polling
// as compiled loops do; an error text, or "".
std::string buildBig(ExecEnv* ee, int t, int length, int wide) {
  uint64_t& head = bigRoots()[2 * t];
  uint64_t& array = bigRoots()[2 * t + 1];
  for (int i = 0; i < length; ++i) {
    const uint64_t n = Allocator::newInstance(ee, listNode().td());
    if (n == 0) return "list allocation failed at " + std::to_string(i);
    slot(n - 0x11, 16) = head;
    Node probe{n, &listNode(), bigId(t, static_cast<uint64_t>(i)), {}};
    *reinterpret_cast<uint64_t*>(idSlot(probe)) = probe.id;
    head = n;
    if (i % 512 == 0) qkrn::memory::gc::GCPoints::poll(ee);
  }
  array = Allocator::newArray(
      ee, reinterpret_cast<const qkrn::typedesc::TypeDesc*>(arrayElement().td()), wide);
  if (array == 0) return "array allocation failed";
  for (int i = 0; i < wide; ++i) {
    const uint64_t e = Allocator::newInstance(ee, arrayElement().td());
    if (e == 0) return "element allocation failed at " + std::to_string(i);
    Node probe{e, &arrayElement(), bigId(t, kArrayTag | static_cast<uint64_t>(i)), {}};
    *reinterpret_cast<uint64_t*>(idSlot(probe)) = probe.id;
    reinterpret_cast<uint64_t*>(array - 0x11 + 48)[i] = e;
    if (i % 512 == 0) qkrn::memory::gc::GCPoints::poll(ee);
  }
  return "";
}

// Thread t's list and array as they were built; their bytes go to `bytes`.
std::string verifyBig(int t, int length, int wide, uint64_t* bytes = nullptr) {
  auto check = [](uint64_t ref, const RefClass& cls, uint64_t id) -> std::string {
    const uint64_t header = ref - 0x11;
    Node probe{ref, &cls, id, {}};
    // Blocks the sweep found dense keep their marks until the next cycle
    // washes them: a mark is no fault here.
    if ((tsWord(header) & (tags::FREE | tags::DEAD)) != 0 || tdWord(header) != cls.tdWord() ||
        *reinterpret_cast<uint64_t*>(idSlot(probe)) != id) {
      char text[96];
      std::snprintf(text, sizeof text, "node %llx at %llx (TSWord %x)",
                    static_cast<unsigned long long>(id), static_cast<unsigned long long>(ref),
                    tsWord(header));
      return text;
    }
    return "";
  };
  auto size = [](uint64_t ref) {
    return qkrn::jobject::HeapObj::sizeOf(reinterpret_cast<qkrn::jobject::HeapObj*>(ref - 0x11));
  };
  uint64_t total = 0;
  int index = length;
  for (uint64_t n = bigRoots()[2 * t]; n != 0; n = slot(n - 0x11, 16)) {
    if (--index < 0) return "list longer than built";
    const std::string e = check(n, listNode(), bigId(t, static_cast<uint64_t>(index)));
    if (!e.empty()) return "list " + e;
    total += size(n);
  }
  if (index != 0) return "list lost " + std::to_string(index) + " nodes";
  const uint64_t array = bigRoots()[2 * t + 1];
  if (array == 0 || *reinterpret_cast<int32_t*>(array - 0x11 + 32) != wide) return "array length";
  if ((tsWord(array - 0x11) & (tags::FREE | tags::DEAD)) != 0) return "array freed";
  total += size(array);
  for (int i = 0; i < wide; ++i) {
    const uint64_t e = reinterpret_cast<uint64_t*>(array - 0x11 + 48)[i];
    const std::string error =
        check(e, arrayElement(), bigId(t, kArrayTag | static_cast<uint64_t>(i)));
    if (!error.empty()) return "array element " + std::to_string(i) + ": " + error;
    total += size(e);
  }
  if (bytes != nullptr) *bytes += total;
  return "";
}

class CollectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    startCollector();
    // The shared tables are made before any mutator runs: a mutator that
    // waited for another one to fill them would wait without being GC-safe,
    // and a collection stopping the filler would never end.
    rootSlots();
    bigRoots();
    for (int i = 0; i < 20; ++i) classNumber(i);
  }
  void TearDown() override { GCSettings::current = GCSettings{}; }

  // Runs `threads` mutators for `rounds` rounds each, with collections
  // requested by the mutators and by this thread meanwhile; then one
  // collection with no thread left and the exact oracle.
  void stress(int threads, int rounds, uint32_t seed) {
    Watchdog dog("collection stress", fullScale() ? 1200 : 120);
    std::vector<std::unique_ptr<Graph>> graphs;
    for (int t = 0; t < threads; ++t) graphs.push_back(std::make_unique<Graph>(t, seed + t));
    std::atomic<int> failures{0};
    std::vector<std::string> errors(threads);
    {
      std::vector<std::unique_ptr<Mutator>> mutators;
      for (int t = 0; t < threads; ++t) {
        mutators.push_back(std::make_unique<Mutator>([&, t](Mutator& m) {
          std::mt19937 rng(seed * 31 + t);
          for (int r = 0; r < rounds && errors[t].empty(); ++r) {
            if (!graphs[t]->mutate(m.ee(), 150)) {
              errors[t] = "allocation failed in round " + std::to_string(r);
              break;
            }
            if (rng() % 4 == 0) GCInvocation::explicitCall_gc_aware(1);
            errors[t] = graphs[t]->verify();
            if (!errors[t].empty()) errors[t] += " after round " + std::to_string(r);
            qkrn::memory::gc::GCPoints::poll(m.ee());
          }
          if (!errors[t].empty()) ++failures;
        }));
      }
      for (int i = 0; i < rounds / 2; ++i) {
        GCInvocation::explicitCall(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      for (auto& m : mutators) m->join();
    }
    for (int t = 0; t < threads; ++t) EXPECT_EQ(errors[t], "") << "thread " << t;
    ASSERT_EQ(failures.load(), 0);

    // No thread stack left: exactly the mirror's objects survive.
    const uint64_t before = GC::collectionCount();
    GCInvocation::explicitCall(1);
    EXPECT_EQ(GC::collectionCount(), before + 1);
    uint64_t live = 0;
    for (auto& g : graphs) {
      EXPECT_EQ(g->verify(), "");
      live += g->liveBytes();
    }
    EXPECT_EQ(MemoryManager::used(), live);
    // The heap-range table has grown ahead of every LARGE area's chunks.
    EXPECT_GE(GC::heapRangeCapacity(),
              qkrn::memory::jalloc::LargeEngine::counters().capacityCount + 1);
    // Collection after collection over the same live set counts the same
    // bytes: the used figure starts again at every sweep.
    for (int i = 0; i < 100; ++i) {
      GCInvocation::explicitCall(1);
      ASSERT_EQ(MemoryManager::used(), live) << "collection " << i;
    }
    for (auto& g : graphs) g->clearRoots();
    GCInvocation::explicitCall(1);
    EXPECT_EQ(MemoryManager::used(), 0u);
  }
};

// Four mutators each build a long list and a wide array of objects between
// collections (200,000 nodes and 50,000 elements each with
// QVM_GC_FULL_SCALE, a tenth by default), checking both after every
// collection; once they are gone the used bytes are exactly theirs, and
// nothing once the roots let go.
TEST_F(CollectionTest, LongListsAndWideArraysOutgrowTheMarkStack) {
  const int length = fullScale() ? 200000 : 20000;
  const int wide = fullScale() ? 50000 : 5000;
  Watchdog dog("long lists and wide arrays", fullScale() ? 1200 : 120);
  for (int t = 0; t < kMaxThreads; ++t) bigRoots()[2 * t] = bigRoots()[2 * t + 1] = 0;
  GCInvocation::explicitCall(1);
  const uint64_t baseline = MemoryManager::used();
  std::vector<std::string> errors(kMaxThreads);
  {
    std::vector<std::unique_ptr<Mutator>> mutators;
    for (int t = 0; t < kMaxThreads; ++t) {
      mutators.push_back(std::make_unique<Mutator>([&, t](Mutator& m) {
        errors[t] = buildBig(m.ee(), t, length, wide);
        for (int r = 0; r < 3 && errors[t].empty(); ++r) {
          GCInvocation::explicitCall_gc_aware(1);
          errors[t] = verifyBig(t, length, wide);
          if (!errors[t].empty()) errors[t] += " after collection " + std::to_string(r);
        }
      }));
    }
    for (int i = 0; i < 20; ++i) {
      GCInvocation::explicitCall(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (auto& m : mutators) m->join();
  }
  for (int t = 0; t < kMaxThreads; ++t) EXPECT_EQ(errors[t], "") << "thread " << t;
  GCInvocation::explicitCall(1);
  uint64_t live = 0;
  for (int t = 0; t < kMaxThreads; ++t) EXPECT_EQ(verifyBig(t, length, wide, &live), "");
  EXPECT_EQ(MemoryManager::used(), baseline + live);
  for (int t = 0; t < kMaxThreads; ++t) bigRoots()[2 * t] = bigRoots()[2 * t + 1] = 0;
  GCInvocation::explicitCall(1);
  EXPECT_EQ(MemoryManager::used(), baseline);
}

TEST_F(CollectionTest, RandomGraphsSurviveCollectionsAndTheGarbageGoes) {
  stress(4, 60, 7);
}

// With the heap checks on, every collection of random graphs passes them.
TEST_F(CollectionTest, HeapChecksPassOverRandomGraphs) {
  GCSettings::current.heapCheck = true;
  stress(4, 40, 23);
}

// The mark stack's refill ratio at both ends of its range: the overflow
// lists refill the stack after every pop (1) or only when it is almost
// empty (99), and the graphs survive either way.
TEST_F(CollectionTest, RefillRatiosOneAndNinetyNineKeepTheGraphs) {
  for (int ratio : {1, 99}) {
    SCOPED_TRACE(ratio);
    qkrn::memory::gc::MarkStack::setRefillRatio(ratio);
    stress(4, fullScale() ? 60 : 12, 50 + static_cast<uint32_t>(ratio));
  }
  qkrn::memory::gc::MarkStack::setRefillRatio(qkrn::memory::gc::MarkStack::DEFAULT_REFILL_RATIO);
}

// About a thousand collections of random graphs built by four threads,
// every one heap-checked and traced (QVM_GC_FULL_SCALE; a hundred-odd in
// the default run).
TEST_F(CollectionTest, ManyCheckedAndTracedCollectionsOfRandomGraphs) {
  GCSettings::current.heapCheck = true;
  GCSettings::current.trace = true;
  stress(4, fullScale() ? 600 : 24, 91);
}

// Damage the heap checker finds at the next collection, each in a child
// whose collector starts afresh: the fatal text, and the message with the
// object's header dump (and its block's, for an object in a block) in
// "block.dump.log".
TEST(HeapChecker, DamageEndsTheNextCollectionWithItsTextAndABlockDump) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  enum Shape { SMALL_INSTANCE, NORMAL_ARRAY, LARGE_ARRAY };
  struct Case {
    Shape shape;
    const char* text;
    void (*damage)(uint64_t header);
  };
  const Case cases[] = {
      {NORMAL_ARRAY, "unswept block", [](uint64_t h) { tsWord(h) |= kMarked; }},
      {SMALL_INSTANCE, "obj with GRAPHVIS_BIT", [](uint64_t h) { tsWord(h) |= tags::GRAPHVIS; }},
      {NORMAL_ARRAY, "obj with GRAPHVIS_BIT", [](uint64_t h) { tsWord(h) |= tags::GRAPHVIS; }},
      {SMALL_INSTANCE, "wrong-sized small object", [](uint64_t h) { tsWord(h) += 8; }},
      {NORMAL_ARRAY, "zero-size object", [](uint64_t h) { tsWord(h) &= ~tags::SIZE_MASK; }},
      {LARGE_ARRAY, "unswept LARGE", [](uint64_t h) { tsWord(h) |= kMarked; }},
      {LARGE_ARRAY, "LARGE obj with GRAPHVIS_BIT", [](uint64_t h) { tsWord(h) |= tags::GRAPHVIS; }},
      {LARGE_ARRAY, "corrupted LARGE", [](uint64_t h) { tdWord(h) = 0x1000; }},
  };
  char dir[] = "/tmp/qvm-heapcheckXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  int index = 0;
  for (const Case& c : cases) {
    const std::string caseDir = std::string(dir) + "/" + std::to_string(index++);
    ASSERT_EQ(mkdir(caseDir.c_str(), 0700), 0);
    const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
      if (chdir(caseDir.c_str()) != 0) std::_Exit(2);
      startCollector();
      GCSettings::current.heapCheck = true;
      uint64_t& root = rootSlots()[0];
      Mutator m([&](Mutator& self) {
        switch (c.shape) {
          case SMALL_INSTANCE:
            root = Allocator::newInstance(self.ee(), refClass(1, 8).td());
            break;
          case NORMAL_ARRAY:
            root = Allocator::newArray(self.ee(), prim(qkrn::typedesc::ETC_INT), 1000);
            break;
          case LARGE_ARRAY:
            root = Allocator::newArray(self.ee(), prim(qkrn::typedesc::ETC_INT), 100000);
            break;
        }
      });
      m.join();
      if (root == 0) std::_Exit(3);
      GCInvocation::explicitCall(1);
      std::printf("clean\n");
      std::fflush(stdout);
      c.damage(root - 0x11);
      GCInvocation::explicitCall(1);
      std::printf("not found\n");
    });
    SCOPED_TRACE(c.text);
    EXPECT_EQ(child.exitCode(), 9) << child.out << child.err;
    EXPECT_EQ(child.out.find("clean\n"), 0u) << child.out;
    EXPECT_NE((child.out + child.err).find(c.text), std::string::npos) << child.out << child.err;
    std::string dump;
    FILE* p = popen(("cat " + caseDir + "/block.dump.log.* 2>/dev/null").c_str(), "r");
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) dump.append(buffer, n);
    pclose(p);
    // The log's collection header, the message, the object's dump line.
    EXPECT_NE(dump.find("] GC starts\n" + std::string(c.text) + "\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("tsword="), std::string::npos) << dump;
    EXPECT_EQ(dump.find(" at block") != std::string::npos, c.shape != LARGE_ARRAY) << dump;
  }
  std::system((std::string("rm -rf ") + dir).c_str());
}

// Start-up's 2 MB boot limit: 8 MB of live objects allocated from the
// start neither hang nor fail; the first failure collection leaves BOOT.
TEST(BootLimit, EightMegabytesOfLiveObjectsGrowPastIt) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  using qkrn::memory::gc::policies::MemoryPolicy;
  using qkrn::memory::gc::policies::MemoryState;
  const qvm::testing::ChildResult child = qvm::testing::runInChild([] {
    Watchdog dog("boot limit", 60);
    startCollector();
    std::printf("%d ", MemoryPolicy::state() == MemoryState::BOOT);
    const uint64_t before = GC::collectionCount();
    uint64_t& root = rootSlots()[0];
    constexpr int kArrays = 800;  // of 10 KB each
    bool ok = true;
    Mutator m([&](Mutator& self) {
      root = Allocator::newArray(
          self.ee(), reinterpret_cast<const qkrn::typedesc::TypeDesc*>(refClass(1, 8).td()),
          kArrays);
      for (int i = 0; i < kArrays && ok; ++i) {
        const uint64_t a = Allocator::newArray(self.ee(), prim(qkrn::typedesc::ETC_INT), 2500);
        ok = a != 0 && root != 0;
        if (ok) slot(root - 0x11, 48 + 8 * i) = a;
        qkrn::memory::gc::GCPoints::poll(self.ee());
      }
    });
    m.join();
    GCInvocation::explicitCall(1);
    int live = 0;
    for (int i = 0; ok && i < kArrays; ++i) live += slot(root - 0x11, 48 + 8 * i) != 0 ? 1 : 0;
    std::printf("%d %d %d %d", ok, live, MemoryPolicy::state() == MemoryState::GREEN,
                GC::collectionCount() > before + 1);
    std::printf(" %d", MemoryManager::used() >= uint64_t{kArrays} * 10000);
  });
  EXPECT_EQ(child.exitCode(), 0) << child.out << child.err;
  EXPECT_EQ(child.out, "1 1 800 1 1 1") << child.err;
}

// With "vex.gc.serialize" and threshold 0 the first collection writes the
// graph to "vex.gc.heap" and ends the process with status 9: the records
// parse back into the graph that was built.
TEST(HeapSerializer, TheFirstCollectionWritesTheGraphAndEndsTheProcess) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  char dir[] = "/tmp/qvm-serialXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
    if (chdir(dir) != 0) std::_Exit(2);
    startCollector();
    GCSettings::current.serialize = true;
    GCSettings::current.serializeThreshold = 0;
    uint64_t a = 0, b = 0, c = 0;
    Mutator m([&](Mutator& self) {
      // a -> {b, c}; b -> {null}; c (a reference array) -> {b, null}.
      a = Allocator::newInstance(self.ee(), refClass(2, 8).td());
      b = Allocator::newInstance(self.ee(), refClass(1, 8).td());
      c = Allocator::newArray(
          self.ee(), reinterpret_cast<const qkrn::typedesc::TypeDesc*>(refClass(1, 8).td()), 2);
      slot(a - 0x11, 16) = b;
      slot(a - 0x11, 24) = c;
      slot(c - 0x11, 48) = b;
      rootSlots()[0] = a;
      rootSlots()[1] = c;
    });
    m.join();
    std::printf("%lx %lx %lx\n", static_cast<unsigned long>(a - 0x11),
                static_cast<unsigned long>(b - 0x11), static_cast<unsigned long>(c - 0x11));
    std::fflush(stdout);
    GCInvocation::explicitCall(1);
    std::printf("not serialized\n");
  });
  EXPECT_EQ(child.exitCode(), 9) << child.out << child.err;
  unsigned long a = 0, b = 0, c = 0;
  ASSERT_EQ(std::sscanf(child.out.c_str(), "%lx %lx %lx", &a, &b, &c), 3) << child.out;
  EXPECT_NE(child.out.find("\nHeap is serialized, terminating.\n"), std::string::npos) << child.out;
  std::string bytes;
  FILE* p = popen((std::string("cat ") + dir + "/vex.gc.heap.*").c_str(), "r");
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) bytes.append(buffer, n);
  pclose(p);
  std::system((std::string("rm -rf ") + dir).c_str());
  ASSERT_EQ(bytes.size() % 8, 0u);
  std::set<uint64_t> roots;
  std::map<uint64_t, std::vector<uint64_t>> edges;  // of each finished object
  std::vector<uint64_t> pending;
  for (size_t at = 0; at < bytes.size(); at += 8) {
    uint64_t record;
    std::memcpy(&record, bytes.data() + at, 8);
    switch (record & 3) {
      case 3:
        roots.insert(record - 3);
        break;
      case 1:
        EXPECT_EQ(edges.count(record - 1), 0u) << "finished twice";
        edges[record - 1] = pending;
        pending.clear();
        break;
      case 0:
        pending.push_back(record);
        break;
      default:
        ADD_FAILURE() << "record " << std::hex << record;
    }
  }
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(roots.count(a), 1u);
  EXPECT_EQ(roots.count(c), 1u);
  EXPECT_EQ(edges[a], (std::vector<uint64_t>{b, c}));
  EXPECT_EQ(edges[b], (std::vector<uint64_t>{0}));
  EXPECT_EQ(edges[c], (std::vector<uint64_t>{b, 0}));
}

// A profiled collection writes each root with the bytes that became live
// through it: a root keeping exactly the threshold is written, one byte
// more of threshold and it is not; with "vex.gc.profile.graphvis" 2 the
// objects below a root follow as indented type labels, and their marks are
// gone again for the next heap check.
TEST(HeapProfiler, RootsAreWrittenWithTheirBytesAndGraphs) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  char dir[] = "/tmp/qvm-profileXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
    if (chdir(dir) != 0) std::_Exit(2);
    startCollector();
    uint64_t ints = 0, array = 0, inner = 0;
    Mutator m([&](Mutator& self) {
      ints = Allocator::newArray(self.ee(), prim(qkrn::typedesc::ETC_INT), 7);
      array = Allocator::newArray(
          self.ee(), reinterpret_cast<const qkrn::typedesc::TypeDesc*>(refClass(1, 8).td()), 2);
      inner = Allocator::newArray(self.ee(), prim(qkrn::typedesc::ETC_INT), 3);
      slot(array - 0x11, 48) = inner;
    });
    m.join();
    const uint32_t intsSize = tsWord(ints - 0x11) & tags::SIZE_MASK;
    const uint32_t arraySize =
        (tsWord(array - 0x11) & tags::SIZE_MASK) + (tsWord(inner - 0x11) & tags::SIZE_MASK);
    std::printf("%u %u\n", intsSize, arraySize);
    std::fflush(stdout);
    GCSettings::current.profile = true;
    GCSettings::current.profileRootThreshold = intsSize;
    GCSettings::current.profileGraphvis = 2;
    rootSlots()[0] = ints;
    rootSlots()[1] = array;
    GCInvocation::explicitCall(1);
    GCSettings::current.profileRootThreshold = intsSize + 1;
    GCInvocation::explicitCall(1);
    GCSettings::current.profile = false;
    GCSettings::current.heapCheck = true;
    GCInvocation::explicitCall(1);
    std::printf("checked\n");
  });
  EXPECT_EQ(child.exitCode(), 0) << child.out << child.err;
  unsigned intsSize = 0, arraySize = 0;
  ASSERT_EQ(std::sscanf(child.out.c_str(), "%u %u", &intsSize, &arraySize), 2) << child.out;
  EXPECT_NE(child.out.find("checked\n"), std::string::npos) << child.out;
  std::string log;
  FILE* p = popen((std::string("cat ") + dir + "/vex.gc.profile.log.*").c_str(), "r");
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) log.append(buffer, n);
  pclose(p);
  std::system((std::string("rm -rf ") + dir).c_str());
  const std::string intsLine = " -> " + std::to_string(intsSize) + " bytes\n";
  const size_t first = log.find(intsLine);
  ASSERT_NE(first, std::string::npos) << log;
  // Written once: the second collection's threshold is one byte higher.
  EXPECT_EQ(log.find(intsLine, first + 1), std::string::npos) << log;
  EXPECT_NE(log.find("system roots\n  direct g-refs\n    "), std::string::npos) << log;
  // The int array's label under it, then the reference array with its element.
  EXPECT_NE(log.find(intsLine + "      int]7\n"), std::string::npos) << log;
  const std::string arrayLine =
      " -> " + std::to_string(arraySize) + " bytes\n      ]2\n        int]3\n";
  EXPECT_NE(log.find(arrayLine), std::string::npos) << log;
  EXPECT_NE(log.find("\n===============================================\n\n"), std::string::npos)
      << log;
}

// An object held only by a stack word stays alive through a traced
// collection that follows an ordinary one: the conservative scan's
// seen-filter starts empty in every collection.
TEST_F(CollectionTest, AStackWordKeepsItsObjectThroughATracedCollection) {
  bool intact = false;
  Mutator m([&](Mutator& self) {
    uint64_t* roots = rootSlots();
    // Neighbours kept by root slots, so the block stays in use.
    roots[0] = Allocator::newArray(self.ee(), prim(qkrn::typedesc::ETC_INT), 1000);
    volatile uint64_t local = Allocator::newArray(self.ee(), prim(qkrn::typedesc::ETC_INT), 1000);
    roots[1] = Allocator::newArray(self.ee(), prim(qkrn::typedesc::ETC_INT), 1000);
    const uint32_t before = tsWord(local - 0x11);
    GCInvocation::explicitCall_gc_aware(1);
    GCSettings::current.trace = true;
    GCInvocation::explicitCall_gc_aware(1);
    GCSettings::current.trace = false;
    intact = tsWord(local - 0x11) == before;
    roots[0] = roots[1] = 0;
  });
  m.join();
  EXPECT_TRUE(intact);
}

// Traced collections verify every reference: random graphs pass.
TEST_F(CollectionTest, TracedCollectionsOfRandomGraphsAreClean) {
  GCSettings::current.trace = true;
  GCSettings::current.heapCheck = true;
  stress(4, 30, 31);
}

// Damage a traced collection finds, each in a child whose collector starts
// afresh: an invalid root, a damaged field two objects below a root, a
// damaged element of a reference array. The reports in "vex.gc.trace.log"
// name the invalid value, the damaged place and the root path.
TEST(HeapTracer, DamageIsReportedWithItsPathAndEndsTheProcess) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  enum Damage { ROOT, FIELD, ELEMENT };
  struct Case {
    Damage damage;
    const char* fatal;
    std::vector<std::string> texts;  // in the trace log, in this order
  };
  const Case cases[] = {
      {ROOT,
       "GC roots are corrupted",
       {"] GC starts\nInvalid pointer found: 1234\n\n", "reachable through root\n",
        "system roots -> direct g-refs -> "}},
      {FIELD,
       "heap is corrupted",
       {"Invalid pointer found: 1234\n\n", "at field of heap object of type", "at object\n\n",
        "tsword=", "reachable through root\n", "system roots -> direct g-refs -> "}},
      {ELEMENT,
       "heap is corrupted",
       {"Invalid pointer found: 1234\n\n", "at index=3 of 1-dimensional array of type",
        "at object\n\n", "reachable through root\n", "direct g-refs"}},
  };
  char dir[] = "/tmp/qvm-traceXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  int index = 0;
  for (const Case& c : cases) {
    const std::string caseDir = std::string(dir) + "/" + std::to_string(index++);
    ASSERT_EQ(mkdir(caseDir.c_str(), 0700), 0);
    const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
      if (chdir(caseDir.c_str()) != 0) std::_Exit(2);
      startCollector();
      GCSettings::current.trace = true;
      uint64_t& root = rootSlots()[0];
      uint64_t holder = 0;
      Mutator m([&](Mutator& self) {
        const RefClass& cls = refClass(1, 8);
        if (c.damage == ELEMENT) {
          root = Allocator::newArray(
              self.ee(), reinterpret_cast<const qkrn::typedesc::TypeDesc*>(cls.td()), 5);
          holder = root;
          return;
        }
        // root -> a -> b
        root = Allocator::newInstance(self.ee(), cls.td());
        const uint64_t b = Allocator::newInstance(self.ee(), cls.td());
        slot(root - 0x11, 16) = b;
        holder = b;
      });
      m.join();
      if (root == 0 || holder == 0) std::_Exit(3);
      GCInvocation::explicitCall(1);
      std::printf("clean\n");
      std::fflush(stdout);
      // A misaligned value where a reference belongs.
      switch (c.damage) {
        case ROOT:
          root = 0x1235;
          break;
        case FIELD:
          slot(holder - 0x11, 16) = 0x1235;
          break;
        case ELEMENT:
          slot(holder - 0x11, 48 + 3 * 8) = 0x1235;
          break;
      }
      GCInvocation::explicitCall(1);
      std::printf("not found\n");
    });
    SCOPED_TRACE(c.fatal);
    EXPECT_EQ(child.exitCode(), 9) << child.out << child.err;
    EXPECT_EQ(child.out.find("clean\n"), 0u) << child.out;
    EXPECT_NE((child.out + child.err).find(c.fatal), std::string::npos) << child.out << child.err;
    std::string log;
    FILE* p = popen(("cat " + caseDir + "/vex.gc.trace.log.* 2>/dev/null").c_str(), "r");
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) log.append(buffer, n);
    pclose(p);
    size_t at = 0;
    for (const std::string& text : c.texts) {
      const size_t found = log.find(text, at);
      EXPECT_NE(found, std::string::npos) << "\"" << text << "\" in\n" << log;
      if (found != std::string::npos) at = found + text.size();
    }
  }
  std::system((std::string("rm -rf ") + dir).c_str());
}

// The number of seeded children of the flipped-slot fuzz: a few in the
// default run, 200 with QVM_GC_FULL_SCALE set.
int flippedSlotChildren() {
  return fullScale() ? 200 : 12;
}

// Seeded children each build a random graph, collect it cleanly under
// "vex.gc.trace", flip one bit of one reference slot (a root, a field or an
// array element) and collect again: the second collection either finds
// nothing wrong (the flipped word was null or still a valid reference) or
// ends the process with one of the two corruption texts; it never crashes.
TEST(HeapTracer, AFlippedReferenceSlotIsReportedNeverACrash) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  char dir[] = "/tmp/qvm-flipXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  int reported = 0;
  for (int seed = 1; seed <= flippedSlotChildren(); ++seed) {
    const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
      if (chdir(dir) != 0) std::_Exit(2);
      startCollector();
      GCSettings::current.trace = true;
      std::mt19937_64 rng(static_cast<uint64_t>(seed) * 7919);
      std::vector<uint64_t> slots;  // addresses of reference slots
      uint64_t& root = rootSlots()[0];
      slots.push_back(reinterpret_cast<uint64_t>(&root));
      Mutator m([&](Mutator& self) {
        std::vector<uint64_t> objects;
        const int n = 20 + static_cast<int>(rng() % 60);
        root = Allocator::newArray(
            self.ee(), reinterpret_cast<const qkrn::typedesc::TypeDesc*>(refClass(1, 8).td()), n);
        for (int i = 0; i < n; ++i) {
          const bool array = rng() % 5 == 0;
          const uint32_t fields = static_cast<uint32_t>(rng() % 4);
          const uint64_t o =
              array ? Allocator::newArray(
                          self.ee(),
                          reinterpret_cast<const qkrn::typedesc::TypeDesc*>(refClass(1, 8).td()),
                          1 + static_cast<int32_t>(rng() % 6))
                    : Allocator::newInstance(self.ee(), refClass(fields, 8).td());
          if (o == 0) std::_Exit(3);
          slot(root - 0x11, 48 + 8 * i) = o;
          slots.push_back(root - 0x11 + 48 + 8 * static_cast<uint64_t>(i));
          objects.push_back(o);
          const uint32_t count =
              array ? static_cast<uint32_t>(*reinterpret_cast<int32_t*>(o - 0x11 + 32)) : fields;
          const uint32_t first = array ? 48 : 16;
          for (uint32_t f = 0; f < count; ++f) {
            const uint64_t at = o - 0x11 + first + 8 * f;
            *reinterpret_cast<uint64_t*>(at) = objects[rng() % objects.size()];
            slots.push_back(at);
          }
        }
      });
      m.join();
      GCInvocation::explicitCall(1);
      std::printf("clean\n");
      std::fflush(stdout);
      auto* target = reinterpret_cast<uint64_t*>(slots[rng() % slots.size()]);
      *target ^= uint64_t{1} << (rng() % 64);
      GCInvocation::explicitCall(1);
      std::printf("still clean\n");
    });
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_TRUE(child.exited()) << "signal " << child.signal() << "\n" << child.err;
    ASSERT_EQ(child.out.find("clean\n"), 0u) << child.out << child.err;
    if (child.exitCode() == 0) {
      EXPECT_NE(child.out.find("still clean\n"), std::string::npos) << child.out;
      continue;
    }
    ++reported;
    EXPECT_EQ(child.exitCode(), 9) << child.out << child.err;
    const std::string all = child.out + child.err;
    EXPECT_TRUE(all.find("GC roots are corrupted") != std::string::npos ||
                all.find("heap is corrupted") != std::string::npos)
        << all;
  }
  std::system((std::string("rm -rf ") + dir).c_str());
  // Most flips make a word that is no reference at all.
  EXPECT_GT(reported, 0);
}

// Seeded words on a parked thread's stack and in its register dump: random
// values, object and interior addresses, references, Eop forms, addresses
// of free block space. No collection crashes, every root the stack and
// register scan hands to the marker is the start of a real object (never an
// interior or a free cell), and the objects kept by the real roots keep
// their payload. 10 rounds, 100 with QVM_GC_FULL_SCALE set.
TEST(AmbiguousRoots, SeededStackAndRegisterWordsOnlyEverFindObjectStarts) {
  if (qvm::testing::rerunAloneIfOtherThreadsRun()) return;
  const int rounds = fullScale() ? 100 : 10;
  const qvm::testing::ChildResult child = qvm::testing::runInChild([rounds] {
    startCollector();
    struct Span {
      uint64_t start, end;
    };
    static std::vector<Span> spans;  // every object, by header
    static std::vector<uint64_t> pages;
    static std::vector<uint64_t> roots;
    roots.reserve(1 << 16);
    uint64_t& holder = rootSlots()[0];
    Mutator maker([&](Mutator& self) {
      const int n = 600;
      holder = Allocator::newArray(
          self.ee(), reinterpret_cast<const qkrn::typedesc::TypeDesc*>(refClass(1, 8).td()), n);
      std::mt19937_64 rng(99);
      for (int i = 0; i < n; ++i) {
        uint64_t o = 0;
        switch (i % 5) {
          case 0:
            o = Allocator::newInstance(self.ee(), refClass(i % 3, 8 + 8 * (i % 7)).td());
            break;
          case 1:
            o = Allocator::newArray(self.ee(), prim(qkrn::typedesc::ETC_INT), 60 + i % 1900);
            break;
          case 2:
            o = Allocator::newArray(self.ee(), prim(qkrn::typedesc::ETC_BYTE), i % 200);
            break;
          case 3:
            o = Allocator::newArray(self.ee(), prim(qkrn::typedesc::ETC_INT),
                                    i % 100 == 3 ? 40000 : 7 + i % 20);
            break;
          default:
            o = Allocator::newInstance(self.ee(), refClass(1, 8).td());
            break;
        }
        if (o == 0) std::_Exit(3);
        // Half of them are kept by the holder, the rest die.
        if (rng() % 2 == 0) slot(holder - 0x11, 48 + 8 * i) = o;
      }
    });
    maker.join();
    // The spans of every object now in the heap, after a first collection.
    GCInvocation::explicitCall(1);
    for (int i = 0; i < 600; ++i) {
      const uint64_t o = slot(holder - 0x11, 48 + 8 * i);
      if (o == 0) continue;
      const uint64_t h = o - 0x11;
      uint64_t size = tsWord(h) & tags::SIZE_MASK;
      if ((tsWord(h) & tags::LARGE) != 0) size = 48 + 4 * uint64_t{40000};
      spans.push_back({h, h + size});
      pages.push_back(h & ~uint64_t{16383});
    }
    spans.push_back({holder - 0x11, holder - 0x11 + (tsWord(holder - 0x11) & tags::SIZE_MASK)});
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    std::sort(pages.begin(), pages.end());
    std::vector<uint64_t> ids(600);
    for (int i = 0; i < 600; ++i) {
      const uint64_t o = slot(holder - 0x11, 48 + 8 * i);
      if (o != 0) ids[i] = tdWord(o - 0x11);
    }
    static std::atomic<int> phase{0};
    static std::atomic<uint64_t> seed{0};
    Mutator sprayer([&](Mutator& self) {
      for (int round = 0; round < rounds; ++round) {
        std::mt19937_64 rng(seed.load() + static_cast<uint64_t>(round) * 1000003);
        const auto candidate = [&]() -> uint64_t {
          const Span& s = spans[rng() % spans.size()];
          const uint64_t size = s.end - s.start;
          switch (rng() % 7) {
            case 0:
              return rng();
            case 1:
              return s.start + 16;
            case 2:
              return s.start + rng() % (size + 64);
            case 3:
              return s.start + 0x11;
            case 4:
              return ((s.start + 0x11) << 16) | (2 * (rng() % 8));
            case 5:
              return pages[rng() % pages.size()] + rng() % 16384;
            default:
              return s.start - 8 * (1 + rng() % 8);
          }
        };
        volatile uint64_t words[256];
        for (auto& w : words) w = candidate();
        self.ee()->enterGCSafeRegion();
        for (uint32_t r = 0; r < 16; ++r) self.ee()->regDump[r] = candidate();
        phase = 2 * round + 1;
        while (phase.load() != 2 * round + 2)
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        self.ee()->leaveGCSafeRegion();
        (void)words[0];
      }
    });
    qkrn::memory::gc::GCMarker::setRootHook([](uint64_t object) noexcept {
      if (object != 0 && roots.size() < roots.capacity()) roots.push_back(object);
    });
    int bad = 0;
    int found = 0;
    for (int round = 0; round < rounds; ++round) {
      while (phase.load() != 2 * round + 1)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      roots.clear();
      GCInvocation::explicitCall(1);
      for (uint64_t object : roots) {
        const uint64_t h = (object - 0x10) & ~uint64_t{7};
        auto it = std::upper_bound(spans.begin(), spans.end(), h,
                                   [](uint64_t a, const Span& s) { return a < s.start; });
        const bool isStart = it != spans.begin() && std::prev(it)->start == h;
        const bool inside = it != spans.begin() && h < std::prev(it)->end;
        const bool onOurPage = std::binary_search(pages.begin(), pages.end(), h & ~uint64_t{16383});
        if (isStart) ++found;
        if (!isStart && (inside || onOurPage)) {
          if (++bad < 5) std::fprintf(stderr, "root %zx is no object start\n", object);
        }
      }
      for (int i = 0; i < 600; ++i) {
        const uint64_t o = slot(holder - 0x11, 48 + 8 * i);
        if (o != 0 && tdWord(o - 0x11) != ids[i]) {
          if (++bad < 5) std::fprintf(stderr, "object %d lost its descriptor\n", i);
        }
      }
      phase = 2 * round + 2;
    }
    qkrn::memory::gc::GCMarker::setRootHook(nullptr);
    sprayer.join();
    // The sprayed words found objects too, beside the holder of each round.
    std::printf("bad %d, found more than the holder: %d\n", bad, found > rounds ? 1 : 0);
  });
  EXPECT_EQ(child.exitCode(), 0) << child.out << child.err;
  EXPECT_EQ(child.out, "bad 0, found more than the holder: 1\n") << child.err;
}

TEST_F(CollectionTest, ReducedConservatismAndOwnTrapPages) {
  GCSettings::current.reduceConservatism = true;
  qkrn::memory::gc::GCPoints::setSingleTrapPage(false);
  stress(3, 30, 99);
  qkrn::memory::gc::GCPoints::setSingleTrapPage(true);
}

// With the ratio check due and the used bytes 2 MB above the last
// collection's, the background thread asks for a reason-4 collection soon
// after it is woken; while another thread holds the heap lock it only keeps
// ticking.
TEST_F(CollectionTest, TheBackgroundThreadCollectsWhenTheUsedBytesGrow) {
  using qkrn::memory::HeapLock;
  using qkrn::memory::gc::BackgroundGC;
  using qkrn::memory::gc::policies::MemoryPolicy;
  Watchdog dog("background collections", 30);
  ASSERT_TRUE(BackgroundGC::isStarted());
  uint64_t* held = &rootSlots()[kMaxThreads * (kRootsPerThread + 1) - 1];
  GCInvocation::explicitCall(1);  // the thread is released after it
  auto grow = [&] {
    Mutator m([&](Mutator& self) {
      *held = Allocator::newArray(self.ee(), prim(qkrn::typedesc::ETC_INT), 800000);
    });
    m.join();
    ASSERT_NE(*held, 0u);
    ASSERT_GE(MemoryManager::used() - MemoryPolicy::usedAfterGC, uint64_t{2} << 20);
  };
  // The ratio check falls due: the last collection ended 48 hours ago.
  auto dueRatioCheck = [] {
    MemoryPolicy::current = qkrn::memory::gc::policies::MemoryState::GREEN;
    MemoryPolicy::lastGCEndMs -= MemoryPolicy::LONG_PAUSE_MS;
  };
  grow();
  dueRatioCheck();
  uint64_t before = GC::collectionCount();
  const auto woken = std::chrono::steady_clock::now();
  BackgroundGC::wake();
  ASSERT_TRUE(waitFor([&] { return GC::collectionCount() > before; }, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - woken, std::chrono::milliseconds(3000));
  EXPECT_EQ(GCInvocation::lastRequest().reason, BackgroundGC::REASON);

  // Grown again, but the heap lock is held: no request until it is free.
  *held = 0;
  GCInvocation::explicitCall(1);
  grow();
  ASSERT_TRUE(HeapLock::tryLock());
  dueRatioCheck();
  before = GC::collectionCount();
  BackgroundGC::wake();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(GC::collectionCount(), before);
  HeapLock::unlockFast();
  EXPECT_TRUE(waitFor([&] { return GC::collectionCount() > before; }, 5000));
  EXPECT_EQ(GCInvocation::lastRequest().reason, BackgroundGC::REASON);
  *held = 0;
  GCInvocation::explicitCall(1);
}

// Eight threads asking at once are served one after the other, each by a
// collection that starts after its request.
TEST_F(CollectionTest, ConcurrentRequestsEachGetACollectionOfTheirOwn) {
  // 1,000 requests from each thread with QVM_GC_FULL_SCALE set.
  Watchdog dog("concurrent requests", fullScale() ? 600 : 60);
  constexpr int kThreads = 8;
  const int kRequests = fullScale() ? 1000 : 100;
  std::atomic<int> stale{0};
  {
    std::vector<std::unique_ptr<Mutator>> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.push_back(std::make_unique<Mutator>([&](Mutator&) {
        for (int i = 0; i < kRequests; ++i) {
          const uint64_t before = GC::collectionCount();
          GCInvocation::explicitCall_gc_aware(1);
          if (GC::collectionCount() <= before) ++stale;
        }
      }));
    }
  }
  EXPECT_EQ(stale.load(), 0);
}

// -verbose:gc prints the two summary lines after each collection.
TEST_F(CollectionTest, VerboseCollectionsPrintTheirSummary) {
  // The collector's threads run in this process: standard output goes to
  // a temporary file while two collections run.
  std::fflush(stdout);
  FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  const int saved = dup(1);
  dup2(fileno(capture), 1);
  GCSettings::current.verbose = true;
  GCInvocation::explicitCall(1);
  GCInvocation::explicitCall(1);
  GCSettings::current.verbose = false;
  dup2(saved, 1);
  close(saved);
  qvm::testing::ChildResult result;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) result.out += static_cast<char>(c);
  std::fclose(capture);
  int count = 0;
  for (size_t at = result.out.find("\n[GC: "); at != std::string::npos;
       at = result.out.find("\n[GC: ", at + 1)) {
    unsigned ms = 0, fraction = 0, used = 0, busy = 0;
    char close = 0;
    ASSERT_EQ(std::sscanf(result.out.c_str() + at, "\n[GC: %u.%3u ms%c\nused %u/busy %u", &ms,
                          &fraction, &close, &used, &busy),
              5)
        << result.out;
    EXPECT_EQ(close, ']');
    EXPECT_EQ(result.out[result.out.find(" ms]", at) - 4], '.') << "three-digit remainder";
    ++count;
  }
  EXPECT_EQ(count, 2) << result.out;
}

// With "vex.gc.timings" the exit action writes the phase report to
// "vex.timings.log", or to standard output when the file cannot be made.
TEST_F(CollectionTest, TimingsReportListsThePhasesAtExit) {
  GCSettings::current.timings = true;
  GCInvocation::explicitCall(1);
  GCInvocation::explicitCall(1);
  char dir[] = "/tmp/qvm-timingsXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  GC::printTimings();
  std::string report;
  if (FILE* f = std::fopen("vex.timings.log", "r")) {
    for (int c; (c = std::fgetc(f)) != EOF;) report += static_cast<char>(c);
    std::fclose(f);
  }
  // A current directory that is gone: the report goes to standard output.
  ASSERT_EQ(mkdir("gone", 0700), 0);
  ASSERT_EQ(chdir("gone"), 0);
  ASSERT_EQ(rmdir((std::string(dir) + "/gone").c_str()), 0);
  std::fflush(stdout);
  FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  const int saved = dup(1);
  dup2(fileno(capture), 1);
  GC::printTimings();
  dup2(saved, 1);
  close(saved);
  std::string printed;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) printed += static_cast<char>(c);
  std::fclose(capture);
  ASSERT_EQ(chdir(cwd), 0);
  std::system((std::string("rm -rf ") + dir).c_str());
  for (const std::string* text : {&report, &printed}) {
    for (const char* phase :
         {"Background GC", "Collect", "GC start", "PrepareHeapRanges", "GatherActiveBlocks",
          "Mark all", "SelectStackAnchors", "Closure", "Handle non-strong refs", "Sweep",
          "Sweeping heap blocks", "Sweeping LARGEs", "GC finish", "Total: "}) {
      EXPECT_NE(text->find(phase), std::string::npos) << phase << " in\n" << *text;
    }
  }
}

TEST_F(CollectionTest, VerboseSummaryLines) {
  char text[128];
  struct Case {
    uint64_t micros, used, busy;
    const char* want;
  } cases[] = {
      {2005, 10, 20, "\n[GC: 2.005 ms]\nused 10/busy 20\n"},
      {0, 0, 0, "\n[GC: 0.000 ms]\nused 0/busy 0\n"},
      {1234567, 1, 2, "\n[GC: 1234.567 ms]\nused 1/busy 2\n"},
  };
  for (const Case& c : cases) {
    GC::formatVerbose(text, sizeof text, c.micros, c.used, c.busy);
    EXPECT_STREQ(text, c.want);
  }
}

}  // namespace
}  // namespace gctest
