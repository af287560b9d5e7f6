// The small records of the front end: object sets, growable reference
// lists, class-constant resolution and the name-table's buffer growth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/ObjList.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/fe/AttrTable.h"
#include "compiler/fe/CounterReset.h"
#include "compiler/fe/KnownMethodSet.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/known/KnownNames.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

using testing::failureOf;
using testing::ModelFixture;

// Fills a set from newSet and one from newSmallSet with the same 30 names in opposite orders, so
// equality has to depend on the elements and not on the factory or the order of insertion. The
// later steps change b and leave a as it is, as the fixed side of each comparison.
TEST(AttrTable, SetsCompareByTheirElements) {
  ModelFixture f;
  std::vector<Name> names;
  for (int i = 0; i < 30; ++i) names.push_back(NameTable::intern("n" + std::to_string(i)));
  AttrTable<Name>* a = AttrCache::newSet<Name>();
  AttrTable<Name>* b = AttrCache::newSmallSet<Name>();
  EXPECT_TRUE(a->add(names[0]));
  EXPECT_FALSE(a->add(names[0]));
  EXPECT_EQ(a->size(), 1);
  // Equal texts that are different names are the same element.
  EXPECT_TRUE(a->contains(NameTable::makeName("n0")));
  EXPECT_FALSE(a->contains(Name()));
  for (int i = 1; i < 30; ++i) a->add(names[static_cast<size_t>(i)]);
  for (int i = 29; i >= 0; --i) b->add(names[static_cast<size_t>(i)]);
  EXPECT_TRUE(a->equals(b));
  EXPECT_TRUE(b->equals(a));
  EXPECT_TRUE(a->equals(a));
  EXPECT_FALSE(a->equals(nullptr));
  EXPECT_TRUE(b->remove(names[3]));
  EXPECT_FALSE(b->remove(names[3]));
  EXPECT_FALSE(a->equals(b));
  // Removing n3 left b with 29 elements. Adding one foreign name brings it back to 30, so the
  // sizes agree again and a comparison by size alone would answer true.
  b->add(NameTable::intern("other"));
  EXPECT_EQ(a->size(), b->size());
  EXPECT_FALSE(a->equals(b));
  int32_t seen = 0;
  for (auto it = a->keys(); it.hasNext(); it.next()) ++seen;
  EXPECT_EQ(seen, 30);
}

// growBuffer leaves a buffer alone when the request fits, and otherwise takes the larger of twice
// the capacity and the request: 57 on 56 gives 112, while 300 exceeds 112 and gives 300. Text
// written before the call must still be there after the growth.
TEST(NameTable, BuffersGrowFromTheirDefaultCapacity) {
  ModelFixture f;
  struct Case {
    int32_t capacity, n, result;
  };
  for (const Case& k :
       {Case{56, 40, 56}, Case{56, 57, 112}, Case{56, 300, 300}, Case{64, 65, 128}}) {
    TextBuffer buffer(k.capacity);
    buffer.append(std::string_view("keep"));
    NameTable::growBuffer(buffer, k.n);
    EXPECT_EQ(buffer.capacity(), k.result) << k.capacity << " " << k.n;
    EXPECT_EQ(buffer.view(), "keep");
  }
  TextBuffer small(10);
  // A buffer of capacity 10 cannot grow: asking for 11 fails with an assertion, while asking for
  // 10 needs no growth and so passes.
  EXPECT_EQ(failureOf([&] { NameTable::growBuffer(small, 11); }), "assert");
  NameTable::growBuffer(small, 10);
  EXPECT_EQ(small.capacity(), 10);
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments. A table made without a size starts at 11, and a given size is taken as it is, even
  // 1.
  EXPECT_EQ((u::Hashtable::newTable<Name, int32_t>()->capacity()), 11);
  EXPECT_EQ((u::Hashtable::newTableSized<Name, int32_t>(1)->capacity()), 1);
}

