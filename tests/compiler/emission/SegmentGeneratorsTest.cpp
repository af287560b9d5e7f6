// The descriptor writer's small segments over model classes: result types
// (void for a constructor, primitive types through their form classes,
// arrays through their array-type symbols), thrown-list lengths and thrown
// classes, instance-field offsets with the end mark, per-member values of
// either width, activation-stub flags and the refusals of empty lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/DescSegmentGenerators.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/be_386/JavaDescLayout.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/IRNames.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/KnownNames.h"
#include "tests/compiler/modules/ModuleScope.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::be {
namespace {

using G = DescSegmentGenerators;
using testing::failureOf;
using testing::ModelFixture;

// Declares the class of each type form, as the driver does per request.
struct FormClasses final : fe::pcO::FormClassHook {
  void declare(const fe::Name& className) override {
    fe::JClass* c = fe::pcO::makeBareClassRecord(
        fe::pcNames::newPlainClassName(fe::NameTable::internName(className)));
    c->state |= 0x3u;
  }
};

std::string lastPart(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The segment a fill writes, as text: "T<symbol name>" (its last part) per
// type-index
// fixup (its two bytes 0), "T-" for a zero index, else the bytes as
// little-endian 16- or 32-bit values ("h<n>", "w<n>") or single bytes
// ("b<n>") as the caller's widths say.
struct Written {
  CodeSegmentDef* segment;
  std::string typeRefs() const {
    std::string out;
    for (int32_t at = 0; at + 2 <= segment->length; at += 2) {
      std::string name = "T-";
      for (int32_t k = 0; k < segment->fixupCount; ++k) {
        const auto* fx = segment->fixups[k];
        if (fx->offset == at && fx->kind == 9)
          name = "T" + lastPart(fx->symbol->nameString().str());
      }
      out += (out.empty() ? "" : " ") + name;
    }
    return out;
  }
  std::vector<int32_t> words(int width) const {
    std::vector<int32_t> out;
    for (int32_t at = 0; at + width <= segment->length; at += width) {
      out.push_back(width == 2 ? static_cast<int16_t>(CodeDef::get16(segment->bytes(), at))
                               : CodeDef::get32(segment->bytes(), at));
    }
    return out;
  }
};

template <class Fill>
Written written(Fill fill) {
  CodeDef::newSegment();
  fill();
  return Written{CodeDef::closeSegment()};
}

// The failure of a fill that is refused, written into a segment of its own.
template <class Fill>
std::string refusal(Fill fill) {
  CodeDef::newSegment();
  std::string text = failureOf(fill);
  CodeDef::closeSegment();
  return text;
}

class SegmentGenerators : public ::testing::Test {
 protected:
  SegmentGenerators() {
    FormClasses forms;
    fe::pcO::initFormNames(forms);
    f.cls("p/E1");
    f.cls("p/E2");
    f.cls("p/C")
        .method("<init>", "()V")
        .method("s", "()Ljava/lang/String;")
        .method("i", "(J)I")
        .method("a", "()[[J")
        .field("x", "I")
        .field("y", "Ljava/lang/Object;")
        .field("z", "I", 0x8);
    cls = f.numbered("p/C");
    opAttrs::setCurrentModule(cls);
    CodeDef::init();
    JavaDesc::reset();
    for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
      if (dynamic_cast<fe::JSyntheticMethod*>(o) == nullptr) methods.push_back(o);
    }
  }
  ~SegmentGenerators() override {
    JavaDesc::reset();
    opAttrs::setCurrentModule(nullptr);
    fe::pcO::resetFormClassTable();
  }
  fe::JMethod* method(const char* name) {
    for (fe::IRObject* o : methods) {
      if (o->nameString().equals(name)) return static_cast<fe::JMethod*>(o);
    }
    return nullptr;
  }

  ModelFixture f;
  fe::JClass* cls = nullptr;
  std::vector<fe::IRObject*> methods;
};

TEST_F(SegmentGenerators, ResultTypesThrownListsAndTheirRefusals) {
  std::string expected;
  for (fe::IRObject* o : methods) {
    const std::string name = o->nameString().str();
    // The primitive types' form classes are the built-in descriptors' own.
    const std::string t = name == "<init>" ? "TVoidTD"
                          : name == "s"    ? "TString"
                          : name == "i"    ? "TIntTD"
                                           : "T?";
    expected += (expected.empty() ? "" : " ") + t;
  }
  Written types = written([&] { G::methods(methods); });
  // The array result names the array-type symbol of two dimensions over the
  // long class.
  std::string seen = types.typeRefs();
  std::string arrayName;
  for (int32_t k = 0; k < types.segment->fixupCount; ++k) {
    if (auto* a = dynamic_cast<ArrayTypeSymbol*>(types.segment->fixups[k]->symbol)) {
      EXPECT_EQ(a->dims, 2);
      EXPECT_EQ(lastPart(a->cls->className().str()), "LongTD");
      arrayName = "T" + a->nameString().str();
    }
  }
  ASSERT_FALSE(arrayName.empty());
  expected.replace(expected.find("T?"), 2, arrayName);
  EXPECT_EQ(seen, expected);

  // Thrown lists: two classes on one method, none on the others.
  fe::JMethod* thrower = method("i");
  thrower->thrown = fe::RequestArena::current().make<std::vector<fe::JClass*>>(
      std::vector<fe::JClass*>{f.get("p/E2"), f.get("p/E1")});
  std::vector<int32_t> counts;
  for (fe::IRObject* o : methods) counts.push_back(o == thrower ? 2 : 0);
  EXPECT_EQ(written([&] { G::methodRefs(methods); }).words(2), counts);
  EXPECT_EQ(written([&] { G::thrownTypes(thrower); }).typeRefs(), "TE2 TE1");
  EXPECT_EQ(written([&] { G::thrownTypes(method("s")); }).segment->length, 0);

  std::vector<fe::IRObject*> none;
  EXPECT_EQ(refusal([&] { G::methods(none); }), "assert at src/be_386/JavaDesc:1118");
  EXPECT_EQ(refusal([&] { G::methodRefs(none); }), "assert at src/be_386/JavaDesc:1158");
  EXPECT_EQ(refusal([&] { G::fieldNumbers(none); }), "assert at src/be_386/JavaDesc:2848");
  std::vector<fe::IRType*> types2 = {cls->pointerType()};
  EXPECT_EQ(refusal([&] { G::typeRefs(types2, 0); }), "assert at src/be_386/JavaDesc:1021");
  EXPECT_EQ(written([&] { G::typeRefs(types2, 1); }).typeRefs(), "TC");
}

// A member-list record's names: one 32-bit reference per entry (a
// byte-string fixup to the name; 0 for an unnamed entry of kind 8 and for an
// empty name), and the two running counters (4 bytes per entry, the lengths
// of the names written), which keep growing over records.
TEST_F(SegmentGenerators, NameReferencesOfARecordAndTheRunningCounters) {
  const std::vector<DescSizeEntry> entries = {{1, fe::NameTable::intern("alpha")},
                                              {DescSizeGen::kUnnamed, fe::NameTable::intern("x")},
                                              {2, fe::NameTable::intern("")},
                                              {3, fe::NameTable::intern("gamma")}};
  DescSizeGen gen;
  Written w = written([&] { gen.fill(entries); });
  ASSERT_EQ(w.segment->length, 16);
  std::vector<std::string> named;
  for (int32_t k = 0; k < w.segment->fixupCount; ++k) {
    const auto* fx = w.segment->fixups[k];
    EXPECT_EQ(fx->kind, 14);
    auto* text = dynamic_cast<TextSymbol*>(fx->symbol);
    ASSERT_NE(text, nullptr);
    named.push_back(std::to_string(fx->offset) + " " + text->text.str());
  }
  EXPECT_EQ(named, (std::vector<std::string>{"0 alpha", "12 gamma"}));
  EXPECT_EQ(CodeDef::get32(w.segment->bytes(), 4), 0);
  EXPECT_EQ(CodeDef::get32(w.segment->bytes(), 8), 0);
  EXPECT_EQ(gen.entryBytes(), 16);
  EXPECT_EQ(gen.nameBytes(), 10);
  written([&] { gen.fill(std::span(entries).first(1)); });
  EXPECT_EQ(gen.entryBytes(), 20);
  EXPECT_EQ(gen.nameBytes(), 15);
}

TEST_F(SegmentGenerators, FieldOffsetsAndPerMemberValues) {
  std::vector<fe::IRObject*> fields;
  std::vector<int32_t> expected;
  fe::IRObject* staticField = nullptr;
  for (fe::IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
    if (auto* field = dynamic_cast<fe::JInstanceField*>(o)) {
      if (o->nameString().isNone() || o->nameString().isEmpty()) continue;
      fields.push_back(o);
      expected.push_back(field->number() + 16);
    } else if (dynamic_cast<fe::JStaticField*>(o) != nullptr) {
      staticField = o;
    }
  }
  ASSERT_EQ(fields.size(), 2u);
  expected.push_back(1);
  EXPECT_EQ(written([&] { G::fieldNumbers(fields); }).words(4), expected);
  ASSERT_NE(staticField, nullptr);
  std::vector<fe::IRObject*> withStatic = {fields[0], staticField};
  EXPECT_EQ(refusal([&] { G::fieldNumbers(withStatic); }), "class cast: JInstanceField");

  // A value per member: its position, then a negative one.
  struct Positions final : DescFlagGen {
    using DescFlagGen::DescFlagGen;
    int32_t value(fe::IRObject* member) override {
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == member) return static_cast<int32_t>(i) * negative;
      }
      return -1;
    }
    std::vector<fe::IRObject*> list;
    int32_t negative = 1;
  };
  for (bool wide : {false, true}) {
    Positions p(wide);
    p.list = methods;
    std::vector<int32_t> positions;
    for (size_t i = 0; i < methods.size(); ++i) positions.push_back(static_cast<int32_t>(i));
    EXPECT_EQ(written([&] { p.fill(methods); }).words(wide ? 4 : 2), positions) << wide;
    p.negative = -1;
    EXPECT_EQ(refusal([&] { p.fill(methods); }), "assert at src/be_386/JavaDesc:2109");
  }
  DescFlagGen base(false);
  EXPECT_EQ(refusal([&] { base.fill(methods); }), "assert at src/be_386/JavaDesc:2099");
}

