// Interface method tables: the uncached lookup over every offset form, the
// incompatible-class tables handed out for receivers lacking an interface,
// the per-site records and class words with their scripted states, and
// threads sharing records and class words. The expected table of each
// (class, interface) pair is the one the world laid out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "runtime/jobject/Eop.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/typechecks/TypeCheckEntries.h"
#include "runtime/typechecks/TypeChecks.h"
#include "tests/runtime/typechecks/TypeWorld.h"
#include "tests/testing/ChildProcess.h"

namespace {

using namespace qkrn::typechecks;
using typeworld::Options;
using typeworld::TypeWorld;

uint64_t addr(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}

// Interfaces A (2 methods) < B (3) and C (0 methods), D (1) alone; classes
// P implements B, Q extends P and adds D, R extends Q, S implements C, N
// implements nothing; every layout option on a copy of Q.
struct IfaceWorld {
  TypeWorld w;
  int a, b, c, d, p, q, r, s, n, wide, negative, far, twinA;
  IfaceWorld() {
    a = w.addInterface("t.A", {}, 2);
    b = w.addInterface("t.B", {a}, 3);
    c = w.addInterface("t.C", {}, 0);
    d = w.addInterface("t.D", {}, 1);
    twinA = w.addInterface("t.A", {}, 2);  // the same name from another loader
    p = w.addClass("t.P", -1, {b});
    q = w.addClass("t.Q", p, {d});
    r = w.addClass("t.R", q);
    s = w.addClass("t.S", -1, {c});
    n = w.addClass("t.N", -1);
    wide = w.addClass("t.Wide", p, {d});
    negative = w.addClass("t.Negative", p, {d});
    far = w.addClass("t.Far", p, {d});
    w.setOptions(wide, Options{true, false, 0});
    w.setOptions(negative, Options{true, true, 0});
    w.setOptions(far, Options{true, false, 0x2100});  // tables 0x10800 bytes away
    w.build();
    w.registerCore();
  }
  std::vector<int> classes() const { return {p, q, r, s, n, wide, negative, far}; }
  std::vector<int> interfaces() const { return {a, b, c, d, twinA}; }
};

TEST(InterfaceTables, LookupFindsEveryLaidOutTableInEveryOffsetForm) {
  IfaceWorld e;
  TypeWorld& w = e.w;
  for (int c : e.classes()) {
    for (int i : e.interfaces()) {
      SCOPED_TRACE(w.shapes[c].name + " / " + w.shapes[i].name);
      uint64_t* expected = w.expectedTable(c, i);
      EXPECT_EQ(InterfaceTypeChecks::findIVMT(w.classOf(c), w.interfaceOf(i)), expected);
      EXPECT_EQ(InterfaceTypeChecks::implementsInterface(w.classOf(c), w.interfaceOf(i)),
                expected != nullptr);
      if (expected != nullptr && w.shapes[i].methods > 0) {
        EXPECT_EQ(expected[0], TypeWorld::tableEntry(c, i, 0));
      }
    }
  }
  // Inherited through the superclass and the superinterface.
  EXPECT_NE(w.expectedTable(e.r, e.a), nullptr);
  // The far class's tables lie beyond 16 bits.
  EXPECT_GT(addr(w.classOf(e.far)) - addr(w.expectedTable(e.far, e.a)), 0xffffu);
}

TEST(InterfaceTables, ReceiversLackingTheInterfaceGetItsIncompatibleClassTable) {
  IfaceWorld e;
  TypeWorld& w = e.w;
  EXPECT_EQ(InterfaceTypeChecks::mightInterfaceCast(0, w.interfaceOf(e.a)), nullptr);
  const uint32_t other = 0x4000;  // an unrelated header bit
  const uint64_t obj = w.newObject(e.n, qkrn::jobject::tags::CHA | other);
  uint64_t* t = InterfaceTypeChecks::mightInterfaceCast(obj, w.interfaceOf(e.b));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, InterfaceMethodTableStubs::tableFor(w.interfaceOf(e.b)));
  for (uint32_t k = 0; k < 3; ++k)
    EXPECT_EQ(t[k], reinterpret_cast<uint64_t>(&__qx__throwICCEStub__));
  EXPECT_EQ(TypeWorld::tsWord(obj), 0x10u | other) << "CHA cleared, the rest kept";
  // A zero-method interface: the word below its descriptor, nothing made.
  EXPECT_EQ(InterfaceMethodTableStubs::tableFor(w.interfaceOf(e.c)),
            reinterpret_cast<uint64_t*>(w.interfaceOf(e.c)) - 1);
  // The same name from another loader is another interface.
  const uint64_t q = w.newObject(e.q);
  EXPECT_EQ(InterfaceTypeChecks::mightInterfaceCast(q, w.interfaceOf(e.a)),
            w.expectedTable(e.q, e.a));
  EXPECT_EQ(InterfaceTypeChecks::mightInterfaceCast(q, w.interfaceOf(e.twinA)),
            InterfaceMethodTableStubs::tableFor(w.interfaceOf(e.twinA)));
}

