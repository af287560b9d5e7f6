/*
 * Checks how numbering turns declared classes into a layout: field offsets and instance sizes,
 * slots of overridable methods, and the slot table that says which method runs for a slot. Each
 * test declares classes in a fresh ModelFixture, numbers one through the fixture or Numerate, then
 * reads offsets, slots, tables and reports back. Numbering a class also numbers its superclasses,
 * so several tests number just the deepest class and still read the ones above it. The remaining
 * tests cover the sort routines, which reach their data only through compare and swap objects, and
 * the ExtraPass checks that mark shared names and pass stubs and aliases down to dependent
 * classes.
 */
#include "compiler/fe/Numerate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/Sorting.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

using testing::ModelFixture;

// Gives -2 both for a method that does not exist and for one that is not a JVirtualMethod, because
// dynamic_cast yields null in either case.
int32_t slotOf(ModelFixture& f, const std::string& cls, const std::string& name,
               const std::string& desc) {
  auto* m = dynamic_cast<JVirtualMethod*>(f.method(cls, name, desc));
  return m == nullptr ? -2 : m->slotIfNumbered();
}

// The cast is unchecked, so the field must exist and be an instance field. Passing a static one
// such as p/D's st would be undefined behaviour.
int32_t offsetOf(ModelFixture& f, const std::string& cls, const std::string& name,
                 const std::string& desc) {
  return static_cast<JInstanceField*>(f.field(cls, name, desc))->number();
}

// Names the class whose method body a receiver of type cls runs for this slot. A negative slot
// becomes a huge index, and at() then throws instead of reading outside the table.
std::string ranAt(ModelFixture& f, const std::string& cls, int32_t slot) {
  JMethod* m = f.get(cls)->slotTable().at(static_cast<size_t>(slot));
  return m->ownerClass()->className().str() + "." + m->nameString().str();
}

TEST(Numbering, ObjectHasTheMonitorWordAndSlotsZeroToFour) {
  ModelFixture f;
  JClass* object = f.numbered("java/lang/Object");
  // The monitor word at offset 0 takes these 4 bytes, so the fields of a direct subclass can start
  // at offset 4.
  EXPECT_EQ(object->instanceSize(), 4);
  auto* monitor = static_cast<JInstanceField*>(object->firstField());
  EXPECT_EQ(monitor->nameString().view(), "<jsync>");
  EXPECT_EQ(monitor->number(), 0);
  // These five methods fill slots 0 to 4, so the first new overridable method below Object gets
  // slot 5, the number that later tests expect.
  EXPECT_EQ(slotOf(f, "java/lang/Object", "clone", "()Ljava/lang/Object;"), 0);
  EXPECT_EQ(slotOf(f, "java/lang/Object", "equals", "(Ljava/lang/Object;)Z"), 1);
  EXPECT_EQ(slotOf(f, "java/lang/Object", "finalize", "()V"), 2);
  EXPECT_EQ(slotOf(f, "java/lang/Object", "hashCode", "()I"), 3);
  EXPECT_EQ(slotOf(f, "java/lang/Object", "toString", "()Ljava/lang/String;"), 4);
  EXPECT_EQ(object->vtableLength(), 5);
  // Constructors are never overridden, and getClass and wait are final in Object, so none of them
  // needs a table entry.
  const int32_t noSlot = JVirtualMethod::kNoSlot;
  EXPECT_EQ(slotOf(f, "java/lang/Object", "<init>", "()V"), noSlot);
  EXPECT_EQ(slotOf(f, "java/lang/Object", "getClass", "()Ljava/lang/Class;"), noSlot);
  EXPECT_EQ(slotOf(f, "java/lang/Object", "wait", "(J)V"), noSlot);
  EXPECT_EQ(object->indexM(), 0);
  // A class that declares nothing inherits the size and the table length unchanged; only indexM
  // goes up by one from its superclass.
  JClass* empty = f.numbered("p/Empty");
  EXPECT_EQ(empty->instanceSize(), 4);
  EXPECT_EQ(empty->vtableLength(), 5);
  EXPECT_EQ(empty->indexM(), 1);
}

