// The verification-type lattice: shared kinds, interned object and array
// types, equality, assignability (every row of the expected-kind table) and
// the checks that report, pass or defer over a small class model.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "compiler/base/Name.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/verifier/VerificationType.h"
#include "tests/compiler/verifier/VerifierTesting.h"

namespace qjit::verifier {
namespace {

using VT = VerificationType;
using testing::capture;

// java/lang/Object <- p/A <- p/B; p/I an interface; p/P a placeholder with
// p/Q below it; p/F has subclass tests decided at run time.
class FakeModel : public VerifierClassModel {
 public:
  struct Cls {
    std::string name;
    ClassId super;
    bool interface = false;
    bool placeholder = false;
    bool deferred = false;
  };
  // A ClassId is a position in this table: p/B holds 1, which is p/A, and p/G holds 6, which is
  // p/F. Tests also pass ids as plain numbers, so add new classes at the end.
  std::vector<Cls> classes = {
      {"java/lang/Object", kNoClass},
      {"p/A", 0},
      {"p/B", 1},
      {"p/I", 0, true},
      {"p/P", 0, false, true},
      {"p/Q", 4},
      {"p/F", 0, false, false, true},
      {"p/G", 6, false, false, true},
  };
  std::vector<std::string> loads;

  // The name is logged before the search, so failed lookups show in loads too. An unknown name
  // gives kNoClass.
  ClassId loadClass(std::string_view name) override {
    loads.emplace_back(name);
    for (size_t i = 0; i < classes.size(); ++i) {
      if (classes[i].name == name) return static_cast<ClassId>(i);
    }
    return kNoClass;
  }
  // This and the next four queries index the table without a range check, so they take only ids
  // that loadClass found, not kNoClass.
  bool isInterface(ClassId c) override { return classes[static_cast<size_t>(c)].interface; }
  ClassId superclass(ClassId c) override { return classes[static_cast<size_t>(c)].super; }
  bool isPlaceholder(ClassId c) override { return classes[static_cast<size_t>(c)].placeholder; }
  // True is what can turn a check into a deferral, whichever side the class is on: p/F covers the
  // expected side and p/G the actual side.
  bool isSubclassLoaded(ClassId c) override { return classes[static_cast<size_t>(c)].deferred; }
  std::string_view nameOf(ClassId c) override { return classes[static_cast<size_t>(c)].name; }
  // The lattice asks nothing about members: the hierarchy declares none.
  std::vector<ClassId> interfacesOf(ClassId) override { return {}; }
  MemberInfo findMemberInSupers(ClassId, std::string_view, std::string_view, bool) override {
    return {};
  }
  bool samePackage(ClassId, ClassId) override { return true; }
  ClassId hostClass(ClassId) override { return kNoClass; }
};

class VerificationTypeTest : public ::testing::Test {
 protected:
  void SetUp() override { VT::beginClass(&model, "p/This", kNoClass); }
  void TearDown() override {
    VT::endClass();
    // The flag is static and capture does not clear it, so a test that sets it would otherwise
    // change how deferrals behave in later tests.
    VerifyError::setFailoverAllowed(false);
  }
  const ReferenceTypeInfo* type(std::string_view name) { return VT::ofClassName(name); }
  FakeModel model;
};

TEST_F(VerificationTypeTest, SharedKindsAndItemCodes) {
  const VerificationTypeInfo* byTag[] = {VT::topType,    VT::integerType, VT::floatType,
                                         VT::doubleType, VT::longType,    VT::nullType};
  for (int tag = 0; tag <= 5; ++tag) {
    EXPECT_EQ(VT::typeOfTag(tag), byTag[tag]) << tag;
    EXPECT_EQ(byTag[tag]->tag(), tag);
  }
  // Only tags 0 to 5 name a type by themselves. Tag 8 is refused although uninitializedThisType
  // carries it, because an uninitialised type also needs its offset.
  for (int tag : {6, 7, 8, 9, 19, 255, -1}) EXPECT_EQ(VT::typeOfTag(tag), nullptr) << tag;
  // The uninitialised this: tag 8, offset -1, equal only to itself.
  EXPECT_EQ(VT::uninitializedThisType->tag(), vtag::kUninitialized);
  EXPECT_EQ(VT::uninitializedThisType->offset(), -1);
  EXPECT_TRUE(VT::referenceType->accepts(VT::uninitializedThisType));
  EXPECT_TRUE(VT::oneWordType->accepts(VT::uninitializedThisType));
  EXPECT_FALSE(VT::uninitializedThisType->equals(VT::uninitialized(0)));
}

TEST_F(VerificationTypeTest, UninitializedTypesCompareByOffset) {
  const UninitializedTypeInfo* a = VT::uninitialized(12);
  const UninitializedTypeInfo* b = VT::uninitialized(12);
  const UninitializedTypeInfo* c = VT::uninitialized(15);
  // Uninitialised types are not interned: two calls with offset 12 give two objects. Compare them
  // with equals, not by pointer.
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->equals(b));
  EXPECT_TRUE(a->accepts(b));
  EXPECT_TRUE(b->accepts(a));
  EXPECT_FALSE(a->accepts(c));
  EXPECT_FALSE(c->accepts(a));
  EXPECT_FALSE(a->accepts(VT::nullType));
}

TEST_F(VerificationTypeTest, NamesAreInternedPerClass) {
  const auto* ints2 = static_cast<const VTypeDims*>(type("[[I"));
  ASSERT_NE(ints2, nullptr);
  EXPECT_EQ(ints2->tag(), vtag::kArray);
  EXPECT_EQ(ints2->dims(), 2);
  EXPECT_EQ(ints2->element(), VT::integerType);
  EXPECT_EQ(ints2->asVerificationType(), type("[I"));
  EXPECT_EQ(ints2->asVerificationType(), ints2->asVerificationType());
  EXPECT_EQ(static_cast<const VTypeDims*>(type("[Ljava/lang/String;"))->element(),
            type("java/lang/String"));
  EXPECT_EQ(type("java/lang/Object"), VT::objectType());
  EXPECT_EQ(type("java/lang/String"), VT::stringType());
  EXPECT_EQ(type("p/This"), VT::thisType());
  // A record given later fills in; a different one is refused.
  const auto* a = static_cast<const ObjectTypeInfo*>(type("p/New"));
  // A lookup without an id leaves the class unset. Giving id 3 fills in the same object, so
  // pointers handed out earlier see it too; id 4 then conflicts and yields nullptr.
  EXPECT_EQ(a->jclassOf(), kNoClass);
  EXPECT_EQ(VT::ofClassName("p/New", 3), a);
  EXPECT_EQ(a->jclassOf(), 3);
  EXPECT_EQ(VT::ofClassName("p/New", 3), a);
  EXPECT_EQ(VT::ofClassName("p/New", 4), nullptr);
  EXPECT_EQ(VT::ofClassName("[I", 2), nullptr);
  // A later class gets fresh types.
  VT::endClass();
  VT::beginClass(&model, "p/Other", kNoClass);
  EXPECT_EQ(static_cast<const ObjectTypeInfo*>(type("p/New"))->jclassOf(), kNoClass);
}

TEST_F(VerificationTypeTest, MalformedNamesAreRefused) {
  // The class file format allows at most 255 dimensions, so 256 brackets must fail and the 255
  // below must pass.
  std::string deep(256, '[');
  for (std::string name :
       {std::string(), std::string("["), std::string("[[L;"), std::string("[Lp/A"),
        std::string("[IX"), std::string("[V"), std::string("[Q"), std::string("a;b"), deep + "I"}) {
    EXPECT_EQ(type(name), nullptr) << name;
  }
  EXPECT_NE(type(std::string(255, '[') + "I"), nullptr);
}

TEST_F(VerificationTypeTest, PoolEntriesAreCheckedBeforeUse) {
  // Constant pool indexes start at 1, so entry 0 stays blank and row 9 below is the first index
  // past the end.
  std::vector<u::ConstantPoolEntry> cp(9);
  cp[1].tagByte = 1;
  cp[1].textName = fe::ProcessNames::copy("p/A");
  cp[2].tagByte = 7;
  cp[2].index2Value = 1;
  cp[3].tagByte = 7;
  cp[3].index2Value = 40;  // a name index past the pool
  cp[4].tagByte = 7;
  cp[4].index2Value = 2;  // a name index of a Class entry
  cp[5].tagByte = 10;     // Methodref of p/A
  cp[5].index1Value = 2;
  cp[6].tagByte = 10;  // Methodref of a Utf8
  cp[6].index1Value = 1;
  cp[7].tagByte = 12;  // NameAndType
  cp[8].tagByte = 1;
  cp[8].textName = fe::ProcessNames::copy("[[J");
  const ReferenceTypeInfo* a = type("p/A");
  struct Row {
    int32_t index;
    const ReferenceTypeInfo* ofConstant;
    const ReferenceTypeInfo* ofMember;
  };
  // Entry 2 is a Class whose name index 1 leads to p/A, so only ofConstant takes it. Entry 5 is a
  // Methodref that gets there through entry 2, so only ofMemberClass takes it. Entry 6 fails
  // because its class index points at a Utf8 and not at a Class.
  const Row rows[] = {
      {0, nullptr, nullptr}, {1, nullptr, nullptr},  {2, a, nullptr},       {3, nullptr, nullptr},
      {4, nullptr, nullptr}, {5, nullptr, a},        {6, nullptr, nullptr}, {7, nullptr, nullptr},
      {9, nullptr, nullptr}, {-1, nullptr, nullptr},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(VT::ofConstant(r.index, cp), r.ofConstant) << r.index;
    EXPECT_EQ(VT::ofMemberClass(r.index, cp), r.ofMember) << r.index;
  }
  cp[2].index2Value = 8;  // an array class
  EXPECT_EQ(VT::ofConstant(2, cp), type("[[J"));
}

TEST_F(VerificationTypeTest, BaseLettersAndDescriptors) {
  EXPECT_EQ(VT::ofBaseTypeChar('V'), nullptr);
  EXPECT_EQ(VT::ofBaseTypeChar('X'), nullptr);
  // The letter alone keeps the narrow type, while storeDescriptorType below turns the same Z into
  // integerType, since a boolean fills a slot as an int.
  EXPECT_EQ(VT::ofBaseTypeChar('Z'), VT::booleanType);
  struct Row {
    const char* descriptor;
    int32_t slots;
    const VerificationTypeInfo* first;
    const VerificationTypeInfo* second;
  };
  const Row rows[] = {
      {"J", 2, VT::longType, VT::longSecondType},
      {"D", 2, VT::doubleType, VT::doubleSecondType},
      {"Z", 1, VT::integerType, nullptr},
      {"B", 1, VT::integerType, nullptr},
      {"F", 1, VT::floatType, nullptr},
      {"[Z", 1, type("[Z"), nullptr},
      {"Lp/A;", 1, type("p/A"), nullptr},
      {"[[Ljava/lang/String;", 1, type("[[Ljava/lang/String;"), nullptr},
      {"L;", 0, nullptr, nullptr},
      {"Lp/A", 0, nullptr, nullptr},
      {"V", 0, nullptr, nullptr},
      {"[", 0, nullptr, nullptr},
  };
  for (const Row& r : rows) {
    const VerificationTypeInfo* slots[2] = {nullptr, nullptr};
    size_t pos = 0;
    EXPECT_EQ(VT::storeDescriptorType(r.descriptor, pos, slots, 0), r.slots) << r.descriptor;
    EXPECT_EQ(slots[0], r.first) << r.descriptor;
    EXPECT_EQ(slots[1], r.second) << r.descriptor;
    // On success pos moves past the descriptor, for [[Ljava/lang/String; from 0 to 20, ready for
    // the next one. On refusal it stays at 0, even for Lp/A, which only proves bad at its end.
    EXPECT_EQ(pos, r.slots == 0 ? 0u : std::string_view(r.descriptor).size()) << r.descriptor;
  }
  // A two-slot type that does not fit stores nothing.
  const VerificationTypeInfo* one[1] = {nullptr};
  size_t pos = 0;
  EXPECT_EQ(VT::storeDescriptorType("J", pos, one, 0), 0);
  EXPECT_EQ(one[0], nullptr);
}

TEST_F(VerificationTypeTest, EveryExpectedKindAcceptsItsRows) {
  const VerificationTypeInfo* object = type("p/A");
  const VerificationTypeInfo* array = type("[I");
  // One shared object, because the sets below compare pointers: a second uninitialized(3) would be
  // equal to it but not found in them.
  const VerificationTypeInfo* uninit = VT::uninitialized(3);
  const VerificationTypeInfo* all[] = {
      VT::topType,        VT::integerType,      VT::floatType,   VT::doubleType,
      VT::longType,       VT::nullType,         object,          uninit,
      VT::longSecondType, VT::doubleSecondType, VT::booleanType, VT::byteType,
      VT::charType,       VT::shortType,        array,           VT::uninitializedThisType,
  };
  struct Row {
    const VerificationTypeInfo* expected;
    std::set<const VerificationTypeInfo*> accepted;
  };
  std::set<const VerificationTypeInfo*> everything(std::begin(all), std::end(all));
  // The relation is not symmetric: booleanType accepts integerType, but integerType refuses
  // booleanType. oneWordType leaves out topType, the two-slot types and their second halves.
  // Uninitialised types pass as referenceType but not as java/lang/Object.
  const Row rows[] = {
      {VT::topType, everything},
      {VT::integerType, {VT::integerType}},
      {VT::floatType, {VT::floatType}},
      {VT::doubleType, {VT::doubleType}},
      {VT::longType, {VT::longType}},
      {VT::longSecondType, {VT::longSecondType}},
      {VT::doubleSecondType, {VT::doubleSecondType}},
      {VT::oneWordType,
       {VT::integerType, VT::floatType, VT::nullType, object, uninit, VT::booleanType, VT::byteType,
        VT::charType, VT::shortType, array, VT::uninitializedThisType}},
      {VT::twoWordType, {VT::doubleType, VT::longType}},
      {VT::booleanType, {VT::booleanType, VT::integerType}},
      {VT::byteType, {VT::byteType, VT::integerType}},
      {VT::charType, {VT::charType, VT::integerType}},
      {VT::shortType, {VT::shortType, VT::integerType}},
      {VT::nullType, {VT::nullType}},
      {VT::referenceType, {VT::nullType, object, array, uninit, VT::uninitializedThisType}},
      {VT::anyArrayType, {VT::nullType, array}},
      {uninit, {uninit}},
      {VT::objectType(), {VT::nullType, object, array}},
      {array, {VT::nullType, array}},
  };
  for (const Row& r : rows) {
    for (const VerificationTypeInfo* actual : all) {
      EXPECT_EQ(r.expected->accepts(actual), r.accepted.count(actual) == 1)
          << "expected tag " << int(r.expected->tag()) << " actual tag " << int(actual->tag());
    }
    EXPECT_FALSE(r.expected->isAssignableFrom(nullptr));
  }
  EXPECT_TRUE(model.loads.empty());  // none of these looked a class up
}

TEST_F(VerificationTypeTest, ClassTypesWalkTheSuperclassChain) {
  struct Row {
    const char* expected;
    const char* actual;
    bool accepted;
  };
  // p/A takes p/B because that is its direct subclass. p/I takes p/A, which does not implement it,
  // and even an array: an interface is treated like java/lang/Object. Against p/A, the walk from
  // p/Q meets the placeholder p/P and refuses before it reaches the root.
  const Row rows[] = {
      {"p/A", "p/B", true},        {"p/B", "p/A", false}, {"p/A", "p/A", true},
      {"p/I", "p/A", true},        {"p/I", "[I", true},   {"p/A", "[I", false},
      {"p/P", "p/Q", false},  // a placeholder expected type refuses
      {"p/A", "p/Q", false},  // a placeholder on the chain refuses
      {"p/A", "p/Unknown", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(type(r.expected)->accepts(type(r.actual)), r.accepted)
        << r.expected << " <- " << r.actual;
  }
}

TEST_F(VerificationTypeTest, ArraysAreCovariantOneDimensionAtATime) {
  struct Row {
    const char* expected;
    const char* actual;
    bool accepted;
  };
  const Row rows[] = {
      {"[Ljava/lang/Object;", "[[I", true},
      {"[Ljava/lang/Object;", "[Lp/B;", true},
      {"[Lp/A;", "[Lp/B;", true},
      {"[Lp/B;", "[Lp/A;", false},
      {"[I", "[Z", false},
      {"[B", "[Z", false},
      {"[I", "[J", false},
      {"[[I", "[I", false},
      {"[Ljava/lang/Object;", "[I", false},
      {"[I", "java/lang/Object", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(type(r.expected)->accepts(type(r.actual)), r.accepted)
        << r.expected << " <- " << r.actual;
  }
  EXPECT_TRUE(type("[I")->accepts(VT::nullType));
  // anyArrayType says nothing of the element, so it cannot satisfy a particular array type,
  // although it accepts one itself.
  EXPECT_FALSE(type("[I")->accepts(VT::anyArrayType));
  auto dims = [&](const char* n) { return static_cast<const VTypeDims*>(type(n)); };
  EXPECT_TRUE(dims("[Z")->isBooleanArray());
  EXPECT_FALSE(dims("[Z")->isByteArray());
  EXPECT_TRUE(dims("[B")->isByteArray());
  EXPECT_FALSE(dims("[B")->isBooleanArray());
  EXPECT_TRUE(dims("[[I")->isReference());
  EXPECT_FALSE(dims("[[I")->isIntegerArray());
  EXPECT_TRUE(dims("[Lp/A;")->isReference());
  EXPECT_FALSE(dims("[I")->isReference());
}

TEST_F(VerificationTypeTest, ChecksReportPassOrDefer) {
  const VerifyArg args[] = {int64_t{7}};
  struct Row {
    const char* expected;
    const char* actual;  // null: the null type; "int": the integer type
    bool reported;
    bool deferred;
  };
  // p/B from p/A is known to be wrong and is reported at once, while p/F or p/G keeps the question
  // open. Arrays defer through their elements, as [Lp/F; from [Lp/A; shows.
  const Row rows[] = {
      {"p/A", "p/B", false, false},      {"p/A", "int", true, false}, {"p/B", "p/A", true, false},
      {"p/F", "p/A", false, true},  // expected decided at run time: the pair is kept
      {"p/F", "[I", false, true},   // an array actual stands as java/lang/Object
      {"p/A", "p/G", false, true},  // only the actual is decided at run time
      {"[Lp/F;", "[Lp/A;", false, true}, {"[I", "[J", true, false},   {"[I", "int", true, false},
  };
  for (const Row& r : rows) {
    // Compared as a string_view because == on two char pointers compares addresses. The integer
    // type has no class name that type could look up.
    const VerificationTypeInfo* actual =
        std::string_view(r.actual) == "int"
            ? VT::integerType
            : static_cast<const VerificationTypeInfo*>(type(r.actual));
    // capture begins with init and reset, so pairs from the previous row are gone and the count
    // below belongs to this row alone. A check that passes or defers returns normally, with
    // aborted false.
    testing::Report rep =
        capture([&] { type(r.expected)->checkAssignableFrom(actual, 9, "Bad thing %d", args); });
    EXPECT_EQ(rep.aborted, r.reported) << r.expected << " <- " << r.actual;
    if (r.reported) {
      EXPECT_EQ(rep.kind, OutcomeKind::kVerifyError);
      EXPECT_EQ(rep.message, testing::atOffset(9, "Bad thing 7"));
    }
    EXPECT_EQ(VerifyError::deferredPairs().size(), r.deferred ? 1u : 0u)
        << r.expected << " <- " << r.actual;
  }
  // The pair names the classes and carries the full message.
  capture([&] { type("p/F")->checkAssignableFrom(type("[I"), 9, "Bad thing %d", args); });
  ASSERT_EQ(VerifyError::deferredPairs().size(), 1u);
  EXPECT_EQ(VerifyError::deferredPairs()[0].actual, "java/lang/Object");
  EXPECT_EQ(VerifyError::deferredPairs()[0].expected, "p/F");
  // The text is complete when the check is deferred, because capture clears the context it is
  // built from before anyone reads the pair.
  EXPECT_EQ(VerifyError::deferredPairs()[0].message, testing::atOffset(9, "Bad thing 7"));
  // While the fall-back is allowed, a deferral requests it and keeps no pair.
  VerifyError::setFailoverAllowed(true);
  capture([&] { type("p/F")->checkAssignableFrom(type("p/A"), 9, "Bad thing %d", args); });
  EXPECT_TRUE(VerifyError::fallbackRequested());
  EXPECT_TRUE(VerifyError::deferredPairs().empty());
}

}  // namespace
}  // namespace qjit::verifier
