// Operand values of the baseline code generator, the baseline type adapter,
// and the member-table order of the class-file reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/Sorting.h"
#include "compiler/baseline/BaselineTypeAdapter.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/MemberSortComparator.h"
#include "compiler/u/OperandFactory.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::u {
namespace {

using testing::failureOf;
using testing::ModelFixture;

TEST(OperandFactory, CountValuesAndTypeIndexesPrintTheirTexts) {
  ModelFixture f;
  struct Case {
    int32_t count;
    const char* text;
  };
  const Case cases[] = {{3, "varargs<3>"},
                        {0, "varargs<0>"},
                        {1, "varargs<1>"},
                        {-7, "varargs<-7>"},
                        {INT32_MAX, "varargs<2147483647>"},
                        {INT32_MIN, "varargs<-2147483648>"}};
  for (const Case& c : cases) {
    const CodeGenOperand* op = OperandFactory::varargsCount(c.count);
    EXPECT_EQ(op->toString(), c.text);
    auto* count = dynamic_cast<const VarArgCount*>(op);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->count(), c.count);
  }
  EXPECT_NE(OperandFactory::varargsCount(3), OperandFactory::varargsCount(3));

  f.cls("p/q/Target");
  fe::JClass* target = f.get("p/q/Target");
  const CodeGenOperand* index = OperandFactory::tdIndex32(target);
  EXPECT_EQ(index->toString(), "TDIndex32(p/q/Target)");
  EXPECT_EQ(dynamic_cast<const TDIndexSymbol*>(index)->typeClass(), target);
  EXPECT_EQ(OperandFactory::tdIndex32(f.get("java/lang/Object"))->toString(),
            "TDIndex32(java/lang/Object)");
  EXPECT_NE(failureOf([] { OperandFactory::tdIndex32(nullptr); }), "no failure");
}

