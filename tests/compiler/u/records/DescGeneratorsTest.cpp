// Three generators of the class-descriptor writer, run against a writer that
// records what they emit: a method's parameter types, its parameter
// information and an absent class's member tags.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/ObjNames.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe_jbc/MethodParametersAttr.h"
#include "compiler/u/DescGenerators.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::u {
namespace {

using testing::failureOf;
using testing::ModelFixture;

// Records each emit as a short text: "T<descriptor>" for a type reference
// (card32 and the address types would show as the type they stand for),
// "S<text>" or "S-" for a byte-string reference, "W<n>" for a 32-bit value,
// "B<n>" for a byte.
class RecordingEmitter final : public DescEmitter {
 public:
  void emitTypeRef(fe::IRType* type) override {
    if (type == nullptr) {
      out.push_back("T-");
      return;
    }
    const fe::StdTypes& t = fe::pcK::stdTypes();
    if (type == t.prim[fe::prim_card32] || type == t.prim[fe::prim_card64] ||
        type == t.voidPointer) {
      out.push_back("T(unmapped)");
      return;
    }
    fe::TextBuffer buffer;
    fe::ObjNames::typeDescriptor(type, buffer, 0x25);
    out.push_back("T" + std::string(buffer.view()));
  }
  void emitByteStringRef(const fe::Name& text) override {
    out.push_back(text.isNone() || text.isEmpty() ? "S-" : "S" + text.str());
  }
  void emitInt32(int32_t value) override { out.push_back("W" + std::to_string(value)); }
  void emitByte(uint8_t value) override { out.push_back("B" + std::to_string(value)); }
  int32_t absentMemberCount(fe::JClass* cls) override {
    return static_cast<int32_t>(tags[cls].size());
  }
  uint8_t absentMemberTag(fe::JClass* cls, int32_t i) override {
    return tags[cls].at(static_cast<size_t>(i));
  }
  void addAbsentMembers(int32_t count) override { total += count; }

