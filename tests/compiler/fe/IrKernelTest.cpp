/*
 * Exercises the attribute lists that hang off IR items, the copying of one node into another and
 * the fixed numbers of the IR's codes. Attributes are linked through their own next field and live
 * on the test's stack, so expectations compare their addresses and the order of their kinds.
 * Refused calls are matched by the exact assertion text that failureOf returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/pcK.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::fe {
namespace {

using testing::failureOf;

struct TestAttr : IRAttr {};
struct MemberAttr : IRAttrExt {};

// Walks from the head, so the result shows order as well as membership; a null head gives an empty
// vector.
std::vector<int> kindsOf(const IRItem& item) {
  std::vector<int> kinds;
  for (IRAttr* a = item.attrs; a != nullptr; a = a->next) kinds.push_back(a->kind);
  return kinds;
}

TEST(AttrAPI, KindsAreHandedOutFrom26To127Once) {
  AttrAPI::init();
  int8_t saved = AttrAPI::counter();
  // The counter outlives a single test, so it starts over here to make 26 the first kind whatever
  // was handed out before.
  AttrAPI::resetKinds();
  EXPECT_EQ(AttrAPI::newKind(), 26);
  for (int k = 27; k <= 127; ++k) EXPECT_EQ(AttrAPI::newKind(), k);
  // 127 is the largest value an int8_t holds, so the request after it must fail instead of
  // wrapping to a negative kind.
  EXPECT_EQ(failureOf([] { AttrAPI::newKind(); }), "assert #6431 at src/u/AttrAPI:84");
  (void)saved;
}

TEST(AttrAPI, ListsAppendFindRemoveShareAndFilter) {
  testing::RequestScope request;
  IRNode a, b;
  TestAttr x30, x26, x28, again;
  AttrAPI::add(a, &x30, 30);
  AttrAPI::add(a, &x26, 26);
  AttrAPI::add(a, &x28, 28);
  EXPECT_EQ(kindsOf(a), (std::vector<int>{30, 26, 28}));
  EXPECT_EQ(AttrAPI::find(a, 26), &x26);
  EXPECT_EQ(AttrAPI::find(a, 27), nullptr);
  EXPECT_EQ(AttrAPI::find(b, 26), nullptr);
  // A different object of a kind already in the list is refused; the list stays as it was.
  EXPECT_EQ(failureOf([&] { AttrAPI::add(a, &again, 26); }), "assert #26 at src/u/AttrAPI:119");
  AttrAPI::remove(a, 99);
  EXPECT_EQ(kindsOf(a), (std::vector<int>{30, 26, 28}));
  // Takes out a middle entry; removing 30 below takes out the head, which has to move the item's
  // own pointer.
  AttrAPI::remove(a, 26);
  EXPECT_EQ(kindsOf(a), (std::vector<int>{30, 28}));
  AttrAPI::remove(a, 30);
  EXPECT_EQ(kindsOf(a), (std::vector<int>{28}));

  // Shared lists: a tail addition through one head shows through the other,
  // a new head does not.
  IRNode c, d;
  TestAttr t1, t2, t3;
  AttrAPI::add(d, &t1, 40);
  AttrAPI::shareList(c, d);
  AttrAPI::add(d, &t2, 41);
  EXPECT_EQ(kindsOf(c), (std::vector<int>{40, 41}));
  IRNode e, f;
  // f is still empty here, so e receives a null head and no later addition to f can reach it.
  AttrAPI::shareList(e, f);
  AttrAPI::add(f, &t3, 42);
  EXPECT_TRUE(kindsOf(e).empty());

  class MemberLevel : public AttrFilter {
   public:
    bool test(const IRAttr* attr) override { return dynamic_cast<const IRAttrExt*>(attr); }
  } memberLevel;
  class All : public AttrFilter {
   public:
    explicit All(bool v) : value(v) {}
    bool test(const IRAttr*) override { return value; }
    bool value;
  };
  IRNode g;
  TestAttr p1, p2;
  MemberAttr m1, m2;
  AttrAPI::add(g, &m1, 50);
  AttrAPI::add(g, &p1, 51);
  AttrAPI::add(g, &m2, 52);
  AttrAPI::add(g, &p2, 53);
  All none(false), all(true);
  AttrAPI::removeWhere(g, none);
  EXPECT_EQ(kindsOf(g), (std::vector<int>{50, 51, 52, 53}));
  // Drops the head m1 and the inner m2 in one pass, so kinds 50 and 52 go while 51 and 53 keep
  // their order.
  AttrAPI::removeWhere(g, memberLevel);
  EXPECT_EQ(kindsOf(g), (std::vector<int>{51, 53}));
  AttrAPI::removeWhere(g, all);
  EXPECT_TRUE(kindsOf(g).empty());
  class Base : public AttrFilter {
  } base;
  // Base inherits test unchanged, and that version asserts. The list was emptied above, so it
  // needs an entry for the filter to be asked at all.
  AttrAPI::add(g, &p1, 51);
  EXPECT_EQ(failureOf([&] { AttrAPI::removeWhere(g, base); }), "assert at src/u/AttrAPI:39");
}

TEST(IRNode, AssignFromCopiesAllButNextAndScratch) {
  IRNode source, dest, chained;
  pcK::initNode(source, nd_value);
  source.sub = sb_plus;
  source.flags = 4;
  source.next = &chained;
  TestAttr attr;
  AttrAPI::add(source, &attr, 30);
  dest.scratch = 77;
  dest.assignFrom(source);
  EXPECT_EQ(dest.mode, nd_value);
  EXPECT_EQ(dest.sub, sb_plus);
  EXPECT_EQ(dest.flags, 4);
  EXPECT_EQ(dest.next, nullptr);
  EXPECT_EQ(dest.scratch, 77);
  // The copy points at the same first attribute; the list is shared, not cloned.
  EXPECT_EQ(dest.attrs, &attr);
}

TEST(IrVocabulary, CodesSitAtTheirNumbers) {
  EXPECT_EQ(nd_last, 54);
  EXPECT_EQ(nd_java_for, 53);
  EXPECT_EQ(nd_block, 41);
  EXPECT_EQ(ob_aux6, 24);
  EXPECT_EQ(ob_module, 16);
  EXPECT_EQ(sp_strconcatstat, 135);
  EXPECT_EQ(su_hiword, 107);
  EXPECT_EQ(su_method_is, 112);
  EXPECT_EQ(su_test_chabit, 134);
  EXPECT_EQ(sb_equ, 31);
  EXPECT_EQ(sb_asshr, 78);
  EXPECT_EQ(ty_aux7, 42);
  EXPECT_EQ(ty_longlongcard, 34);
  EXPECT_EQ(stdexc_UnsupportedClassVersionError, 14);
  EXPECT_EQ(pcK::constFive(), 5);
  EXPECT_EQ(pcK::constSevenB(), 7);
  struct Case {
    int form;
    bool ordinalOrRef;
  };
  for (Case c : {Case{17, true}, Case{21, true}, Case{8, false}, Case{23, false}, Case{24, false},
                 Case{0, true}, Case{7, true}, Case{15, true}, Case{29, true}, Case{34, true},
                 Case{30, false}, Case{25, false}}) {
    EXPECT_EQ(IRType::isOrdinalOrRefForm(c.form), c.ordinalOrRef) << c.form;
  }
}

}  // namespace
}  // namespace qjit::fe
