/*
 * Tests the core of a hash table whose nodes hold their objects through weak references. The table
 * gets references, node memory, error raising and safepoint polls through installed hooks; the
 * tests install fakes that count what is live and record what is raised. Adding to a table at its
 * threshold doubles it first, and that walk drops nodes whose object has been collected. A failed
 * addition or growth raises a message and keeps the existing nodes. The hooks must be in place
 * before init() and stay until free().
 */
#include "runtime/util/WeakHashtableBase.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/util/WeakHashtableHooks.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::util::WeakHashtableBase;
using qkrn::util::WeakHashtableHooks;
using Node = WeakHashtableBase::Node;

// The layers above the table, faked: weak references are slots that a
// "collection" clears, the node pool is malloc with a limit, and raised
// errors and safepoint polls are recorded.
struct Fakes {
  std::vector<void*> slots;  // handle = (index << 2) | 2
  int liveReferences = 0;
  int poolNodes = 0;
  int poolLimit = 1 << 30;
  int polls = 0;
  bool refuseReferences = false;
  std::vector<std::string> raised;

  // Clears the slots but leaves liveReferences alone: a reference to a collected object still
  // exists until the table deletes it, and the count shows whether it did.
  void collect(void* object) {
    for (auto& slot : slots) {
      if (slot == object) slot = nullptr;
    }
  }
  void collectAll() {
    for (auto& slot : slots) slot = nullptr;
  }
};

// The hooks are lambdas without captures and reach the current fakes through this pointer, so it
// must be set before any hook runs.
Fakes* fakes;

// The entries are matched to the hook fields by position, so their order must follow the
// declaration of WeakHashtableHooks.
constexpr WeakHashtableHooks kFakeHooks = {
    [](void* object) noexcept -> std::uintptr_t {
      // 0 stands for a refused reference. Real handles cannot be 0, since bit 1 is set in all of
      // them.
      if (fakes->refuseReferences) return 0;
      fakes->slots.push_back(object);
      ++fakes->liveReferences;
      // Slot 3 gives (3 << 2) | 2 = 14, and 14 >> 2 leads back to slot 3.
      return ((fakes->slots.size() - 1) << 2) | 2;
    },
    [](std::uintptr_t reference) noexcept { return fakes->slots.at(reference >> 2); },
    [](std::uintptr_t reference) noexcept {
      fakes->slots.at(reference >> 2) = nullptr;
      --fakes->liveReferences;
    },
    [](std::uint32_t elementSize) noexcept -> void* {
      EXPECT_EQ(elementSize, 24u);
      return fakes;
    },
    [](void* pool) noexcept -> void* {
      EXPECT_EQ(pool, fakes);
      // Returning null imitates an exhausted pool; poolNodes counts nodes now in use, so a freed
      // node makes room again.
      if (fakes->poolNodes >= fakes->poolLimit) return nullptr;
      ++fakes->poolNodes;
      return std::malloc(24);
    },
    [](void* pool, void* node) noexcept {
      EXPECT_EQ(pool, fakes);
      --fakes->poolNodes;
      std::free(node);
    },
    [](const char* message) noexcept { fakes->raised.emplace_back(message); },
    []() noexcept { ++fakes->polls; },
};

class WeakHashtableBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes = &fake;
    WeakHashtableHooks::install(&kFakeHooks);
    ASSERT_EQ(WeakHashtableBase::init(&table, 16, 0.75f), &table);
  }
  // The table is freed while the hooks are still installed, because freeing returns nodes and
  // references through them. Both counters must then be 0, which makes each fixture test a leak
  // check as well.
  void TearDown() override {
    table.free();
    EXPECT_EQ(fake.poolNodes, 0);
    EXPECT_EQ(fake.liveReferences, 0);
    WeakHashtableHooks::install(nullptr);
  }

  // Objects are addresses in this array; object i has hash i.
  void* object(int i) { return &objects[i]; }
  // Collects a bucket's nodes from head to tail, so tests can compare order as well as content.
  std::vector<Node*> chain(std::int32_t index) {
    std::vector<Node*> nodes;
    for (Node* n = *table.bucketAddress(index); n != nullptr; n = n->next) nodes.push_back(n);
    return nodes;
  }

  Fakes fake;
  WeakHashtableBase table;
  // Only the addresses matter; the contents are not read.
  char objects[256] = {};
};

TEST_F(WeakHashtableBaseTest, InitComputesTheThresholdAndRefusesBadCapacities) {
  EXPECT_EQ(table.capacity(), 16);
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.threshold(), 12);
  EXPECT_FALSE(table.needsGrowth());
  // The threshold is capacity times load factor, cut to an int: 1 * 0.75 gives 0, 8 * 100 gives
  // 800, and 64 * 1e30 stops at INT32_MAX. 0, -16 and 12 are refused because they are not positive
  // powers of two.
  struct Case {
    std::int32_t capacity;
    float loadFactor;
    bool ok;
    std::int32_t threshold;
  } cases[] = {{1, 0.75f, true, 0},         {1024, 0.5f, true, 512}, {8, 100.0f, true, 800},
               {0, 0.75f, false, 0},        {-16, 0.75f, false, 0},  {12, 0.75f, false, 0},
               {64, 1e30f, true, INT32_MAX}};
  for (const Case& c : cases) {
    WeakHashtableBase other;
    WeakHashtableBase* result = WeakHashtableBase::init(&other, c.capacity, c.loadFactor);
    EXPECT_EQ(result != nullptr, c.ok) << c.capacity;
    // A refused table was not set up, so it is neither inspected nor freed.
    if (result == nullptr) continue;
    EXPECT_EQ(other.threshold(), c.threshold) << c.capacity << " x " << c.loadFactor;
    other.free();
  }
}