  std::vector<std::string> out;
  std::map<fe::JClass*, std::vector<uint8_t>> tags;
  int32_t total = 0;
};

std::vector<std::string> run(DescGenerator& generator) {
  RecordingEmitter emitter;
  generator.generate(emitter);
  return emitter.out;
}

using Texts = std::vector<std::string>;

TEST(DescGenerator, TheBaseHasNothingToWrite) {
  struct Bare final : DescGenerator {};
  Bare bare;
  RecordingEmitter emitter;
  EXPECT_EQ(failureOf([&] { bare.generate(emitter); }), "assert at src/be_386/JavaDesc:275");
  EXPECT_TRUE(emitter.out.empty());
}

TEST(ParamTypesGenerator, DeclaredParametersOnlyInTheirStandardTypes) {
  ModelFixture f;
  f.cls("p/A")
      .method("v", "(IJLjava/lang/String;[[D)V")
      .method("s", "(ZLp/A;)I", 0x9)
      .method("none", "()V")
      .method("<init>", "(C)V");
  struct Case {
    const char* name;
    const char* desc;
    Texts expected;
  };
  const Case cases[] = {
      {"v", "(IJLjava/lang/String;[[D)V", {"TI", "TJ", "TLjava/lang/String;", "T[[D"}},
      {"s", "(ZLp/A;)I", {"TZ", "TLp/A;"}},
      {"none", "()V", {}},
      {"<init>", "(C)V", {"TC"}},
  };
  for (const Case& c : cases) {
    ParamTypesGenerator generator;
    generator.method = f.method("p/A", c.name, c.desc);
    ASSERT_NE(generator.method, nullptr) << c.name;
    EXPECT_EQ(run(generator), c.expected) << c.name;
  }

  // The unsigned and address types are written as the Java types they stand
  // for: card32 as int, card64 and the address type as long.
  fe::JMethod* s = f.method("p/A", "s", "(ZLp/A;)I");
  const fe::StdTypes& t = fe::pcK::stdTypes();
  struct Mapped {
    fe::JType* declared;
    const char* written;
  };
  const Mapped mapped[] = {
      {t.prim[fe::prim_card32], "TI"}, {t.prim[fe::prim_card64], "TJ"}, {t.voidPointer, "TJ"}};
  for (const Mapped& m : mapped) {
    s->setDeclaredParamType(1, m.declared);
    ParamTypesGenerator generator;
    generator.method = s;
    EXPECT_EQ(run(generator), (Texts{"TZ", m.written})) << m.written;
  }
}

TEST(MethodParametersGenerator, OneEntryPerDeclaredParameterElseTheNoInformationPair) {
  ModelFixture f;
  f.cls("p/B")
      .method("two", "(IJ)V")
      .method("stwo", "(IJ)V", 0x9)
      .method("zero", "()V")
      .method("bare", "(I)V");
  auto name = [](const char* text) { return fe::NameTable::intern(std::string(text)); };
  using Entries = std::vector<MethodParameterEntry>;
  struct Case {
    const char* method;
    bool hasArray;
    Entries entries;
    Texts expected;
  };
  const Case cases[] = {
      // Entries for every declared parameter; the receiver is not one.
      {"two", true, {{name("a"), 0}, {name("b"), 0x10}}, {"Sa", "W0", "Sb", "W16"}},
      {"stwo", true, {{name("a"), 0x8010}, {name("b"), 0x9000}}, {"Sa", "W32784", "Sb", "W36864"}},
      // An unnamed entry writes a zero reference.
      {"two", true, {{fe::Name(), 0x10}, {name(""), 0}}, {"S-", "W16", "S-", "W0"}},
      // Too few, too many, or the receiver counted: no information.
      {"two", true, {{name("a"), 0}}, {"W0", "W-1"}},
      {"two", true, {{name("a"), 0}, {name("b"), 0}, {name("c"), 0}}, {"W0", "W-1"}},
      {"zero", true, {{name("a"), 0}}, {"W0", "W-1"}},
      {"two", false, {}, {"W0", "W-1"}},
      // No parameters and no entries: nothing to write.
      {"zero", true, {}, {}},
      {"zero", false, {}, {}},
  };
  for (const Case& c : cases) {
    fe::JMethod* m = f.method("p/B", c.method, c.method[0] == 'z' ? "()V" : "(IJ)V");
    ASSERT_NE(m, nullptr);
    fe::AttrAPI::remove(*m, MethodParametersAttr::kKind);
    auto* attr = fe::RequestArena::current().make<MethodParametersAttr>();
    if (c.hasArray) attr->parameters = fe::RequestArena::current().make<Entries>(c.entries);
    fe::AttrAPI::add(*m, attr, MethodParametersAttr::kKind);
    MethodParametersGenerator generator;
    generator.method = m;
    EXPECT_EQ(run(generator), c.expected) << c.method << " " << c.entries.size();
  }

  // The method must have the attribute, and of its kind.
  MethodParametersGenerator generator;
  generator.method = f.method("p/B", "bare", "(I)V");
  RecordingEmitter emitter;
  EXPECT_EQ(failureOf([&] { generator.generate(emitter); }), "assert at src/be_386/JavaDesc:1238");
  struct OtherAttr final : fe::IRAttr {};
  fe::AttrAPI::add(*generator.method, fe::RequestArena::current().make<OtherAttr>(),
                   MethodParametersAttr::kKind);
  EXPECT_EQ(failureOf([&] { generator.generate(emitter); }), "class cast: MethodParametersAttr");
  EXPECT_TRUE(emitter.out.empty());
}

TEST(AbsentMemberTagsGenerator, OneTagPerMemberAndARunningTotal) {
  ModelFixture f;
  fe::JClass* a = f.get("q/AbsentA");
  fe::JClass* b = f.get("q/AbsentB");
  fe::JClass* c = f.get("q/AbsentC");
  RecordingEmitter emitter;
  // Virtual call, getfield and its companion, an interface call (bit 0x80).
  emitter.tags[a] = {0, 5, 8, 0x83};
  emitter.tags[b] = {};
  emitter.tags[c] = {2};
  struct Step {
    fe::JClass* cls;
    Texts written;
    int32_t total;
  };
  const Step steps[] = {{a, {"B0", "B5", "B8", "B131"}, 4}, {b, {}, 4}, {c, {"B2"}, 5}};
  for (const Step& s : steps) {
    emitter.out.clear();
    AbsentMemberTagsGenerator generator;
    generator.cls = s.cls;
    generator.generate(emitter);
    EXPECT_EQ(emitter.out, s.written);
    EXPECT_EQ(emitter.total, s.total);
  }
}

}  // namespace
}  // namespace qjit::u