// Offsets start at 4, behind the monitor word, and each field is aligned to its own size. In p/A
// the int takes 4 to 8, the long 8 to 16, the short 16 to 18 and the byte 18 to 19. The size stays
// 19 because the end is not rounded up.
TEST(Numbering, FieldLayoutExamples) {
  ModelFixture f;
  f.cls("p/A").field("a", "I").field("b", "J").field("d", "S").field("c", "B");
  f.cls("p/B").field("x", "J").field("y", "B");
  f.cls("p/C").extends("p/A");
  f.cls("p/D").field("s", "Ljava/lang/String;").field("k", "Z").field("st", "J", 0x8);
  EXPECT_EQ(f.numbered("p/A")->instanceSize(), 19);
  EXPECT_EQ(offsetOf(f, "p/A", "a", "I"), 4);
  EXPECT_EQ(offsetOf(f, "p/A", "b", "J"), 8);
  EXPECT_EQ(offsetOf(f, "p/A", "d", "S"), 16);
  EXPECT_EQ(offsetOf(f, "p/A", "c", "B"), 18);
  // The long cannot start at 4, so the byte declared after it fills the gap there and the long
  // goes to 8. In declaration order the long would take 8 to 16 and the byte 16, giving size 17
  // instead of 16.
  EXPECT_EQ(f.numbered("p/B")->instanceSize(), 16);
  EXPECT_EQ(offsetOf(f, "p/B", "y", "B"), 4);
  EXPECT_EQ(offsetOf(f, "p/B", "x", "J"), 8);
  EXPECT_EQ(f.numbered("p/C")->instanceSize(), 19);
  // The reference takes 8 bytes from offset 8, and the boolean sits in the gap at 4. The static
  // long adds nothing; if it were counted, the size would exceed 16.
  EXPECT_EQ(f.numbered("p/D")->instanceSize(), 16);
  EXPECT_EQ(offsetOf(f, "p/D", "k", "Z"), 4);
  EXPECT_EQ(offsetOf(f, "p/D", "s", "Ljava/lang/String;"), 8);
}

// Random field sets: aligned, not overlapping, superclass fields unchanged.
// Ten thousand random field sets, in shards with seeds of their own so that
// every test stays short.
constexpr int kFieldSetShards = 4;
// The parameter is the shard's index, which selects the random seed.
class RandomFieldSets : public ::testing::TestWithParam<int> {};

TEST_P(RandomFieldSets, AreAlignedAndDisjoint) {
  std::mt19937 random(17 + 100 * GetParam());
  const char* kinds[] = {"B", "Z", "S", "C", "I", "F", "J", "D", "Ljava/lang/Object;"};
  // Each shard covers 10000 / 4 = 2500 classes, as 50 rounds of 50 classes with a new fixture for
  // each round.
  for (int round = 0; round < 10000 / kFieldSetShards; round += 50) {
    ModelFixture f;
    for (int c = 0; c < 50; ++c) {
      std::string name = "r/C" + std::to_string(c);
      auto builder = f.cls(name);
      // Builds inheritance chains of five: C0, C5, C10 and so on extend Object, and the others
      // extend the class before them. Layout is thus also tested on top of superclasses whose size
      // is not a multiple of 8.
      if (c % 5 != 0) builder.extends("r/C" + std::to_string(c - 1));
      size_t n = random() % 7;
      for (size_t i = 0; i < n; ++i) builder.field("f" + std::to_string(i), kinds[random() % 9]);
    }
    for (int c = 0; c < 50; ++c) {
      std::string name = "r/C" + std::to_string(c);
      JClass* cls = f.numbered(name);
      JClass* super = cls->superclass();
      int32_t base = super->instanceSize();
      std::vector<std::pair<int32_t, int32_t>> ranges;
      // Only this class's own instance fields are collected; static fields fail the cast, and
      // fields with bit 0x10 are skipped.
      for (IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
        auto* field = dynamic_cast<JInstanceField*>(o);
        if (field == nullptr || (field->bits() & 0x10) != 0) continue;
        int32_t size = Numerate::sizeOfType(field->type);
        int32_t at = field->number();
        ASSERT_EQ(at % size, 0) << name;
        // No field may start before the end of the superclass's instance, so inherited fields keep
        // their offsets and are not overlaid.
        ASSERT_GE(at, base) << name;
        ASSERT_LE(at + size, cls->instanceSize()) << name;
        ranges.push_back({at, at + size});
      }
      // Once ranges are sorted by start, comparing neighbours is enough to find any overlap. Ends
      // are exclusive, so a field may begin exactly where the previous one stops.
      std::sort(ranges.begin(), ranges.end());
      for (size_t i = 1; i < ranges.size(); ++i) ASSERT_LE(ranges[i - 1].second, ranges[i].first);
    }
  }
}