TEST_F(WeakHashtableBaseTest, AddNodeLinksAtTheHeadOfItsBucket) {
  Node* first = table.addNode(object(3), 3);
  Node* second = table.addNode(object(19), 19);  // 19 & 15 == 3
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(chain(3), (std::vector<Node*>{second, first}));
  EXPECT_EQ(first->object(), object(3));
  EXPECT_EQ(first->hash, 3);
  EXPECT_EQ(table.count(), 2);
  EXPECT_EQ(table.index(-1), 15);  // negative hashes mask like any other
}

TEST_F(WeakHashtableBaseTest, GrowthDoublesKeepsLiveNodesAndReversesChains) {
  // Hashes 1, 17, 33, ... share bucket 1 of 16; after doubling, 1, 33, 65
  // share bucket 1 of 32 and 17, 49, 81 bucket 17.
  std::vector<Node*> nodes;
  // Twelve nodes reach the threshold without growing. The table then reports that it needs growth,
  // but growth waits for the next addition.
  for (int i = 0; i < 12; ++i) nodes.push_back(table.addNode(object(i), 1 + 16 * i));
  EXPECT_EQ(table.capacity(), 16);
  EXPECT_TRUE(table.needsGrowth());
  // Growth comes before linking, so the new node is placed by the new capacity: its hash is 193,
  // and 193 & 31 is 1.
  Node* thirteenth = table.addNode(object(12), 1 + 16 * 12);
  ASSERT_NE(thirteenth, nullptr);
  EXPECT_EQ(table.capacity(), 32);
  EXPECT_EQ(table.threshold(), 24);
  EXPECT_EQ(table.count(), 13);
  EXPECT_EQ(fake.polls, 12);  // one poll per node walked
  // Before growth the chain was 11, 10, ..., 0 (newest first); the walk
  // pushes each onto its new bucket, so even ones come out 0, 2, ..., 10,
  // then the new node 12 is linked in front.
  EXPECT_EQ(chain(1), (std::vector<Node*>{thirteenth, nodes[0], nodes[2], nodes[4], nodes[6],
                                          nodes[8], nodes[10]}));
  EXPECT_EQ(chain(17),
            (std::vector<Node*>{nodes[1], nodes[3], nodes[5], nodes[7], nodes[9], nodes[11]}));
  EXPECT_TRUE(fake.raised.empty());
}

TEST_F(WeakHashtableBaseTest, GrowthDropsEveryNodeWhoseObjectWasCollected) {
  for (int i = 0; i < 12; ++i) ASSERT_NE(table.addNode(object(i), i), nullptr);
  fake.collectAll();
  // The thirteenth addition triggers growth, which finds all twelve older objects gone and gives
  // back their references and nodes. Only the new node is left to count.
  ASSERT_NE(table.addNode(object(100), 100), nullptr);
  EXPECT_EQ(table.capacity(), 32);
  EXPECT_EQ(table.count(), 1);
  EXPECT_EQ(fake.liveReferences, 1);
  EXPECT_EQ(fake.poolNodes, 1);
  EXPECT_EQ(chain(100 & 31).size(), 1u);
}

TEST_F(WeakHashtableBaseTest, GrowthDropsOnlyCollectedNodes) {
  for (int i = 0; i < 12; ++i) ASSERT_NE(table.addNode(object(i), i), nullptr);
  // Collects objects 0, 3, 6 and 9, which leaves eight of twelve.
  for (int i = 0; i < 12; i += 3) fake.collect(object(i));
  ASSERT_TRUE(table.rehash());
  EXPECT_EQ(table.count(), 8);
  for (int i = 0; i < 12; ++i) {
    // Hashes 0 to 11 are below both capacities, so each survivor keeps its bucket number after
    // doubling.
    std::vector<Node*> nodes = chain(i);
    EXPECT_EQ(nodes.size(), i % 3 == 0 ? 0u : 1u) << i;
  }
}

TEST_F(WeakHashtableBaseTest, PoolExhaustionRaisesOutOfMemoryError) {
  fake.poolLimit = 2;
  ASSERT_NE(table.addNode(object(0), 0), nullptr);
  ASSERT_NE(table.addNode(object(1), 1), nullptr);
  EXPECT_EQ(table.addNode(object(2), 2), nullptr);
  // Calling newNode() directly fails in the same way, which is why the message is expected twice.
  EXPECT_EQ(table.newNode(object(2), 2), nullptr);
  EXPECT_EQ(fake.raised,
            (std::vector<std::string>(2, "Failed to allocate memory for hashtable node.")));
  EXPECT_EQ(table.count(), 2);
  EXPECT_TRUE(chain(2).empty());
}