TEST(InterfaceTables, TheClassWordChangesNoAnswer) {
  IfaceWorld e;
  TypeWorld& w = e.w;
  // Every order of questions, twice: the words the first pass leaves behind
  // answer the second.
  for (int pass = 0; pass < 2; ++pass) {
    for (int c : e.classes()) {
      const uint64_t obj = w.newObject(c);
      for (int i : e.interfaces()) {
        uint64_t* expected = w.expectedTable(c, i);
        if (expected == nullptr) expected = InterfaceMethodTableStubs::tableFor(w.interfaceOf(i));
        EXPECT_EQ(InterfaceTypeChecks::mightInterfaceCast(obj, w.interfaceOf(i)), expected)
            << w.shapes[c].name << " / " << w.shapes[i].name << " pass " << pass;
      }
    }
  }
  EXPECT_EQ(w.classOf(e.far)->interfCastTCache2L, 0u) << "far tables never enter the word";
}

TEST(InterfaceTables, ClearingTheChaBitKeepsBitsOtherThreadsFlip) {
  IfaceWorld e;
  TypeWorld& w = e.w;
  const uint64_t obj = w.newObject(e.n);
  auto* header = qkrn::jobject::JavaObj::headerOfReference(obj);
  std::atomic<bool> go{false};
  std::vector<std::thread> flippers;
  for (int t = 0; t < 8; ++t) {
    flippers.emplace_back([&, t] {
      while (!go.load()) {
      }
      const uint32_t bit = 1u << (16 + t);
      for (int k = 0; k < 20000; ++k) {
        qkrn::jobject::JavaObj::setTags(header, bit);
        qkrn::jobject::JavaObj::clearTags(header, bit);
      }
      if (t % 2 == 0) qkrn::jobject::JavaObj::setTags(header, bit);
    });
  }
  go = true;
  for (int k = 0; k < 20000; ++k) {
    qkrn::jobject::JavaObj::setTags(header, qkrn::jobject::tags::CHA);
    InterfaceTypeChecks::mightInterfaceCast(obj, w.interfaceOf(e.a));
    ASSERT_FALSE(TypeWorld::tsWord(obj) & qkrn::jobject::tags::CHA);
  }
  for (auto& t : flippers) t.join();
  EXPECT_EQ(TypeWorld::tsWord(obj), 0x10u | (0x55u << 16));
}

TEST(InterfaceTables, LongInterfaceIsFatalOnThisPlatform) {
  IfaceWorld e;
  for (bool null : {true, false}) {
    const uint64_t obj = null ? 0 : e.w.newObject(e.p);
    InterfTypeDesc* i = e.w.interfaceOf(e.a);
    qvm::testing::ChildResult child =
        qvm::testing::runInChild([&] { InterfaceTypeChecks::longInterfaceCast(obj, i); });
    const std::string text = child.out + child.err;
    EXPECT_EQ(child.exitCode(), 9);
    EXPECT_NE(text.find("LongInterface should not be used on amd64"), std::string::npos) << text;
    EXPECT_NE(
        text.find(null ? "runtime/jobject/LongInterface:33" : "runtime/jobject/LongInterface:40"),
        std::string::npos)
        << text;
  }
}

// ---- Caches ----