// Range leaves out its end, so the shards are 0 to 3.
INSTANTIATE_TEST_SUITE_P(Shards, RandomFieldSets, ::testing::Range(0, kFieldSetShards));

TEST(Numbering, SlotsOfFinalPrivateConstructorsAndOverrides) {
  ModelFixture f;
  f.cls("p/A")
      .method("<init>", "()V")
      .method("run", "()V")
      .method("fin", "()V", 0x11)
      .method("hidden", "()V", 0x2)
      .method("toString", "()Ljava/lang/String;");
  f.cls("p/B").extends("p/A").method("run", "()V").method("extra", "()V");
  // Access 0x31 includes final. Nothing can override a method of a final class, so own gets no
  // slot although the method itself is not final.
  f.cls("p/F").access(0x31).method("own", "()V");
  f.numbered("p/B");
  f.numbered("p/F");
  const int32_t noSlot = JVirtualMethod::kNoSlot;
  EXPECT_EQ(slotOf(f, "p/A", "<init>", "()V"), noSlot);
  EXPECT_EQ(slotOf(f, "p/A", "hidden", "()V"), noSlot);
  EXPECT_EQ(slotOf(f, "p/A", "fin", "()V"), noSlot);
  // An override reuses the slot of the method it overrides, here Object's slot 4, so the first new
  // method, run, gets 5.
  EXPECT_EQ(slotOf(f, "p/A", "toString", "()Ljava/lang/String;"), 4);
  EXPECT_EQ(slotOf(f, "p/A", "run", "()V"), 5);
  EXPECT_EQ(slotOf(f, "p/B", "run", "()V"), 5);
  EXPECT_EQ(slotOf(f, "p/B", "extra", "()V"), 6);
  EXPECT_EQ(slotOf(f, "p/F", "own", "()V"), noSlot);
  EXPECT_EQ(ranAt(f, "p/B", 5), "p/B.run");
  // p/B does not declare toString, so its table carries over the entry of p/A.
  EXPECT_EQ(ranAt(f, "p/B", 4), "p/A.toString");
}

TEST(Numbering, PackagePrivateMethodsAcrossPackages) {
  ModelFixture f;
  // A (p) package-private m; B (q) m does not override it and takes a new
  // slot; C (p) m overrides A.m and B.m, so it runs for both slots.
  f.cls("p/A").method("m", "()V", 0);
  f.cls("q/B").extends("p/A").method("m", "()V", 0x1);
  f.cls("p/C").extends("q/B").method("m", "()V", 0);
  f.numbered("p/C");
  int32_t a = slotOf(f, "p/A", "m", "()V");
  int32_t b = slotOf(f, "q/B", "m", "()V");
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  // C.m is installed in both slots, but as its own number it reports the one from p/A, the first
  // of the two.
  EXPECT_EQ(slotOf(f, "p/C", "m", "()V"), a);
  // B.m is in another package and does not override A.m, so calls through A's slot on a q/B still
  // run A.m.
  EXPECT_EQ(ranAt(f, "q/B", a), "p/A.m");
  EXPECT_EQ(ranAt(f, "p/C", a), "p/C.m");
  EXPECT_EQ(ranAt(f, "p/C", b), "p/C.m");
}

