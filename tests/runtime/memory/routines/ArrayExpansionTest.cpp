// VR_EXPAND_ARRAY through the compiled-code trampoline with canaries in
// every preserved register: growth in place inside the thread's free-object
// pool, and the cases that must copy instead (the no-in-place flag, a
// shorter array, a neighbour in the way, no own pool, a LARGE array, a SMALL
// one); the kept count clamped to what both arrays hold. The heap walker
// checks the pool's chunks afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"
#include "tests/runtime/memory/routines/RoutinesFixture.h"
#include "tests/runtime/memory/testing/CompiledCall.h"
#include "tests/runtime/memory/testing/HeapWalker.h"

namespace {

using namespace routines;
using qkrn::memory::jalloc::Allocator;
using qkrn::memory::jalloc::engines::normal::FreeObjPoolSettings;
using qvm::testing::callEntry;
using qvm::testing::ThreadRecord;

struct ScopedSettings {
  FreeObjPoolSettings s;
  explicit ScopedSettings(FreeObjPoolSettings v) : s(v) { FreeObjPoolSettings::current = &s; }
  ~ScopedSettings() { FreeObjPoolSettings::current = nullptr; }
};

uint64_t newInts(ThreadRecord& t, int32_t n) {
  const uint64_t ref = Allocator::newArrayOf(t.ee(), prim(qkrn::typedesc::ETC_INT), n);
  auto* e = reinterpret_cast<int32_t*>(array(ref)->elements);
  for (int32_t i = 0; i < n; ++i) e[i] = 1000 + i;
  return ref;
}

uint64_t expand(ThreadRecord& t, uint64_t ref, int32_t n, int32_t keep, int32_t noInPlace) {
  uint64_t clobbered = 0;
  const uint64_t result = callEntry(reinterpret_cast<const void*>(VR_EXPAND_ARRAY), t.ee(), ref,
                                    static_cast<uint32_t>(n), static_cast<uint32_t>(keep),
                                    static_cast<uint32_t>(noInPlace), &clobbered);
  EXPECT_EQ(clobbered, 0u);
  return result;
}

TEST(ArrayExpansion, InPlaceInThePoolOrByCopying) {
  env();
  enum Setup { Fresh, Neighbour, NoPool, Small, Large };
  struct Case {
    const char* what;
    Setup setup;
    int32_t oldLength, newLength, keep, noInPlace;
    bool inPlace;
    int32_t kept;
  };
  const Case cases[] = {
      {"grow", Fresh, 100, 150, 100, 0, true, 100},
      {"grow by one granule", Fresh, 100, 102, 100, 0, true, 100},
      {"grow by two granules", Fresh, 100, 104, 100, 0, true, 100},
      {"grow by three granules", Fresh, 100, 106, 100, 0, true, 100},
      {"grow keeping an odd count", Fresh, 100, 150, 37, 0, true, 37},
      {"keep above both", Fresh, 100, 150, 500, 0, true, 100},
      {"negative keep", Fresh, 100, 150, -5, 0, true, 0},
      {"same length", Fresh, 100, 100, 100, 0, true, 100},
      {"up to the NORMAL bound", Fresh, 100, 2018, 100, 0, true, 100},
      {"flag set", Fresh, 100, 150, 100, 1, false, 100},
      {"shorter", Fresh, 100, 80, 100, 0, false, 80},
      {"shorter odd keep", Fresh, 100, 80, 33, 0, false, 33},
      {"beyond the NORMAL bound", Fresh, 100, 2019, 100, 0, false, 100},
      {"neighbour", Neighbour, 100, 150, 100, 0, false, 100},
      {"no own pool", NoPool, 100, 150, 100, 0, false, 100},
      {"SMALL", Small, 10, 20, 10, 0, false, 10},
      {"LARGE", Large, 3000, 4000, 3000, 0, false, 3000},
  };
  for (const Case& c : cases) {
    ScopedSettings settings({c.setup != NoPool, false, false});
    ThreadRecord t;
    // A NORMAL object first gives the thread its pool and a current chunk.
    ASSERT_NE(newInts(t, 70), 0u);
    const uint64_t old = newInts(t, c.oldLength);
    if (c.setup == Neighbour) newInts(t, 70);
    const uint64_t oldSize = objectSize(old);
    auto* index = t.mm()->pool.index;
    const uint32_t pendingBefore = index->pendingBytes;
    const uint64_t ref = expand(t, old, c.newLength, c.keep, c.noInPlace);
    ASSERT_NE(ref, 0u) << c.what;
    EXPECT_EQ(ref == old, c.inPlace) << c.what;
    EXPECT_EQ(t.pending(), 0u);
    auto* a = array(ref);
    ASSERT_EQ(a->length, static_cast<uint32_t>(c.newLength)) << c.what;
    EXPECT_EQ(a->dimensions, 1);
    EXPECT_EQ(tsWord(ref) & ~0x3ff8u & ~kLarge, kPrimTags);
    const uint64_t need = ((48 + 4 * static_cast<uint64_t>(c.newLength) + 7) & ~7ull);
    EXPECT_GE(objectSize(ref), need) << c.what;
    auto* e = reinterpret_cast<int32_t*>(a->elements);
    for (int32_t i = 0; i < c.newLength; ++i)
      ASSERT_EQ(e[i], i < c.kept ? 1000 + i : 0) << c.what << " at " << i;
    // Past the length up to the cell's end: zero (a grown cell absorbed a
    // free chunk's header).
    EXPECT_TRUE(zeroFrom(ref, 48 + 4 * static_cast<uint64_t>(c.newLength),
                         objectSize(ref) - ((tsWord(ref) & kLarge) ? 8 : 0)))
        << c.what;
    if (c.inPlace) {
      // The pool counts the bytes asked for beyond the old size.
      const uint64_t asked = need + 8 > oldSize ? need + 8 - oldSize : 0;
      EXPECT_EQ(index->pendingBytes - pendingBefore, asked) << c.what;
    } else {
      // The old array is as it was.
      EXPECT_EQ(array(old)->length, static_cast<uint32_t>(c.oldLength));
      EXPECT_EQ(reinterpret_cast<int32_t*>(array(old)->elements)[c.oldLength - 1],
                1000 + c.oldLength - 1);
      // A copy never comes from a heaplet.
      EXPECT_NE(engineOf(ref), Engine::Small) << c.what;
    }
    qvm::testing::HeapWalkOptions walk;
    walk.threads = {t.mm()};
    // Threads of earlier cases left their pools' chunks to the next sweep.
    walk.orphanChunksAllowed = true;
    walk.largeAreas = false;
    const qvm::testing::HeapWalkReport report = qvm::testing::walkHeap(walk);
    EXPECT_TRUE(report.ok()) << c.what << "\n" << report.summary();
  }
}

// A reference array of length 0 carries the leaf tags; grown in place it
// takes the reference tags.
TEST(ArrayExpansion, GrowthInPlaceRewritesTheTags) {
  env();
  ThreadRecord t;
  ASSERT_NE(newInts(t, 70), 0u);
  // An Object[0] from the pool: copied by a 0-to-0 expansion (mode 8 takes
  // the pool), then grown in place.
  const uint64_t empty = Allocator::newArrayOf(t.ee(), objectTD(), 0);
  const uint64_t pooled = expand(t, empty, 0, 0, 1);
  ASSERT_NE(pooled, 0u);
  EXPECT_EQ(engineOf(pooled), Engine::Normal);
  EXPECT_EQ(tsWord(pooled) & ~0x3ff8u, kPrimTags);
  const uint64_t grown = expand(t, pooled, 40, 0, 0);
  EXPECT_EQ(grown, pooled);
  EXPECT_EQ(tsWord(grown) & ~0x3ff8u, kRefTags);
  EXPECT_EQ(array(grown)->length, 40u);
  EXPECT_TRUE(zeroFrom(grown, 48, objectSize(grown)));
}

// A permanent array (formatted outside the heap, as constant literals'
// characters are) is copied: no engine is asked about it, and nothing before
// its header is read (the sanitizer build would see it).
TEST(ArrayExpansion, APermanentArrayIsCopied) {
  env();
  ThreadRecord t;
  ASSERT_NE(newInts(t, 70), 0u);
  const uint64_t bytesNeeded = 48 + 4 * 10;
  auto* memory = static_cast<uint8_t*>(std::malloc(bytesNeeded));
  std::memset(memory, 0, bytesNeeded);
  const qkrn::typedesc::TypeDesc* intTD = prim(qkrn::typedesc::ETC_INT);
  *reinterpret_cast<uint32_t*>(memory) = kPrimTags | 0x2010000u;
  *reinterpret_cast<uint64_t*>(memory + 8) =
      reinterpret_cast<uint64_t>(qkrn::typedesc::builtin::BuiltinTypeDescs::arrayTD());
  *reinterpret_cast<uint64_t*>(memory + 0x18) =
      qkrn::jobject::JavaArray::makeBundle(qkrn::typedesc::ETC_INT, 1);
  *reinterpret_cast<uint64_t*>(memory + 0x20) = 10;
  *reinterpret_cast<uint64_t*>(memory + 0x28) = reinterpret_cast<uint64_t>(intTD);
  for (int32_t i = 0; i < 10; ++i) reinterpret_cast<int32_t*>(memory + 48)[i] = 1000 + i;
  const uint64_t permanent = reinterpret_cast<uint64_t>(memory) + 0x11;
  EXPECT_EQ(Allocator::expandArrayInPlace(t.ee(), 10, permanent, intTD, 1, 20), 0u);
  const uint64_t copy = expand(t, permanent, 20, 10, 0);
  ASSERT_NE(copy, 0u);
  EXPECT_NE(copy, permanent);
  EXPECT_EQ(array(copy)->length, 20u);
  for (int32_t i = 0; i < 20; ++i)
    EXPECT_EQ(reinterpret_cast<int32_t*>(array(copy)->elements)[i], i < 10 ? 1000 + i : 0);
  std::free(memory);
}

// The in-place routines answer none where they cannot grow; a negative new
// length raises on the copying path.
TEST(ArrayExpansion, InPlaceRoutinesAnswerNoneOrTheArray) {
  env();
  ThreadRecord t;
  ASSERT_NE(newInts(t, 70), 0u);
  const qkrn::typedesc::TypeDesc* intTD = prim(qkrn::typedesc::ETC_INT);
  const uint64_t a = newInts(t, 100);
  EXPECT_EQ(Allocator::expandArrayInPool(t.ee(), 100, a, intTD, 1, 99), 0u);
  EXPECT_EQ(Allocator::expandArrayInPool(t.ee(), 100, a, intTD, 1, -1), 0u);
  EXPECT_EQ(Allocator::expandArrayInPlace(t.ee(), 100, a, intTD, 1, 120), a);
  EXPECT_EQ(array(a)->length, 120u);
  const uint64_t large = newInts(t, 5000);
  EXPECT_EQ(Allocator::expandLargeArrayInPlace(t.ee(), 5000, large, intTD, 1, 6000), 0u);
  EXPECT_EQ(Allocator::expandArrayInPlace(t.ee(), 5000, large, intTD, 1, 6000), 0u);
  EXPECT_EQ(Allocator::expandArrayInPool(t.ee(), 5000, large, intTD, 1, 6000), 0u);
  EXPECT_EQ(array(large)->length, 5000u);
  for (int32_t n : {-1, INT32_MIN}) {
    EXPECT_EQ(expand(t, a, n, 5, 0), 0u);
    EXPECT_STREQ(qkrn::excepts::StandardExceptions::lastClassName,
                 "java.lang.NegativeArraySizeException");
    t.clearPending();
  }
}

}  // namespace