TEST(InterfaceCaches, RecordsAndClassWordsFollowTheScriptedSequences) {
  IfaceWorld e;
  TypeWorld& w = e.w;
  InterfTypeDesc* a = w.interfaceOf(e.a);
  ClassTypeDesc* p = w.classOf(e.p);
  ClassTypeDesc* q = w.classOf(e.q);
  const uint64_t tp = addr(w.expectedTable(e.p, e.a)), tq = addr(w.expectedTable(e.q, e.a));
  const uint64_t dp = addr(p) - tp, dq = addr(q) - tq;
  InterfCast1LCache record{};
  EXPECT_EQ(InterfaceTypeChecks::recordHit(&record, p), nullptr) << "an empty record never hits";
  // Two classes alternating at one site.
  EXPECT_EQ(addr(InterfaceTypeChecks::cachedCast(p, a, &record)), tp);
  EXPECT_EQ(record.negDistanceToTD, -static_cast<int64_t>(dp));
  EXPECT_EQ(record.ivmt, tp);
  EXPECT_EQ(p->interfCastTCache2L, static_cast<uint32_t>(dp << 16 | a->rtINum));
  EXPECT_EQ(addr(InterfaceTypeChecks::cachedCast(q, a, &record)), tq);
  EXPECT_EQ(record.ivmt, tq);
  EXPECT_EQ(q->interfCastTCache2L, static_cast<uint32_t>(dq << 16 | a->rtINum));
  EXPECT_EQ(InterfaceTypeChecks::recordHit(&record, p), nullptr);
  // The second level answers P without a scan: a word naming another
  // distance is taken as it is (a scan would give tp).
  p->interfCastTCache2L = static_cast<uint32_t>((dp + 8) << 16 | a->rtINum);
  EXPECT_EQ(addr(InterfaceTypeChecks::cachedCast(p, a, &record)), tp - 8);
  EXPECT_EQ(record.ivmt, tp - 8);
  p->interfCastTCache2L = 0;
  // A class lacking the interface leaves the record as it was.
  const InterfCast1LCache before = record;
  EXPECT_EQ(InterfaceTypeChecks::cachedCast(w.classOf(e.n), a, &record), nullptr);
  EXPECT_EQ(record.ivmt, before.ivmt);
  EXPECT_EQ(record.negDistanceToTD, before.negDistanceToTD);
  // A far class: right answer, no class word, plain enrichment.
  const uint64_t farObj = w.newObject(e.far);
  InterfCast1LCache farRecord{};
  EXPECT_EQ(VR_WeakInterfCastWithCache(farObj, a, &farRecord), w.expectedTable(e.far, e.a));
  EXPECT_EQ(w.classOf(e.far)->interfCastTCache2L, 0u);
  EXPECT_EQ(VR_EnrichInterfaceWithCache(farObj, a, &farRecord), farObj);
  EXPECT_EQ(qkrn::jobject::Eop::encode(farObj,
                                       addr(w.classOf(e.far)) - addr(w.expectedTable(e.far, e.a))),
            farObj);
}

TEST(InterfaceCaches, NegativeEntriesMoveIntoTheEvictedClass) {
  IfaceWorld e;
  TypeWorld& w = e.w;
  InterfTypeDesc* b = w.interfaceOf(e.b);
  const uint64_t sObj = w.newObject(e.s), nObj = w.newObject(e.n);
  InterfInstanceofCacheEx site{};
  EXPECT_EQ(VR_InterfaceInstanceofEx(sObj, b, &site), nullptr);
  EXPECT_EQ(site.falseClass, addr(w.classOf(e.s)));
  EXPECT_EQ(VR_InterfaceInstanceofEx(nObj, b, &site), nullptr);
  EXPECT_EQ(site.falseClass, addr(w.classOf(e.n)));
  EXPECT_EQ(w.classOf(e.s)->interfInstanceofFalseCache2L, addr(b));
  // Another site answers S from its descriptor and keeps its own entry empty.
  InterfInstanceofCacheEx other{};
  EXPECT_EQ(qkrn_typechecks_instof(sObj, b, &other), -1);
  EXPECT_EQ(other.falseClass, 0u);
  // A hit fills the cast half of the record.
  const uint64_t pObj = w.newObject(e.p);
  EXPECT_EQ(VR_InterfaceInstanceofEx(pObj, b, &other), w.expectedTable(e.p, e.b));
  EXPECT_EQ(other.ivmt, addr(w.expectedTable(e.p, e.b)));
  EXPECT_EQ(qkrn_typechecks_instof(0, b, &other), -1);
  // The class-based site record of VR_iisZ.
  InterfInstanceofCache iis{};
  EXPECT_EQ(VR_iisZ(w.classOf(e.p), b, &iis), 1u);
  EXPECT_EQ(iis.trueClass, addr(w.classOf(e.p)));
  EXPECT_EQ(VR_iisZ(w.classOf(e.n), b, &iis), 0u);
  EXPECT_EQ(VR_iisZ(w.classOf(e.s), b, &iis), 0u);
  EXPECT_EQ(iis.falseClass, addr(w.classOf(e.s)));
  EXPECT_EQ(w.classOf(e.n)->interfInstanceofFalseCache2L, addr(b));
}

