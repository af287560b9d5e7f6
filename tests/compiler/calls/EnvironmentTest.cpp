// The code-generation environment's companion queries: string constants of
// the method being compiled (8-bit and UTF-16, against the C++ compiler's
// own encodings), the method views of runtime entries (against the runtime
// catalogue's signatures) and the classes of the primitive kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/Symbol.h"
#include "assembler/bytes/Segment.h"
#include "compiler/base/CompilerError.h"
#include "compiler/be_386/components/Amd64CallLowering.h"
#include "compiler/rts/RTSProcTable.h"
#include "tests/compiler/be_386/EmitterRig.h"

namespace qjit::be386::testing {
namespace {

std::vector<uint8_t> tableBytes(const MethodCompilationRecord& record, const CallTarget& target) {
  for (const auto& table : record.dataTables()) {
    if (table->symbol.get() == target.asmSymbol()) {
      auto bytes = table->segment->bytes();
      return {bytes.begin(), bytes.end()};
    }
  }
  ADD_FAILURE() << "no data table for " << target.toString();
  return {};
}

std::vector<uint8_t> bytesOf(std::u16string_view units) {
  std::vector<uint8_t> bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<uint8_t>(u));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

std::string failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const u::InternalError& e) {
    return e.what();
  }
  return "(no failure)";
}

// The text as modified UTF-8 (the class file's form) becomes the method's
// data: its bytes as they are, or its UTF-16 code units, zero terminated;
// each constant is a table of its own, reached as a direct target.
TEST(EnvironmentStrings, ConstantsOfTheMethodBeingCompiled) {
  struct Case {
    const char* name;
    std::string text;
    std::u16string units;
  };
  const Case cases[] = {
      {"empty", "", u""},
      {"ascii", "Invalid reference", u"Invalid reference"},
      {"two-byte sequence", "caf\xc3\xa9", u"caf\u00e9"},
      {"three-byte sequence", "\xe2\x82\xac 5", u"\u20ac 5"},
      {"modified NUL", std::string("a\xc0\x80z"), std::u16string(u"a\0z", 3)},
      {"surrogate pair as two sequences", "\xed\xa0\xbd\xed\xb8\x80", u"\U0001F600"},
  };
  Rig rig;
  const CodeGenEnvironment& environment = rig.e().environment();
  ASSERT_EQ(environment.currentRecord(), &rig.record());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CallTarget& narrow = environment.stringConstant(c.text, true);
    const CallTarget& wide = environment.stringConstant(c.text, false);
    EXPECT_EQ(narrow.callTargetKind(), CallTargetKind::DIRECT);
    ASSERT_NE(narrow.asmSymbol(), nullptr);
    ASSERT_NE(wide.asmSymbol(), narrow.asmSymbol());
    std::vector<uint8_t> expected(c.text.begin(), c.text.end());
    expected.push_back(0);
    EXPECT_EQ(tableBytes(rig.record(), narrow), expected);
    EXPECT_EQ(tableBytes(rig.record(), wide), bytesOf(c.units));
  }
  EXPECT_EQ(rig.record().dataTables().size(), 2 * std::size(cases));
}

// Outside a method's compilation there is no data to hold a constant: the
// record leaves the environment when it goes, and a truncated sequence in
// the text is an internal error, not a read past its end.
TEST(EnvironmentStrings, RefusedOutsideAMethodAndForBrokenText) {
  TestMethod method;
  auto record = std::make_unique<MethodCompilationRecord>(method);
  Rig rig;
  const CodeGenEnvironment& environment = rig.e().environment();
  environment.enterMethod(*record);
  EXPECT_NE(failureOf([&] { environment.stringConstant("\xc3", false); }), "(no failure)");
  environment.stringConstant("kept", true);
  EXPECT_EQ(record->dataTables().size(), 1u);
  record.reset();
  EXPECT_EQ(environment.currentRecord(), nullptr);
  EXPECT_EQ(failureOf([&] { environment.stringConstant("late", true); }),
            "String constant outside a method's compilation: late");
}