TEST_F(SegmentGenerators, StubFlagsForReferencedClassesNeedingStubs) {
  f.cls("p/S");
  f.cls("p/T");
  f.cls("p/U");
  EXPECT_EQ(refusal([&] { G::stubFlags(cls); }), "assert at src/be_386/JavaDesc:2676");
  cls->setStateBit(9);
  fe::JClass* s = f.get("p/S");
  fe::JClass* t = f.get("p/T");
  fe::JClass* u = f.get("p/U");
  s->setStateBit(9);
  u->setStateBit(9);
  cls->addRef(s, 0x80, false);  // marked and called: a flag
  cls->addRef(t, 0x80, false);  // not marked: none
  cls->addRef(u, 0x40, false);  // a superclass-kind entry: not walked
  Written flags = written([&] { G::stubFlags(cls); });
  ASSERT_EQ(flags.segment->length, 1);
  EXPECT_EQ(flags.segment->bytes()[0], 0);
}

// Virtual tables over a small hierarchy, in memory: each slot one 8-byte
// code reference (kind 5) to the implementation, or to the throw procedure
// of a linkage error.
class VTables : public ::testing::Test {
 protected:
  VTables() {
    // The kernel's compiler interface with the three throw procedures.
    f.cls(testing::kCompilerInterface)
        .method("VR_ThrowAbstractMethodError0", "()V", 0x109)
        .method("VR_ThrowIllegalAccessError0", "()V", 0x109)
        .method("VR_ThrowIncompatibleClassChangeError0", "()V", 0x109)
        .method("VR_LinkNative0", "(II)V", 0x109)
        .method("VR_LinkNative1", "(JJI)J", 0x109);
    f.get(testing::kCompilerInterface)->trusted = true;
    known::KnownNames::setCompilerInterfaceClass(f.get(testing::kCompilerInterface));
    f.cls("p/I").access(0x601).method("k", "()V", 0x401).method("j", "()V", 0x401);
    f.cls("p/A").method("m", "()V").method("n", "(IJ)V");
    f.cls("p/B").extends("p/A").implements("p/I").method("m", "()V").method("k", "()V");
    f.cls("p/Abs").access(0x421).method("m", "()V");
    f.cls("p/N").method("v", "()V").method("a", "()V", 0x101).method("b", "(I)J", 0x109);
    saved = fe::pcO::isJitToMem();
    fe::pcO::setJitToMem(true);
    CodeDef::init();
  }
  ~VTables() override {
    fe::pcO::setJitToMem(saved);
    known::KnownNames::setCompilerInterfaceClass(nullptr);
    opAttrs::setCurrentModule(nullptr);
  }
  // The table of `type` for class `name`: per slot "owner.method" of the
  // code reference's target.
  std::string table(const char* name, fe::JClass* type = nullptr) {
    fe::JClass* cls = f.numbered(name);
    opAttrs::setCurrentModule(cls);
    VTableBuilder b;
    b.build(type != nullptr ? type : cls, cls);
    CodeDef::newSegment();
    b.emitTable();
    CodeSegmentDef* s = CodeDef::closeSegment();
    EXPECT_EQ(s->length, 8 * b.count());
    std::string out;
    for (int32_t k = 0; k < s->fixupCount; ++k) {
      const auto* fx = s->fixups[k];
      EXPECT_EQ(fx->kind, 5);
      EXPECT_EQ(fx->offset, 8 * k);
      auto* m = dynamic_cast<fe::JMethod*>(fx->symbol);
      std::string target =
          m == nullptr ? "?"
                       : lastPart(m->ownerClass()->className().str()) + "." + m->nameString().str();
      out += (out.empty() ? "" : " ") + target;
    }
    return out;
  }
  ModelFixture f;
  bool saved = false;
};