TEST(ObjList, GrowsMovesAndCompares) {
  struct Grow {
    int32_t increment, n, length;
  };
  // The lengths fit a list that starts with 10 slots. Increment 0 doubles it, so 11 gives 20;
  // increment 3 adds three, so 11 gives 13. A request beyond that step, such as 25 or 14, becomes
  // the length itself.
  for (const Grow& g :
       {Grow{0, 11, 20}, Grow{0, 25, 25}, Grow{0, 10, 10}, Grow{3, 11, 13}, Grow{3, 14, 14}}) {
    ObjList list;
    list.setIncrement(g.increment);
    list.ensureCapacity(g.n);
    EXPECT_EQ(list.length(), g.length) << g.increment << " " << g.n;
  }
  int values[4] = {0, 1, 2, 3};
  auto make = [&] {
    ObjList l;
    for (int& v : values) l.add(&v);
    return l;
  };
  auto contents = [&](const ObjList& l) {
    std::string out;
    for (int32_t i = 0; i < l.count(); ++i) out += std::to_string(*static_cast<int*>(l.at(i)));
    return out;
  };
  struct Move {
    int32_t from, to;
    const char* result;
  };
  // The target is the index the element has after the move, with the ones between shifting by one
  // place. Moving 0 to 3 gives 1230, where a swap would give 3120.
  for (const Move& m :
       {Move{0, 3, "1230"}, Move{3, 0, "3012"}, Move{1, 1, "0123"}, Move{2, 1, "0213"}}) {
    ObjList l = make();
    l.move(m.from, m.to);
    EXPECT_EQ(contents(l), m.result) << m.from << "->" << m.to;
  }
  ObjList a = make(), b = make();
  EXPECT_TRUE(a.equals(b));
  b.move(0, 1);
  EXPECT_FALSE(a.equals(b));
  ObjList big;
  for (int i = 0; i < 25; ++i) big.add(&values[i % 4]);
  EXPECT_EQ(big.count(), 25);
  // Adding 25 elements one at a time doubles 10 to 20 and then to 40. length() is the number of
  // slots, count() the number of elements in use.
  EXPECT_EQ(big.length(), 40);
  // Index 25 lies within the 40 slots but past the last element, so the bound that at() checks is
  // the count. rfind from position 0 tests that the failure text begins with these words.
  EXPECT_EQ(failureOf([&] { big.at(25); }).rfind("array index", 0), 0u);
}

// A class file's pool of class entries (tag 7) naming Utf8 entries, and one
// string entry (tag 8): #1 p/Target, #3 [[Lp/Target;, #5 [I, #7 String.
u::ClassFileRecord* classPool() {
  u::ClassFileRecord* r = u::ClassFileRecord::create();
  auto utf8 = [](const char* text) {
    u::ConstantPoolEntry e;
    e.tagByte = 1;
    e.textName = NameTable::intern(text);
    return e;
  };
  auto classRef = [](uint16_t nameIndex) {
    u::ConstantPoolEntry e;
    e.tagByte = 7;
    e.index2Value = nameIndex;
    return e;
  };
  u::ConstantPoolEntry string;
  string.tagByte = 8;
  string.index1Value = 2;
  // Pool indexes start at 1, so slot 0 holds an empty entry. Each class entry names the Utf8 entry
  // right after it, and the count of 8 set below includes slot 0.
  r->constantPool = {u::ConstantPoolEntry{}, classRef(2), utf8("p/Target"), classRef(4),
                     utf8("[[Lp/Target;"),   classRef(6), utf8("[I"),       string};
  r->constantPoolCount = static_cast<uint16_t>(r->constantPool.size());
  return r;
}

TEST(ClassConstants, ResolveOnceToClassesOrArrayTypes) {
  ModelFixture f;
  f.cls("p/User");
  JClass* user = f.get("p/User");
  // A class without a class file has no class constants.
  EXPECT_EQ(failureOf([&] { user->cpClassRef(1); }), "assert at src/fe/pcO:1226");
  u::ClassFileRecord* pool = classPool();
  ObjectModelAttrs::setClassFile(user, pool);
  pcK::setCurrentNumber(user->number);
  IRType* target = user->cpClassRef(1);
  EXPECT_EQ(target, f.get("p/Target"));
  // The answer is also kept in the pool record, under the index of the class entry, so the later
  // call for 1 has no need of the name.
  EXPECT_EQ(pool->resolvedAt(1), target);
  ASSERT_NE(user->findRef(f.get("p/Target")), nullptr);
  auto* array = dynamic_cast<JArrayType*>(user->cpClassRef(3));
  ASSERT_NE(array, nullptr);
  // elem is the innermost class and dims the number of brackets: [[Lp/Target; is one array type,
  // not an array of another array type.
  EXPECT_EQ(array->dims, 2);
  EXPECT_EQ(array->elem, f.get("p/Target"));
  auto* ints = dynamic_cast<JArrayType*>(user->cpClassRef(5));
  ASSERT_NE(ints, nullptr);
  EXPECT_EQ(ints->elem, pcK::intType());
  // Cached: answered again without reading the name (changed here), even
  // without nameCache.
  pool->constantPool[2].textName = NameTable::intern("p/Other");
  user->nameCache = nullptr;
  EXPECT_EQ(user->cpClassRef(1), target);
  EXPECT_FALSE(f.isDeclared("p/Other"));
  EXPECT_EQ(failureOf([&] { user->cpClassRef(7); }), "assert at src/fe/pcO:1226");
}