// Each entry's method view has the catalogue's convention, parameter and
// result kinds, is static, reaches the environment's call target, and is
// one object per entry.
TEST(EnvironmentEntries, MethodViewsFollowTheCatalogue) {
  Rig rig(RigOptions{.realCallLowering = true});
  const CodeGenEnvironment& environment = rig.e().environment();
  int checked = 0;
  for (int32_t n = 1; n <= rts::RTSProcTable::LAST; ++n) {
    const rts::RTSProcDesc& d = rts::RTSProcTable::entries(n);
    RuntimeEntry entry;
    try {
      entry = RuntimeEntries::valueOf(d.name);
    } catch (const std::invalid_argument&) {
      continue;  // a procedure the back end does not name
    }
    std::string_view signature = environment.runtimeEntryNativeSignature(entry);
    if (signature.empty()) continue;
    SCOPED_TRACE(d.name);
    const CodeGenMethod& m = environment.runtimeEntryMethod(entry);
    EXPECT_EQ(&m, &environment.runtimeEntryMethod(entry));
    EXPECT_TRUE(m.isStatic());
    EXPECT_EQ(m.callingConvention(), environment.runtimeEntryConvention(entry));
    EXPECT_EQ(m.name(), d.name);
    const size_t close = signature.find(')');
    ASSERT_EQ(m.parameterCount(), static_cast<int32_t>(close - 1));
    for (int32_t i = 0; i < m.parameterCount(); ++i) {
      const char c = signature[static_cast<size_t>(i) + 1];
      const TypeKind expected = c == '*' || c == 'L'   ? TypeKind::CLASS
                                : c == 'J' || c == 'W' ? TypeKind::LONG
                                : c == 'I' || c == 'U' ? TypeKind::INT
                                : c == 'Z'             ? TypeKind::BOOLEAN
                                : c == 'F'             ? TypeKind::FLOAT
                                                       : TypeKind::DOUBLE;
      EXPECT_EQ(m.parameterKind(i), expected) << "parameter " << i;
    }
    EXPECT_EQ(m.resultKind(), catalogueKind(signature[close + 1]));
    EXPECT_EQ(m.symbol(), &environment.runtimeEntryTarget(entry));
    ++checked;
  }
  EXPECT_GT(checked, 40);
  EXPECT_EQ(failureOf([] { catalogueKind('Q'); }), "Unexpected signature char 'Q'");
}

// Every primitive kind has its class, one per environment; reference kinds
// have none.
TEST(EnvironmentClasses, OneClassPerPrimitiveKind) {
  Rig rig;
  const CodeGenEnvironment& environment = rig.e().environment();
  const std::pair<TypeKind, const char*> primitives[] = {
      {TypeKind::VOID, "void"},   {TypeKind::BOOLEAN, "boolean"}, {TypeKind::BYTE, "byte"},
      {TypeKind::SHORT, "short"}, {TypeKind::CHAR, "char"},       {TypeKind::INT, "int"},
      {TypeKind::LONG, "long"},   {TypeKind::FLOAT, "float"},     {TypeKind::DOUBLE, "double"}};
  for (const auto& [kind, name] : primitives) {
    const CodeGenClass& c = environment.classOfKind(kind);
    EXPECT_EQ(c.typeKind(), kind);
    EXPECT_EQ(c.name(), name);
    EXPECT_FALSE(c.isClassOrInterface() || c.isArray());
    EXPECT_EQ(&environment.classOfKind(kind), &c);
  }
  for (TypeKind kind : {TypeKind::CLASS, TypeKind::INTERFACE, TypeKind::ARRAY}) {
    EXPECT_EQ(failureOf([&] { environment.classOfKind(kind); }),
              "Unexpected primitive type kind: " + std::string(nameOf(kind)));
  }
}

}  // namespace
}  // namespace qjit::be386::testing