TEST(Numbering, PackagePrivateOverOfPublicGetsItsOwnSlot) {
  ModelFixture f;
  // Separately compiled: B (q) declares a package-private m over public A.m.
  f.cls("p/A").method("m", "()V", 0x1);
  f.cls("q/B").extends("p/A").method("m", "()V", 0);
  f.cls("p/C").extends("q/B").method("m", "()V", 0x1);
  f.numbered("p/C");
  int32_t a = slotOf(f, "p/A", "m", "()V");
  int32_t b = slotOf(f, "q/B", "m", "()V");
  // One slot could not serve both methods: p/C overrides the public A.m but not the
  // package-private B.m, so on a p/C the two must lead to different bodies.
  EXPECT_NE(a, b);
  // B.m does override the public A.m, so it takes over A's slot as well as getting its own.
  EXPECT_EQ(ranAt(f, "q/B", a), "q/B.m");
  EXPECT_EQ(ranAt(f, "p/C", a), "p/C.m");  // C.m overrides public A.m
  EXPECT_EQ(ranAt(f, "p/C", b), "q/B.m");  // but not B.m, package-private in q
}

TEST(Numbering, AbstractCopiesForMissingInterfaceMethods) {
  ModelFixture f;
  f.cls("p/I").access(0x601).method("x", "()V", 0x401).method("y", "()V", 0x401);
  f.cls("p/Abs").access(0x421).implements("p/I");
  f.cls("p/Con").implements("p/I");
  f.cls("p/J").access(0x601).method("d", "()V", 0x1);  // a default method
  f.cls("p/UsesDefault").implements("p/J");
  f.numbered("p/Abs");
  // An abstract class may leave interface methods open, so nothing is reported. It receives
  // abstract copies instead, which take the next slots after Object's five.
  EXPECT_TRUE(f.reports().empty());
  int32_t x = slotOf(f, "p/Abs", "x", "()V");
  int32_t y = slotOf(f, "p/Abs", "y", "()V");
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  EXPECT_TRUE(f.method("p/Abs", "x", "()V")->isAbstract());
  f.numbered("p/Con");
  // The concrete class gets one report for each interface method it lacks, naming the class, the
  // method and the interface.
  EXPECT_EQ(f.reports(),
            (std::vector<std::string>{"w463 p/Con x ()V p/I", "w463 p/Con y ()V p/I"}));
  f.numbered("p/UsesDefault");
  // Reports accumulate in the fixture, so a count still at 2 means that p/UsesDefault added none.
  EXPECT_EQ(f.reports().size(), 2u);  // relying on a default is not reported
  int32_t d = slotOf(f, "p/UsesDefault", "d", "()V");
  EXPECT_EQ(ranAt(f, "p/UsesDefault", d), "p/J.d");
}

TEST(Numbering, FinalOverrideIsWarnedAndStubsTheClass) {
  ModelFixture f;
  f.cls("p/A").method("m", "()V", 0x11);
  f.cls("p/B").extends("p/A").method("m", "()V", 0x1);
  JClass* b = f.get("p/B");
  // False tells the caller that the class could not be numbered and has become a stub.
  EXPECT_FALSE(Numerate::numberMethods(b));
  EXPECT_EQ(f.reports(),
            (std::vector<std::string>{"w410 p/B class p/B overrides final method p/A.m()V"}));
  ASSERT_NE(b->classAttrBody(), nullptr);
  EXPECT_EQ(b->classAttrBody()->message.view(), "class p/B overrides final method p/A.m()V");
  EXPECT_EQ(b->classAttrBody()->code, stdexc_VerifyError);
  EXPECT_TRUE(b->stateBit(16));
  EXPECT_EQ(b->firstMethod(), nullptr);  // a class stub keeps no members
  // A subclass of the stub becomes the same kind of stub with a copied body.
  f.cls("p/C").extends("p/B");
  JClass* c = f.get("p/C");
  EXPECT_FALSE(Numerate::numberMethods(c));
  EXPECT_TRUE(c->stateBit(16));
  // The copied message still names p/B, where the fault lies, and not p/C.
  EXPECT_EQ(c->classAttrBody()->message.view(), "class p/B overrides final method p/A.m()V");
  // Each stub owns a body node of its own, even though the contents are equal.
  EXPECT_NE(c->classAttrBody()->node, b->classAttrBody()->node);
}