TEST_F(VTables, OverridesAbstractClassesAndInterfaceTables) {
  // Object's virtual methods come first; the overriding method takes its
  // superclass's slot.
  std::string a = table("p/A");
  std::string b = table("p/B");
  const std::string object =
      "Object.clone Object.equals Object.finalize Object.hashCode Object.toString";
  EXPECT_EQ(a, object + " A.m A.n");
  // The interface's slots follow; j, which p/B does not implement, raises
  // AbstractMethodError through the kernel's procedure.
  EXPECT_EQ(b, object + " B.m A.n B.k CompilerInterface.VR_ThrowAbstractMethodError0");
  // An abstract class gets an empty table.
  EXPECT_EQ(table("p/Abs"), "");
  // The interface table of p/B, in the interface's own slot order (its
  // methods by name: j, then k).
  EXPECT_EQ(table("p/B", f.numbered("p/I")), "CompilerInterface.VR_ThrowAbstractMethodError0 B.k");
}

TEST_F(VTables, TheCodeTableEndsWithTheNativeThunksTwice) {
  fe::JClass* n = f.get("p/N");
  // The extra checks give each native method its static counterpart.
  fe::ExtraPass::checkClass(n);
  n = f.numbered("p/N");
  opAttrs::setCurrentModule(n);
  std::vector<fe::JSyntheticMethod*> synthetic = JavaDescLayout::syntheticMethods(n);
  ASSERT_EQ(synthetic.size(), 2u);
  VTableBuilder vtable;
  vtable.build(n, n);
  CodeDef::newSegment();
  JavaDescLayout::emitCodeTable(vtable, synthetic);
  CodeSegmentDef* s = CodeDef::closeSegment();
  int32_t length = JavaDescLayout::codeTableLength(vtable.count(), 2);
  EXPECT_EQ(length, n->vtableLength() + 4);
  ASSERT_EQ(s->fixupCount, length);
  EXPECT_EQ(s->length, 8 * length);
  std::vector<std::string> thunks;
  for (int32_t k = vtable.count(); k < length; ++k) {
    EXPECT_EQ(s->fixups[k]->kind, 4);
    EXPECT_EQ(s->fixups[k]->offset, 8 * k);
    thunks.push_back(s->fixups[k]->symbol->nameString().str());
  }
  // One thunk per native index, in slot order, then the same again.
  EXPECT_EQ(thunks, (std::vector<std::string>{"''native_thunk0", "''native_thunk1",
                                              "''native_thunk0", "''native_thunk1"}));
  for (fe::JSyntheticMethod* m : synthetic) {
    EXPECT_EQ(JavaDescLayout::syntheticCodeIndex(m), m->slot() + n->vtableLength());
  }
}

}  // namespace
}  // namespace qjit::be