namespace {

// Arrays of many sizes grown in place one after another: the pool's chunks
// and the grown arrays still tile their blocks.
TEST(ArrayExpansion, RepeatedGrowthKeepsTheBlocksTiled) {
  env();
  ThreadRecord t;
  uint32_t grown = 0;
  uint64_t seed = 12345;
  for (int i = 0; i < 400; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const auto length = static_cast<int32_t>(60 + (seed >> 33) % 900);
    const uint64_t ref = newInts(t, length);
    const auto newLength = static_cast<int32_t>(length + (seed >> 20) % (2 * length));
    const uint64_t bigger = Allocator::expandArray(t.ee(), ref, newLength, length, 0);
    ASSERT_NE(bigger, 0u);
    grown += bigger == ref;
    qvm::testing::HeapWalkOptions walk;
    walk.threads = {t.mm()};
    // Threads of earlier cases left their pools' chunks to the next sweep.
    walk.orphanChunksAllowed = true;
    walk.largeAreas = false;
    const qvm::testing::HeapWalkReport report = qvm::testing::walkHeap(walk);
    ASSERT_TRUE(report.ok()) << i << " " << length << "->" << newLength << " in place "
                             << (bigger == ref) << "\n"
                             << report.summary();
  }
  EXPECT_GT(grown, 100u);
}

}  // namespace
