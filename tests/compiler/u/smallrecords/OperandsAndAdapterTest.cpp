// Operand values of the baseline code generator and the member-table order
// of the class-file reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/Sorting.h"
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

// The cases span zero, a negative count and both ends of int32_t, so the text has to be printed
// from a signed 32-bit value: INT32_MIN must read -2147483648, not wrap or lose its sign.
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
    // The factory hands out the base type, so the cast checks which operand was made. It is an
    // ASSERT because the next line dereferences the result.
    auto* count = dynamic_cast<const VarArgCount*>(op);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->count(), c.count);
  }
  // Compares pointers, not values: two calls with the same count must give two distinct operands.
  EXPECT_NE(OperandFactory::varargsCount(3), OperandFactory::varargsCount(3));

  f.cls("p/q/Target");
  fe::JClass* target = f.get("p/q/Target");
  const CodeGenOperand* index = OperandFactory::tdIndex32(target);
  EXPECT_EQ(index->toString(), "TDIndex32(p/q/Target)");
  EXPECT_EQ(dynamic_cast<const TDIndexSymbol*>(index)->typeClass(), target);
  EXPECT_EQ(OperandFactory::tdIndex32(f.get("java/lang/Object"))->toString(),
            "TDIndex32(java/lang/Object)");
  // Only the fact of a failure is checked, not its text; failureOf answers "no failure" when the
  // call returns normally.
  EXPECT_NE(failureOf([] { OperandFactory::tdIndex32(nullptr); }), "no failure");
}

// Sorts the table with the product's insertion sort through the comparator.
std::vector<int32_t> sortedOrder(std::vector<MemberTableEntry>& table) {
  // Starts as the identity, so that after sorting order[k] is the original position of the entry
  // now at k.
  std::vector<int32_t> order(table.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  MemberSortComparator compare(table);
  struct Swap final : fe::SortSwap {
    std::vector<MemberTableEntry>& table;
    std::vector<int32_t>& order;
    Swap(std::vector<MemberTableEntry>& t, std::vector<int32_t>& o) : table(t), order(o) {}
    // Both vectors must move in step, or order would no longer describe the table. With names {b,
    // a}, swap(0, 1) leaves the table {a, b} and order {1, 0}.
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
  // aAfterB is the expected answer of test(0, 1): true only when entry 0 must come after entry 1.
  // Equal entries give false, so a sort has no reason to exchange them. In the unsigned case the
  // first byte 0xC3 is 195 and sorts after 'z' (122); as a signed char it would be -61 and sort
  // before it. Of two equal names, the one with no signature goes first.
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
  // With a single entry, index 1 is just past the end and -1 just before the start; both must fail
  // instead of reading outside the table.
  std::vector<MemberTableEntry> one = {{n("x"), fe::Name()}};
  MemberSortComparator compare(one);
  EXPECT_NE(failureOf([&] { compare.test(0, 1); }), "no failure");
  EXPECT_NE(failureOf([&] { compare.test(-1, 0); }), "no failure");
}

TEST(MemberSortComparator, InsertionSortIsStableAndMatchesStdStableSort) {
  ModelFixture f;
  // The fixed seed gives the same tables on each run, so a failing round can be repeated.
  std::mt19937 random(42);
  const char* names[] = {"<init>", "a", "b", "hashCode", "equals", "\xE2\x82\xAC"};
  const char* signatures[] = {"()V", "(I)V", "(Ljava/lang/Object;)Z", "()I"};
  for (int round = 0; round < 50; ++round) {
    std::vector<MemberTableEntry> table;
    // Sizes run from 1 to 40, but 6 names and 4 signatures make only 24 distinct pairs. A table of
    // 25 or more entries must therefore hold duplicates, which is what puts stability to the test.
    size_t n = 1 + random() % 40;
    for (size_t i = 0; i < n; ++i) {
      table.push_back({fe::NameTable::intern(names[random() % 6]),
                       fe::NameTable::intern(signatures[random() % 4])});
    }
    // Copied out before sortedOrder runs, because that call rearranges the table in place while
    // the expected indexes refer to the original positions.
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