TEST(InterfaceCaches, EnrichedReferencesCarryTheDistance) {
  IfaceWorld e;
  TypeWorld& w = e.w;
  InterfTypeDesc* a = w.interfaceOf(e.a);
  InterfTypeDesc* c = w.interfaceOf(e.c);
  const uint64_t obj = w.newObject(e.q);
  const uint64_t d = addr(w.classOf(e.q)) - addr(w.expectedTable(e.q, e.a));
  InterfCast1LCache record{};
  EXPECT_EQ(qkrn_typechecks_cast(nullptr, 0, a, &record), -1);
  EXPECT_EQ(qkrn_typechecks_weakCast(0, a, &record), -1);
  EXPECT_EQ(qkrn::jobject::Eop::encode(0, static_cast<uint64_t>(-1)), 0u);
  EXPECT_EQ(qkrn::jobject::Eop::encode(obj, static_cast<uint64_t>(-1)), obj);
  EXPECT_EQ(qkrn_typechecks_weakCast(obj, a, &record), static_cast<int64_t>(d));
  const uint64_t rich = VR_EnrichInterfaceWithCache(obj, a, &record);
  EXPECT_EQ(rich, (obj << 16) + d);
  EXPECT_EQ(qkrn::jobject::Eop::encode(obj, d), rich);
  EXPECT_EQ(qkrn::jobject::Eop::reference(rich), obj);
  EXPECT_EQ(qkrn::jobject::Eop::reference(obj), obj);
  EXPECT_EQ(qkrn_typechecks_weakCastFromRich(rich, a), static_cast<int64_t>(d));
  EXPECT_EQ(qkrn_typechecks_weakCastFromRich(obj, a), static_cast<int64_t>(d));
  EXPECT_EQ(qkrn_typechecks_weakCastNoCache(obj, a), static_cast<int64_t>(d));
  // A zero-method interface at distance 0: the reference shifted left.
  const uint64_t sObj = w.newObject(e.s);
  InterfCast1LCache cRecord{};
  EXPECT_EQ(VR_EnrichInterfaceWithCache(sObj, c, &cRecord), sObj << 16);
  // Not implementing: the plain reference, and the distance to the
  // incompatible-class table from the weak forms.
  const uint64_t nObj = w.newObject(e.n);
  EXPECT_EQ(VR_EnrichInterfaceWithCache(nObj, a, &record), nObj);
  EXPECT_EQ(
      qkrn_typechecks_weakCastNoCache(nObj, a),
      static_cast<int64_t>(addr(w.classOf(e.n)) - addr(InterfaceMethodTableStubs::tableFor(a))));
  // Every distance the encoding allows round-trips.
  for (uint64_t dist = 0; dist <= 0xfff8; dist += 8) {
    const uint64_t v = qkrn::jobject::Eop::encode(obj, dist);
    ASSERT_EQ(v & 1, 0u);
    ASSERT_EQ(qkrn::jobject::Eop::reference(v), obj);
    ASSERT_EQ(qkrn_typechecks_weakCastFromRich(v, a), static_cast<int64_t>(dist));
  }
}