TEST_F(WeakHashtableBaseTest, RefusedWeakReferenceRaisesOutOfMemoryError) {
  // The pool still grants a node here; it is the reference made for it that fails.
  fake.refuseReferences = true;
  EXPECT_EQ(table.addNode(object(0), 0), nullptr);
  EXPECT_EQ(fake.raised, std::vector<std::string>{"Failed to allocate memory for hashtable node."});
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(fake.poolNodes, 0);  // the node went back to the pool
}

TEST_F(WeakHashtableBaseTest, RemoveNodeReleasesReferenceAndNode) {
  Node* node = table.addNode(object(5), 5);
  ASSERT_NE(node, nullptr);
  *table.bucketAddress(5) = node->next;  // the caller unlinks
  // Releases the node but does not unlink it. Its next pointer has to be read beforehand, as
  // above, because the memory is freed here.
  table.removeNode(node);
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(fake.liveReferences, 0);
  EXPECT_EQ(fake.poolNodes, 0);
}

TEST_F(WeakHashtableBaseTest, TableThatCannotGrowRaisesAndKeepsItsNodes) {
  for (int i = 0; i < 12; ++i) ASSERT_NE(table.addNode(object(i), i), nullptr);
  // A capacity of 2^30 cannot double within an i32.
  table.setCapacity(1 << 30);
  EXPECT_FALSE(table.rehash());
  // The bucket array still has 16 entries, so the true capacity must be back before the chains are
  // read and TearDown frees the table.
  table.setCapacity(16);
  EXPECT_EQ(fake.raised, std::vector<std::string>{"Failed to reallocate hash table."});
  EXPECT_EQ(table.count(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(chain(i).size(), 1u);
}

std::vector<qkrn::memory::gc::sections::GCSafeEvent> regionEvents;

TEST_F(WeakHashtableBaseTest, GrowthAllocatesAndReleasesInsideGcSafeRegions) {
  using qkrn::memory::gc::sections::GCSafe;
  using qkrn::memory::gc::sections::GCSafeEvent;
  for (int i = 0; i < 12; ++i) ASSERT_NE(table.addNode(object(i), i), nullptr);
  // Set after the additions and removed before TearDown, so that only the regions of rehash() are
  // recorded.
  GCSafe::setTestHook(
      [](GCSafeEvent event, qkrn::thread::ExecEnv*) noexcept { regionEvents.push_back(event); });
  ASSERT_TRUE(table.rehash());
  GCSafe::setTestHook(nullptr);
  // One region for the new array, one for releasing the old one.
  EXPECT_EQ(regionEvents, (std::vector<GCSafeEvent>{GCSafeEvent::kEnter, GCSafeEvent::kLeave,
                                                    GCSafeEvent::kEnter, GCSafeEvent::kLeave}));
}

// The bucket array cannot be enlarged because the allocator refuses: the
// address space of a child is limited just above what it uses.
TEST(WeakHashtableBase, ReallocationFailureRaisesAndKeepsTheTable) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any address-space limit";
#else
  // Runs in a child because the lowered limit applies to the whole process and would hamper the
  // tests after it.
  auto result = qvm::testing::runInChild([] {
    Fakes local;
    fakes = &local;
    WeakHashtableHooks::install(&kFakeHooks);
    WeakHashtableBase table;
    // 2^21 buckets: 16 MiB now, 32 MiB to double.
    if (WeakHashtableBase::init(&table, 1 << 21, 0.75f) == nullptr) _exit(2);
    char objects[4];
    for (int i = 0; i < 4; ++i) table.addNode(&objects[i], i);
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    // The first number in statm is the total size of the address space in pages.
    statm >> pages;
    rlimit limit{};
    // Leaves 8 MiB above the present size, too little for the 32 MiB array. The factor 4096 takes
    // pages to be 4 KiB.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * 4096 + (8 << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    bool grown = table.rehash();
    bool intact = table.capacity() == 1 << 21 && table.count() == 4;
    for (int i = 0; i < 4; ++i)
      intact = intact && (*table.bucketAddress(i))->object() == &objects[i];
    bool raised = local.raised == std::vector<std::string>{"Failed to reallocate hash table."};
    // Exit status 0 means all three checks held and 1 that one failed; 2 and 3 mark a failed
    // set-up. _exit ends the child without running destructors or the parent's remaining tests.
    _exit(!grown && intact && raised ? 0 : 1);
  });
  EXPECT_EQ(result.exitCode(), 0) << result.err;
#endif
}

TEST(WeakHashtableBase, UnboundHooksAreFatal) {
  auto result = qvm::testing::runInChild([] {
    // With null installed, calling a hook ends the process with status 9 and names the unbound
    // hook, so this too needs a child.
    WeakHashtableHooks::install(nullptr);
    WeakHashtableHooks::current().createWeakReference(nullptr);
  });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("WeakGlobalReference.create is not bound"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("runtime/util/WeakHashtableHooks"), std::string::npos);
}

}  // namespace
