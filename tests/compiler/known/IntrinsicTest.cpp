// The intrinsic records: every constant's value type, literal-argument count
// and arithmetic codes against what its name says (the families' type
// suffixes, the variable-argument builder's descriptor letters), the
// reviewed exceptions, the asserting accessors, and the way a
// classification code finds its constant.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "compiler/known/Intrinsic.h"
#include "compiler/known/KnownNames.h"
#include "compiler/rts/CoreEnumIds.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::known {
namespace {

using be386::Intrinsic;
using be386::TypeKind;
using testing::failureOf;

bool startsWith(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}

std::optional<TypeKind> kindOfWord(std::string_view word) {
  static const std::pair<std::string_view, TypeKind> words[] = {
      {"Boolean", TypeKind::BOOLEAN}, {"Byte", TypeKind::BYTE},     {"Short", TypeKind::SHORT},
      {"Char", TypeKind::CHAR},       {"Int", TypeKind::INT},       {"Long", TypeKind::LONG},
      {"Float", TypeKind::FLOAT},     {"Double", TypeKind::DOUBLE}, {"Object", TypeKind::CLASS}};
  for (auto [w, k] : words) {
    if (word == w) return k;
  }
  return std::nullopt;
}

// What the name of a constant says about its value type.
std::optional<TypeKind> typeFromName(std::string_view name) {
  for (std::string_view family :
       {"Address_", "FieldAccess_", "ArrayAccessHelper_", "FieldAccessHelper_"}) {
    if (!startsWith(name, family)) continue;
    std::string_view rest = name.substr(family.size());
    rest.remove_prefix(3);  // get, put or set
    if (rest.ends_with("Volatile")) rest.remove_suffix(8);
    return kindOfWord(rest);  // Addr, Flat, Length and Headless carry none
  }
  if (startsWith(name, "VarArgsBuilder_arg_")) {
    std::string_view letter = name.substr(19);
    if (letter == "Object") return TypeKind::CLASS;
    // A boolean travels through the variable-argument list as a byte.
    if (letter == "Z") return TypeKind::BYTE;
    return be386::kindOfDescriptorChar(letter[0]);
  }
  if (startsWith(name, "UInt") && (name.ends_with("_lss") || name.ends_with("_leq"))) {
    return TypeKind::BOOLEAN;
  }
  if (name == "Math_fabs") return TypeKind::FLOAT;
  if (startsWith(name, "Math_")) return TypeKind::DOUBLE;
  return std::nullopt;
}

int literalsFromName(std::string_view name) {
  if (name == "BString_bstr" || name == "UString_ustr" ||
      name == "BuiltInClasses_getBuiltInTypeDesc") {
    return 1;
  }
  if (name == "StackAlloc_rawAlloc") return 2;
  if (name == "CodeAddrIntrinsics_getMethodAddr") return 3;
  // The by-name field accesses take the class and field names as literals.
  if (startsWith(name, "FieldAccess_") && name != "FieldAccess_getLength") return 2;
  return 0;
}

TEST(IntrinsicRecords, EveryConstantAgreesWithItsName) {
  std::vector<Intrinsic> all = Intrinsics::values();
  ASSERT_EQ(all.size(), 162u);
  std::set<std::string_view> names;
  int forms[6] = {};
  for (size_t i = 0; i < all.size(); ++i) {
    Intrinsic c = all[i];
    std::string_view name = Intrinsics::name(c);
    SCOPED_TRACE(std::string(name));
    EXPECT_EQ(Intrinsics::ordinal(c), static_cast<int32_t>(i));
    EXPECT_TRUE(names.insert(name).second);
    std::optional<TypeKind> type = typeFromName(name);
    ASSERT_EQ(Intrinsics::hasValueType(c), type.has_value());
    if (type) {
      EXPECT_EQ(Intrinsics::valueType(c), *type);
    }
    EXPECT_EQ(Intrinsics::literalArgCount(c), literalsFromName(name));
    const bool division =
        startsWith(name, "UInt") && (name.ends_with("_div") || name.ends_with("_mod"));
    EXPECT_EQ(Intrinsics::record(c).arithOp != 0, division);
    EXPECT_EQ(Intrinsics::record(c).arithWidth != 0, division);
    if (division) {
      EXPECT_EQ(Intrinsics::arithOp(c), name.ends_with("_div") ? 1 : 2);
      EXPECT_EQ(Intrinsics::arithWidth(c), startsWith(name, "UInt32") ? 1 : 2);
    }
    // The five forms in which the constants are built.
    const bool typed = type.has_value();
    const int literals = Intrinsics::literalArgCount(c);
    forms[division ? 3 : typed && literals == 2 ? 4 : typed ? 5 : literals > 0 ? 2 : 1]++;
  }
  EXPECT_EQ(forms[1], 25);
  EXPECT_EQ(forms[2], 5);
  EXPECT_EQ(forms[3], 4);
  EXPECT_EQ(forms[4], 18);
  EXPECT_EQ(forms[5], 110);
}

TEST(IntrinsicRecords, ReviewedEdgeCases) {
  struct Row {
    Intrinsic c;
    std::optional<TypeKind> type;
    int literals;
  };
  const Row rows[] = {
      {Intrinsic::VarArgsBuilder_arg_Z, TypeKind::BYTE, 0},
      {Intrinsic::VarArgsBuilder_arg_Object, TypeKind::CLASS, 0},
      {Intrinsic::FieldAccess_getObject, TypeKind::CLASS, 2},
      {Intrinsic::FieldAccess_setObject, TypeKind::CLASS, 2},
      {Intrinsic::FieldAccess_getLength, std::nullopt, 0},
      {Intrinsic::Math_fabs, TypeKind::FLOAT, 0},
      {Intrinsic::Math_dabs, TypeKind::DOUBLE, 0},
      {Intrinsic::Math_rem1, TypeKind::DOUBLE, 0},
      {Intrinsic::UInt32_lss, TypeKind::BOOLEAN, 0},
      {Intrinsic::UInt64_leq, TypeKind::BOOLEAN, 0},
      {Intrinsic::UInt64_div, std::nullopt, 0},
      {Intrinsic::CodeAddrIntrinsics_getMethodAddr, std::nullopt, 3},
      {Intrinsic::ArrayAccessHelper_getBoolean, TypeKind::BOOLEAN, 0},
      {Intrinsic::FieldAccessHelper_setDoubleVolatile, TypeKind::DOUBLE, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(Intrinsics::name(r.c)));
    ASSERT_EQ(Intrinsics::hasValueType(r.c), r.type.has_value());
    if (r.type) {
      EXPECT_EQ(Intrinsics::valueType(r.c), *r.type);
    }
    EXPECT_EQ(Intrinsics::literalArgCount(r.c), r.literals);
  }
  // The families' orders by ordinal.
  EXPECT_EQ(Intrinsics::ordinal(Intrinsic::Address_getBoolean), 3);
  EXPECT_EQ(Intrinsics::ordinal(Intrinsic::ArrayAccessHelper_getBoolean), 65);
  EXPECT_EQ(Intrinsics::ordinal(Intrinsic::FieldAccessHelper_getBoolean), 114);
  EXPECT_EQ(Intrinsics::ordinal(Intrinsic::FieldAccess_setObject), 56);
  // The prepass's ring holds the largest literal-argument count.
  EXPECT_EQ(Intrinsics::maxLiteralArgCount(), 3);
}

TEST(IntrinsicRecords, AccessorsAssertOnFieldsTheConstantLacks) {
  EXPECT_EQ(failureOf([] { Intrinsics::valueType(Intrinsic::UInt32_div); }), "assert");
  EXPECT_EQ(failureOf([] { Intrinsics::valueType(Intrinsic::FieldAccess_getLength); }), "assert");
  EXPECT_EQ(failureOf([] { Intrinsics::arithOp(Intrinsic::UInt32_lss); }), "assert");
  EXPECT_EQ(failureOf([] { Intrinsics::arithWidth(Intrinsic::Math_sin); }), "assert");
  EXPECT_EQ(failureOf([] { Intrinsics::arithOp(Intrinsic::UInt64_mod); }), "no failure");
}

TEST(IntrinsicRecords, ValuesAreAFreshCopyEachTime) {
  std::vector<Intrinsic> first = Intrinsics::values();
  std::vector<Intrinsic> second = Intrinsics::values();
  ASSERT_EQ(first, second);
  first[0] = Intrinsic::Math_fabs;
  first.pop_back();
  EXPECT_EQ(second.size(), 162u);
  EXPECT_EQ(second[0], Intrinsic::BString_bstr);
  EXPECT_EQ(Intrinsics::values(), second);
}

// A classification code c finds the constant of ordinal c for codes 0 to
// 59 and the four GC-section constants (158 to 161) for 60 to 63; the 98
// constants between have no code. Each of the 64 stands for one well-known
// row, whose method name carries the constant's operation.
TEST(IntrinsicRecords, ClassificationCodesFindTheirConstants) {
  std::set<int32_t> reached;
  for (int32_t c = 0; c < rts::CoreEnumIds::methodCodeCount; ++c) {
    Intrinsic i = rts::CoreEnumIds::kByMethodCode[static_cast<size_t>(c)];
    EXPECT_EQ(Intrinsics::ordinal(i), c < 60 ? c : c + 98) << "code " << c;
    reached.insert(Intrinsics::ordinal(i));
  }
  EXPECT_EQ(reached.size(), 64u);
  // Ordinal -> row, by runs.
  std::map<int32_t, int32_t> rowOf = {{0, 92},   {1, 93},   {2, 91},   {19, 86}, {20, 87},
                                      {21, 198}, {22, 199}, {23, 102}, {35, 90}, {36, 94},
                                      {37, 95},  {38, 114}, {58, 186}, {59, 187}};
  for (int32_t o = 3; o <= 18; ++o) rowOf[o] = 51 + o;
  for (int32_t o = 24; o <= 34; ++o) rowOf[o] = 79 + o;
  for (int32_t o = 39; o <= 57; ++o) rowOf[o] = 76 + o;
  for (int32_t o = 158; o <= 161; ++o) rowOf[o] = 43 + o;
  ASSERT_EQ(rowOf.size(), 64u);
  for (auto [ordinal, row] : rowOf) {
    EXPECT_TRUE(reached.count(ordinal)) << ordinal;
    std::string_view name = Intrinsics::name(static_cast<Intrinsic>(ordinal));
    std::string_view operation = name.substr(name.find('_') + 1);
    const KnownNameEntry& e = KnownNames::entry(row);
    if (startsWith(operation, "arg_")) {
      // The builder's arg rows differ by their first parameter's letter.
      std::string_view letter = operation.substr(4);
      EXPECT_EQ(e.name, "arg");
      EXPECT_EQ(e.descriptor[1], letter == "Object" ? 'L' : letter[0]) << name;
      continue;
    }
    EXPECT_NE(std::string_view(e.name).find(operation), std::string_view::npos)
        << name << " row " << row << " " << e.name;
  }
}

}  // namespace
}  // namespace qjit::known