TEST(Numbering, ArithmeticHelpers) {
  struct Align {
    int32_t x, a;
  };
  // The result is the largest power of two, up to 8, that divides the offset: 12 gives 4 because 8
  // does not divide it, and 0 gives the maximum, 8.
  for (Align c : {Align{0, 8}, Align{7, 1}, Align{6, 2}, Align{12, 4}, Align{24, 8}}) {
    EXPECT_EQ(Numerate::offsetAlignment(c.x), c.a) << c.x;
  }
  // 13 needs 3 more bytes to reach 16, the next multiple of 8; an offset that is already aligned
  // needs none.
  EXPECT_EQ(Numerate::gapTo(13, 8), 3);
  EXPECT_EQ(Numerate::gapTo(16, 8), 0);
  EXPECT_EQ(Numerate::alignUp(13, 8), 16);
  EXPECT_EQ(Numerate::sizeOfForm(ty_record), -1);
}

// The insertion sort keeps equal elements in input order, as std::stable_sort.
TEST(Sorting, InsertionSortIsStableShellSortAndQuicksortSort) {
  std::mt19937 random(9);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::pair<int, int>> v(random() % 40);
    // With only five different keys, duplicates are frequent, and the second member records the
    // input position so that a reordering of equal keys shows.
    for (size_t i = 0; i < v.size(); ++i)
      v[i] = {static_cast<int>(random() % 5), static_cast<int>(i)};
    auto expected = v;
    std::stable_sort(expected.begin(), expected.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
    // The insertion and shell sorts ask whether element i belongs after element j, while the
    // quicksort asks whether it belongs before. Both tests are strict, so equal keys answer false.
    struct After final : SortCompare {
      explicit After(std::vector<std::pair<int, int>>& x) : v(x) {}
      bool test(int32_t i, int32_t j) override { return v[size_t(i)].first > v[size_t(j)].first; }
      std::vector<std::pair<int, int>>& v;
    };
    struct Before final : SortCompare {
      explicit Before(std::vector<std::pair<int, int>>& x) : v(x) {}
      bool test(int32_t i, int32_t j) override { return v[size_t(i)].first < v[size_t(j)].first; }
      std::vector<std::pair<int, int>>& v;
    };
    struct Swap final : SortSwap {
      explicit Swap(std::vector<std::pair<int, int>>& x) : v(x) {}
      void swap(int32_t i, int32_t j) override { std::swap(v[size_t(i)], v[size_t(j)]); }
      std::vector<std::pair<int, int>>& v;
    };
    auto a = v, b = v, c = v;
    After ca(a), cb(b);
    Before cc(c);
    Swap sa(a), sb(b), sc(c);
    // The whole pairs are compared here, which also proves stability. For the other two sorts only
    // the keys are checked, since they may reorder equal elements.
    Sorting::insertionSort(int32_t(a.size()), ca, sa);
    EXPECT_EQ(a, expected);
    Sorting::shellSort(int32_t(b.size()), cb, sb);
    Sorting::sort(int32_t(c.size()), cc, sc);
    for (size_t i = 1; i < b.size(); ++i) {
      ASSERT_LE(b[i - 1].first, b[i].first);
      ASSERT_LE(c[i - 1].first, c[i].first);
    }
  }
}