// Threads casting, testing and calling through shared records and class
// words with objects of five classes: every answer is the scan's.
uint64_t raceWrongAnswers(int threads, long perThread) {
  static IfaceWorld* world = new IfaceWorld();
  IfaceWorld& e = *world;
  TypeWorld& w = e.w;
  const int classes[] = {e.p, e.q, e.r, e.wide, e.negative};
  std::vector<uint64_t> objects;
  for (int c : classes) objects.push_back(w.newObject(c));
  InterfTypeDesc* a = w.interfaceOf(e.a);
  static InterfCast1LCache shared{};
  static InterfInstanceofCacheEx sharedEx{};
  std::atomic<uint64_t> wrong{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      uint64_t seed = 0x9E3779B97F4A7C15ull * (t + 1), bad = 0;
      for (long k = 0; k < perThread; ++k) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        const int which = static_cast<int>(seed % 5);
        const uint64_t obj = objects[which];
        ClassTypeDesc* c = w.classOf(classes[which]);
        uint64_t* expected = w.expectedTable(classes[which], e.a);
        uint64_t* got = (seed >> 8) % 2 == 0 ? InterfaceTypeChecks::cachedCast(c, a, &shared)
                                             : InterfaceTypeChecks::instanceofEx(obj, a, &sharedEx);
        if (got != expected || got[1] != TypeWorld::tableEntry(classes[which], e.a, 1)) ++bad;
      }
      wrong += bad;
    });
  }
  for (auto& t : pool) t.join();
  return wrong.load();
}

TEST(InterfaceCaches, SharedRecordsGiveEveryThreadTheScansAnswer) {
  const char* env = std::getenv("QVM_TYPECHECKS_RACE_OPS");
  const long total = env != nullptr ? std::atol(env) : 4000000;
  EXPECT_EQ(raceWrongAnswers(8, total / 8), 0u);
  // The order without the second table load, for comparison (reported only:
  // whether a torn pair shows depends on the machine's timing).
  InterfaceTypeChecks::singleLoadHitTest = true;
  const uint64_t unmended = raceWrongAnswers(8, total / 8);
  InterfaceTypeChecks::singleLoadHitTest = false;
  std::printf("single-load hit test: %llu wrong answers in %ld operations\n",
              static_cast<unsigned long long>(unmended), total);
}

}  // namespace

namespace {

// The torn pair: writers refill one record, every fill with a table no
// other fill uses and the distance that table determines; readers take
// (table, distance) pairs from it. A pair of two fills would let a class
// lying that distance after the old table hit with another class's table.
uint64_t tornPairs(long perThread) {
  static InterfCast1LCache record{};
  const auto distanceOf = [](uint64_t table) { return (table * 0x9E3779B1u >> 7) & 0xfff8; };
  std::atomic<uint64_t> torn{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> pool;
  for (uint64_t t = 1; t <= 4; ++t) {
    pool.emplace_back([&, t] {
      for (uint64_t k = 1; !stop.load(std::memory_order_relaxed); ++k) {
        const uint64_t table = t << 44 | k << 3;
        InterfaceTypeChecks::fill(&record, distanceOf(table), reinterpret_cast<uint64_t*>(table));
      }
    });
  }
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      uint64_t mine = 0;
      for (long k = 0; k < perThread; ++k) {
        uint64_t table, neg;
        if (InterfaceTypeChecks::loadRecord(&record, &table, &neg) &&
            neg != 0 - distanceOf(table)) {
          ++mine;
        }
      }
      torn += mine;
    });
  }
  for (auto& t : readers) t.join();
  stop = true;
  for (auto& t : pool) t.join();
  return torn.load();
}

TEST(InterfaceCaches, ARecordNeverPairsAnOldTableWithANewDistance) {
  const char* env = std::getenv("QVM_TYPECHECKS_RACE_OPS");
  const long total = env != nullptr ? std::atol(env) : 4000000;
  EXPECT_EQ(tornPairs(total / 4), 0u);
  InterfaceTypeChecks::singleLoadHitTest = true;
  const uint64_t unmended = tornPairs(total / 4);
  InterfaceTypeChecks::singleLoadHitTest = false;
  std::printf("single-load hit test: %llu torn pairs in %ld reads\n",
              static_cast<unsigned long long>(unmended), total);
}

}  // namespace