TEST(BaselineTypeAdapter, ClassifiesTypeValuesTypeReferencesAndMembers) {
  ModelFixture f;
  f.cls("p/Plain").field("x", "I").method("m", "()V");
  fe::JClass* plain = f.get("p/Plain");
  fe::JClass* special = f.get("p/Special");
  special->setStateBit(18);
  f.cls("p/Sub").extends("p/Special").method("s", "()V");
  fe::JClass* sub = f.get("p/Sub");

  BaselineTypeAdapter adapter;
  BaselineTypeValue* value = adapter.makeTypeValue(5, plain);
  EXPECT_EQ(value->kind(), 5);
  EXPECT_EQ(value->reference(), plain);
  EXPECT_NE(adapter.makeTypeValue(5, plain), value);

  fe::IRType* plainArray = fe::pcO::arrayTypeOf(plain, 2);
  fe::IRType* specialArray = fe::pcO::arrayTypeOf(special, 1);
  struct Case {
    const char* what;
    fe::IRItem* object;
    int32_t expected;
  };
  const Case cases[] = {
      {"type value", value, 1},
      {"plain class", plain, 0},
      {"special class", special, 2},
      {"subclass of a special class", sub, 2},
      {"array of a plain class", plainArray, 0},
      {"array of a special class", specialArray, 2},
      {"primitive type", fe::pcK::intType(), 0},
      {"field of a plain class", f.field("p/Plain", "x", "I"), 0},
      {"method of a plain class", f.method("p/Plain", "m", "()V"), 0},
      {"method of a subclass of a special class", f.method("p/Sub", "s", "()V"), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(adapter.classify(c.object), c.expected) << c.what;

  fe::IRObject* plainObject = fe::pcO::newObject(fe::ob_cons, plain->number);
  EXPECT_EQ(failureOf([&] { adapter.classify(plainObject); }), "Q2C_GUARD_TRAP");
  EXPECT_EQ(failureOf([&] { adapter.classify(nullptr); }), "Q2C_GUARD_TRAP");

  fe::JMethod* m = f.method("p/Plain", "m", "()V");
  EXPECT_EQ(adapter.asTypeRef(plain), plain);
  EXPECT_EQ(adapter.asTypeRef(nullptr), nullptr);
  EXPECT_EQ(adapter.asMember(m), m);
  EXPECT_EQ(adapter.asMember(nullptr), nullptr);
  EXPECT_EQ(failureOf([&] { adapter.asTypeRef(m); }), "Q2C_GUARD_TRAP");
  EXPECT_EQ(failureOf([&] { adapter.asTypeRef(value); }), "Q2C_GUARD_TRAP");
  EXPECT_EQ(failureOf([&] { adapter.asMember(plain); }), "Q2C_GUARD_TRAP");
  EXPECT_EQ(failureOf([&] { adapter.asMember(plainObject); }), "Q2C_GUARD_TRAP");

  EXPECT_EQ(adapter.secondOf(plain, m), m);
  EXPECT_EQ(adapter.secondOfB(plain, nullptr), nullptr);
  EXPECT_EQ(adapter.firstOf(plain, m), plain);
}

// Sorts the table with the product's insertion sort through the comparator.
std::vector<int32_t> sortedOrder(std::vector<MemberTableEntry>& table) {
  std::vector<int32_t> order(table.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  MemberSortComparator compare(table);
  struct Swap final : fe::SortSwap {
    std::vector<MemberTableEntry>& table;
    std::vector<int32_t>& order;
    Swap(std::vector<MemberTableEntry>& t, std::vector<int32_t>& o) : table(t), order(o) {}
    void swap(int32_t i, int32_t j) override {
      std::swap(table[static_cast<size_t>(i)], table[static_cast<size_t>(j)]);
      std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
    }
  } swap(table, order);
  fe::Sorting::insertionSort(static_cast<int32_t>(table.size()), compare, swap);
  return order;
}

TEST(MemberSortComparator, NameThenSignatureInByteOrder) {
  ModelFixture f;
  auto n = [](const char* s) { return fe::NameTable::intern(s); };
  struct Case {
    const char* what;
    MemberTableEntry a, b;
    bool aAfterB;
  };
  const Case cases[] = {
      {"names decide", {n("b"), n("()V")}, {n("a"), n("()V")}, true},
      {"names decide before signatures", {n("a"), n("(Z)V")}, {n("b"), n("()V")}, false},
      {"prefix sorts first", {n("ab"), fe::Name()}, {n("a"), fe::Name()}, true},
      {"bytes compare unsigned", {n("\xC3\xA9"), fe::Name()}, {n("z"), fe::Name()}, true},
      {"same name, signature decides", {n("m"), n("(J)V")}, {n("m"), n("(I)V")}, true},
      {"same name, smaller signature", {n("m"), n("(I)V")}, {n("m"), n("(J)V")}, false},
      {"same name and signature", {n("m"), n("()V")}, {n("m"), n("()V")}, false},
      {"no signature on i: names only", {n("m"), fe::Name()}, {n("m"), n("()V")}, false},
      {"signature on i, none on j", {n("m"), n("()V")}, {n("m"), fe::Name()}, true},
      {"empty name", {n(""), fe::Name()}, {n("a"), fe::Name()}, false},
  };
  for (const Case& c : cases) {
    std::vector<MemberTableEntry> table = {c.a, c.b};
    MemberSortComparator compare(table);
    EXPECT_EQ(compare.test(0, 1), c.aAfterB) << c.what;
  }
  std::vector<MemberTableEntry> one = {{n("x"), fe::Name()}};
  MemberSortComparator compare(one);
  EXPECT_NE(failureOf([&] { compare.test(0, 1); }), "no failure");
  EXPECT_NE(failureOf([&] { compare.test(-1, 0); }), "no failure");
}

TEST(MemberSortComparator, InsertionSortIsStableAndMatchesStdStableSort) {
  ModelFixture f;
  std::mt19937 random(42);
  const char* names[] = {"<init>", "a", "b", "hashCode", "equals", "\xE2\x82\xAC"};
  const char* signatures[] = {"()V", "(I)V", "(Ljava/lang/Object;)Z", "()I"};
  for (int round = 0; round < 50; ++round) {
    std::vector<MemberTableEntry> table;
    size_t n = 1 + random() % 40;
    for (size_t i = 0; i < n; ++i) {
      table.push_back({fe::NameTable::intern(names[random() % 6]),
                       fe::NameTable::intern(signatures[random() % 4])});
    }
    std::vector<std::pair<std::string, std::string>> texts;
    for (const MemberTableEntry& e : table) texts.emplace_back(e.name.str(), e.signature.str());
    std::vector<int32_t> expected(n);
    for (size_t i = 0; i < n; ++i) expected[i] = static_cast<int32_t>(i);
    std::stable_sort(expected.begin(), expected.end(), [&](int32_t x, int32_t y) {
      // Unsigned byte order of std::string comparison matches the kernel's.
      return texts[static_cast<size_t>(x)] < texts[static_cast<size_t>(y)];
    });
    EXPECT_EQ(sortedOrder(table), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace qjit::u