// Counts what each sort asks of its compare and swap objects.
TEST(Sorting, EdgeCasesCountCompareAndSwapCalls) {
  // One object serves as both compare and swap, so the two roles work on the same keys and one
  // pair of counters.
  struct Counting final : SortCompare, SortSwap {
    std::vector<int> keys;
    bool ascendingTest;  // key(i) < key(j) for the quicksort, key(i) > key(j) otherwise
    int compares = 0, swaps = 0;
    bool test(int32_t i, int32_t j) override {
      ++compares;
      return ascendingTest ? keys[size_t(i)] < keys[size_t(j)] : keys[size_t(i)] > keys[size_t(j)];
    }
    void swap(int32_t i, int32_t j) override {
      ++swaps;
      std::swap(keys[size_t(i)], keys[size_t(j)]);
    }
  };
  enum Algorithm { kQuick, kShell, kInsertion };
  struct Case {
    Algorithm algorithm;
    std::vector<int> keys;
    int compares;  // -1: not checked
    int swaps;
  };
  // Insertion sort of 3, 1, 2: comparing 3 with 1 swaps them, giving 1, 3, 2; comparing 3 with 2
  // swaps again, giving 1, 2, 3; comparing 1 with 2 changes nothing. That makes 3 compares and 2
  // swaps.
  const Case cases[] = {
      {kQuick, {}, 0, 0},
      {kQuick, {7}, 0, 0},
      {kShell, {7}, 0, 0},
      {kInsertion, {7}, 0, 0},
      {kInsertion, {1, 2, 3, 4, 5}, 4, 0},  // already sorted: n - 1 compares
      {kShell, {2, 1}, 1, 1},               // one pass with gap 1
      {kShell, {1, 2}, 1, 0},
      {kQuick, {3, 3, 3, 3, 3}, -1, -1},  // equal elements: ends
      {kQuick, {5, 1, 4, 2, 3}, -1, -1},
      {kInsertion, {3, 1, 2}, 3, 2},
  };
  for (const Case& c : cases) {
    Counting counting;
    counting.keys = c.keys;
    // The direction must match the algorithm, or the keys would come out in descending order.
    counting.ascendingTest = c.algorithm == kQuick;
    int32_t n = int32_t(c.keys.size());
    if (c.algorithm == kQuick) Sorting::sort(n, counting, counting);
    if (c.algorithm == kShell) Sorting::shellSort(n, counting, counting);
    if (c.algorithm == kInsertion) Sorting::insertionSort(n, counting, counting);
    std::vector<int> sorted = c.keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(counting.keys, sorted) << c.algorithm;
    if (c.compares >= 0) {
      EXPECT_EQ(counting.compares, c.compares) << c.algorithm << " n=" << n;
    }
    if (c.swaps >= 0) {
      EXPECT_EQ(counting.swaps, c.swaps) << c.algorithm << " n=" << n;
    }
  }
}

// The class-file parser's table of pairs: sorted by the quicksort, entries
// exchanged by copying through a third record.
TEST(Sorting, PairRecordsSwapByCopying) {
  const char* names[] = {"d", "b", "e", "a", "c"};
  std::vector<PairRecord> table(5);
  // The second member points at the array element that holds the first member's pointer, so after
  // sorting it can be checked that each pair is still intact.
  for (size_t i = 0; i < table.size(); ++i) table[i] = PairRecord{names[i], &names[i]};
  struct ByName final : SortCompare {
    explicit ByName(std::vector<PairRecord>& t) : table(t) {}
    bool test(int32_t i, int32_t j) override {
      // Compares the characters; comparing the raw pointers would order the records by address.
      return std::string_view(static_cast<const char*>(table[size_t(i)].first)) <
             std::string_view(static_cast<const char*>(table[size_t(j)].first));
    }
    std::vector<PairRecord>& table;
  } compare(table);
  struct ByCopy final : SortSwap {
    explicit ByCopy(std::vector<PairRecord>& t) : table(t) {}
    void swap(int32_t i, int32_t j) override {
      PairRecord temporary;
      // The pair at i must be saved first, because the next copy overwrites it.
      temporary.copyFrom(table[size_t(i)]);
      // The copy from j to i happens inside this check, which also confirms that copyFrom returns
      // its target. Removing the check would break the exchange.
      EXPECT_EQ(&table[size_t(i)].copyFrom(table[size_t(j)]), &table[size_t(i)]);
      table[size_t(j)].copyFrom(temporary);
    }
    std::vector<PairRecord>& table;
  } swap(table);
  Sorting::sort(5, compare, swap);
  std::string order;
  for (const PairRecord& r : table) {
    order += static_cast<const char*>(r.first);
    EXPECT_EQ(*static_cast<const char* const*>(r.second), r.first);  // pairs stay together
  }
  EXPECT_EQ(order, "abcde");
  Numerate::init();
  EXPECT_TRUE(Sorting::initialised());  // numbering initialises the sorting module
}

}  // namespace
}  // namespace qjit::fe