TEST(KnownNames, MathematicalMethodRowsByName) {
  ModelFixture f;
  {
    auto math = f.cls("java/lang/Math");
    for (const char* name : {"sin", "cos", "tan", "asin", "acos", "atan", "exp", "log", "sqrt",
                             "ceil", "floor", "rint", "abs"}) {
      math.method(name, "(D)D", 0x9);
    }
    math.method("atan2", "(DD)D", 0x9)
        .method("pow", "(DD)D", 0x9)
        .method("IEEEremainder", "(DD)D", 0x9)
        .method("abs", "(F)F", 0x9)
        .method("sin", "(F)F", 0x9);
  }
  f.cls("java/lang/StrictMath").method("sin", "(D)D", 0x9);
  struct Case {
    const char* cls;
    const char* name;
    const char* descriptor;
    int32_t k;
    bool known;
  };
  // The number picks one known method, and class, name and descriptor all have to agree with it.
  // sin is 12, so 13 fails for it, as do the float version and StrictMath's sin under 12.
  const Case cases[] = {
      {"java/lang/Math", "sin", "(D)D", 12, true},
      {"java/lang/Math", "sin", "(D)D", 13, false},
      {"java/lang/Math", "tan", "(D)D", 14, true},
      {"java/lang/Math", "pow", "(DD)D", 25, true},
      {"java/lang/Math", "sin", "(F)F", 12, false},
      {"java/lang/StrictMath", "sin", "(D)D", 12, false},
      {"java/lang/Math", "sin", "(D)D", 11, false},
      {"java/lang/Math", "sin", "(D)D", 27, false},
  };
  for (const Case& k : cases) {
    JMethod* m = f.method(k.cls, k.name, k.descriptor);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(known::KnownNames::isKnownMethod(m, k.k), k.known)
        << k.cls << "." << k.name << k.descriptor << " " << k.k;
  }
}

// The known method set: Object.equals, Vector.elementAt, Vector.size and
// Hashtable.get by name and descriptor in their own classes.
TEST(KnownNames, KnownMethodSetByName) {
  ModelFixture f;
  f.cls("java/util/Vector")
      .method("elementAt", "(I)Ljava/lang/Object;", 0x1)
      .method("size", "()I", 0x1)
      .method("equals", "(Ljava/lang/Object;)Z", 0x1);
  f.cls("java/util/Hashtable")
      .method("get", "(Ljava/lang/Object;)Ljava/lang/Object;", 0x1)
      .method("size", "()I", 0x1);
  // p/Vector shares its simple name and its method with java/util/Vector, which shows that the set
  // goes by the full class name.
  f.cls("p/Vector").method("size", "()I", 0x1);
  struct Case {
    const char* cls;
    const char* name;
    const char* descriptor;
    bool inSet;
  };
  const Case cases[] = {
      {"java/lang/Object", "equals", "(Ljava/lang/Object;)Z", true},
      {"java/lang/Object", "hashCode", "()I", false},
      {"java/util/Vector", "elementAt", "(I)Ljava/lang/Object;", true},
      {"java/util/Vector", "size", "()I", true},
      {"java/util/Vector", "equals", "(Ljava/lang/Object;)Z", false},  // not Object's
      {"java/util/Hashtable", "get", "(Ljava/lang/Object;)Ljava/lang/Object;", true},
      {"java/util/Hashtable", "size", "()I", false},
      {"p/Vector", "size", "()I", false},
  };
  for (const Case& k : cases) {
    JMethod* m = f.method(k.cls, k.name, k.descriptor);
    ASSERT_NE(m, nullptr) << k.cls << "." << k.name;
    EXPECT_EQ(KnownMethodSet::contains(m), k.inSet) << k.cls << "." << k.name << k.descriptor;
  }
  EXPECT_TRUE(known::KnownNames::isKnownMethod(f.method("java/util/Vector", "size", "()I"), 3));
  EXPECT_FALSE(known::KnownNames::isKnownMethod(f.method("java/util/Vector", "size", "()I"), 2));
  EXPECT_FALSE(known::KnownNames::isKnownMethod(f.method("java/util/Vector", "size", "()I"), 0));
  EXPECT_FALSE(known::KnownNames::isKnownMethod(f.method("java/util/Vector", "size", "()I"), 5));
}

TEST(CounterReset, ClearsTheCount) {
  // Starts from a nonzero value so that a clear() without effect would fail the test.
  u::TimingCounter counter{41};
  CounterReset::clear(counter);
  EXPECT_EQ(counter.count, 0);
}

}  // namespace
}  // namespace qjit::fe