namespace qjit::fe {
namespace {

TEST(ExtraPassTest, SharedNamesMainAndStubPropagation) {
  ModelFixture f;
  f.cls("p/M")
      .method("f", "(I)V")
      .method("f", "(J)V")
      .method("g", "()V")
      .method("main", "([Ljava/lang/String;)V", 0x9)
      .field("f", "I");
  f.cls("p/N").method("main", "([Ljava/lang/String;)V", 0x8);
  JClass* m = f.get("p/M");
  ExtraPass::checkClass(m);
  // Bit 0x20 marks a method whose name another method of the same class shares, whatever the
  // descriptors; g is alone and stays unmarked.
  EXPECT_NE(f.method("p/M", "f", "(I)V")->bits() & 0x20, 0u);
  EXPECT_NE(f.method("p/M", "f", "(J)V")->bits() & 0x20, 0u);
  EXPECT_EQ(f.method("p/M", "g", "()V")->bits() & 0x20, 0u);
  EXPECT_EQ(f.field("p/M", "f", "I")->bits() & 0x20, 0u);  // fields are a list of their own
  // State bit 20 records that the class has a public static main taking a String array. Access 0x9
  // is public and static, while p/N's 0x8 is static only.
  EXPECT_TRUE(m->stateBit(20));
  JClass* n = f.get("p/N");
  ExtraPass::checkClass(n);
  EXPECT_FALSE(n->stateBit(20));                           // main is not public
  EXPECT_EQ(m->moduleObject()->flags() & (1u << 11), 0u);  // checked once

  // A class whose interface is a class stub becomes the same kind of stub.
  f.cls("p/I").access(0x601);
  f.cls("p/Impl").implements("p/I");
  // The interface must be a stub before propagation runs on p/Impl, which then takes over its
  // error code.
  f.get("p/I")->stubClassWithThrow(stdexc_NoClassDefFoundError, NameTable::intern("p/I"));
  JClass* impl = f.get("p/Impl");
  EXPECT_TRUE(ExtraPass::propagateStubs(impl));
  EXPECT_TRUE(impl->stateBit(16));
  EXPECT_EQ(impl->classAttrBody()->code, stdexc_NoClassDefFoundError);
  // A class whose superclass is an alias becomes an alias of it.
  f.cls("p/Sub").extends("p/Target");
  JClass* target = f.get("p/Target");
  JClass* other = f.get("p/Other");
  pcK::setCurrentNumber(target->number);
  target->addRef(other, 0, false);
  // Turns p/Target into an alias, which p/Sub then meets as its superclass.
  target->makeSpecial(other);
  JClass* sub = f.get("p/Sub");
  // An alias gets no field layout of its own, so numbering the fields stops with false.
  EXPECT_FALSE(Numerate::numberFields(sub));
  EXPECT_TRUE(sub->stateBit(19));
  // The alias leads to the direct superclass and not on to p/Other, which p/Target itself stands
  // for.
  EXPECT_EQ(sub->specialTarget(), target);
}

}  // namespace
}  // namespace qjit::fe
