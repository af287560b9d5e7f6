// The class-descriptor writer's list of the classes a class refers to: the
// two counted groups, the stub and plain groups, the end mark, and the
// classes left out (placeholders, special and absent classes, failed loads).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/be_386/AbsentClassDescGen.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/DescGenerators.h"
#include "tests/compiler/modules/ModuleScope.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::u {
namespace {

using testing::ModelFixture;

// Records "W<n>" for a 32-bit value and "T<class>" (or "T-") for a type
// reference, the class found by its reference type.
class RefsEmitter final : public DescEmitter {
 public:
  void emitTypeRef(fe::IRType* type) override {
    if (type == nullptr) {
      out.push_back("T-");
      return;
    }
    auto it = names.find(type);
    out.push_back(it == names.end() ? "T?" : "T" + it->second);
  }
  void emitByteStringRef(const fe::Name&) override { out.push_back("S"); }
  void emitInt32(int32_t value) override { out.push_back("W" + std::to_string(value)); }
  void emitByte(uint8_t value) override { out.push_back("B" + std::to_string(value)); }
  int32_t absentMemberCount(fe::JClass*) override { return 0; }
  uint8_t absentMemberTag(fe::JClass*, int32_t) override { return 0; }
  void addAbsentMembers(int32_t) override {}

  std::map<fe::IRType*, std::string> names;
  std::vector<std::string> out;
};

using Texts = std::vector<std::string>;

struct Ref {
  const char* name;
  uint32_t kind;
  int stateBit;  // -1: none
};

// The list of p/A with the given references, in order.
Texts listOf(const std::vector<Ref>& refs) {
  ModelFixture f;
  f.cls("p/A");
  for (const Ref& r : refs) f.cls(r.name);
  fe::JClass* a = f.get("p/A");
  RefsEmitter emitter;
  for (const Ref& r : refs) {
    fe::JClass* c = f.get(r.name);
    if (r.stateBit >= 0) c->setStateBit(r.stateBit);
    a->addRef(c, r.kind, false);
    emitter.names[c->pointerType()] = r.name;
  }
  // The model's own entries (the superclass) by their names.
  fe::ClassRefIterator it = a->refIteratorOf(0, false);
  while (it.hasCurrent()) {
    fe::JClass* c = it.next();
    emitter.names.emplace(c->pointerType(), c->className().str());
  }
  DescClassRefsGen generator;
  generator.cls = a;
  generator.generate(emitter);
  return emitter.out;
}

TEST(ClassRefs, GroupsCountsAndTheEndMark) {
  struct Case {
    const char* what;
    std::vector<Ref> refs;
    Texts expected;
  };
  const Case cases[] = {
      // Every class refers to its superclass with kind 0x40 first.
      {"only the superclass", {}, {"W1", "W0", "Tjava/lang/Object", "T-"}},
      {"each group in list order; both kinds in both counted groups; the stub group "
       "(a class marked for stubs, referred to by kind 0x80) before the plain one",
       {{"p/Plain", 0x1, -1},
        {"p/First", 0x40, -1},
        {"p/Stubbed", 0x80, 9},
        {"p/Second", 0x100, -1},
        {"p/Both", 0x140, -1},
        {"p/First2", 0x40, -1}},
       {"W4", "W2", "Tjava/lang/Object", "Tp/First", "Tp/Both", "Tp/First2", "Tp/Second", "Tp/Both",
        "Tp/Stubbed", "Tp/Plain", "T-"}},
      {"a class marked for stubs but referred to by another kind is plain",
       {{"p/Marked", 0x1, 9}, {"p/Stub", 0x80, 9}},
       {"W1", "W0", "Tjava/lang/Object", "Tp/Stub", "Tp/Marked", "T-"}},
      {"failed loads, placeholders, special and absent classes are left out everywhere",
       {{"p/Failed", 0x40, 16},
        {"p/Placeholder", 0x100, 18},
        {"p/Special", 0x1, 19},
        {"p/Absent", 0x140, 24},
        {"p/Kept", 0x100, -1}},
       {"W1", "W1", "Tjava/lang/Object", "Tp/Kept", "T-"}},
  };
  for (const Case& c : cases) EXPECT_EQ(listOf(c.refs), c.expected) << c.what;
}

TEST(ClassRefs, ThroughTheDescriptorWriterEachReferenceIsATypeIndexFixup) {
  testing::ModuleScope m("p/C");
  m.fixture.cls("p/B");
  m.fixture.cls("p/Gone");
  fe::JClass* b = m.fixture.get("p/B");
  fe::JClass* object = m.fixture.get("java/lang/Object");
  m.cls->addRef(b, 0x100, false);
  be::CodeDef::newSegment();
  DescClassRefsGen generator;
  generator.cls = m.cls;
  be::JavaDescEmitter emitter;
  generator.generate(emitter);
  // An array type: the array-type symbol of its dimensions over the class.
  be::JavaDesc::emitTypeRef(fe::pcO::arrayTypeOf(b, 2));
  be::CodeSegmentDef* s = be::CodeDef::closeSegment();
  // Two counts, then a 16-bit index per reference and the end mark 0.
  ASSERT_EQ(s->length, 4 + 4 + 2 + 2 + 2 + 2);
  EXPECT_EQ(be::CodeDef::get32(s->bytes(), 0), 1);
  EXPECT_EQ(be::CodeDef::get32(s->bytes(), 4), 1);
  EXPECT_EQ(be::CodeDef::get16(s->bytes(), 12), 0);
  ASSERT_EQ(s->fixupCount, 3);
  struct Expected {
    int32_t offset;
    fe::IRObject* symbol;
  };
  const Expected expected[] = {{8, object->moduleObject()}, {10, b->moduleObject()}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(s->fixups[i]->offset, expected[i].offset) << i;
    EXPECT_EQ(s->fixups[i]->kind, 9) << i;
    EXPECT_EQ(s->fixups[i]->addend, 0) << i;
    EXPECT_EQ(s->fixups[i]->symbol, expected[i].symbol) << i;
  }
  auto* array = dynamic_cast<be::ArrayTypeSymbol*>(s->fixups[2]->symbol);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(s->fixups[2]->offset, 14);
  EXPECT_EQ(array->cls, b);
  EXPECT_EQ(array->dims, 2);
  EXPECT_FALSE(be::JavaDesc::absentTypesReferenced());
  // A placeholder class is the module's local type symbol, one for every
  // reference; its array type is the array symbol over that symbol.
  fe::JClass* gone = m.fixture.get("p/Gone");
  gone->setStateBit(18);
  be::CodeDef::newSegment();
  be::JavaDesc::emitTypeRef(gone->pointerType());
  be::JavaDesc::emitTypeRef(gone->pointerType());
  be::JavaDesc::emitTypeRef(fe::pcO::arrayTypeOf(gone, 1));
  be::CodeSegmentDef* local = be::CodeDef::closeSegment();
  EXPECT_TRUE(be::JavaDesc::absentTypesReferenced());
  ASSERT_EQ(local->fixupCount, 3);
  auto* symbol = dynamic_cast<be::LocalTypeSymbol*>(local->fixups[0]->symbol);
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol->placeholder, gone);
  EXPECT_EQ(symbol->referrer, m.cls);
  EXPECT_EQ(local->fixups[1]->symbol, symbol);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(local->fixups[i]->kind, 9) << i;
  auto* goneArray = dynamic_cast<be::ArrayTypeSymbol*>(local->fixups[2]->symbol);
  ASSERT_NE(goneArray, nullptr);
  EXPECT_EQ(goneArray->cls, gone);
  EXPECT_EQ(be::opAttrs::localTypeSymbols(), std::vector<be::LocalTypeSymbol*>{symbol});
  be::JavaDesc::reset();
  EXPECT_FALSE(be::JavaDesc::absentTypesReferenced());
}

// The absent descriptor of a local type symbol in the kernel's layout:
// class object, tag 8, the referring class's type index, the class's dotted
// name, resolved descriptor, the class being compiled, loading error, the
// class-expected byte, padding, then the member metadata (no members: a
// zero count and three empty tables).
TEST(ClassRefs, EachLocalTypeSymbolGetsTheKernelsAbsentDescriptor) {
  testing::ModuleScope m("p/C");
  m.fixture.cls("p/Gone");
  m.fixture.cls("p/Stub");
  fe::JClass* gone = m.fixture.get("p/Gone");
  fe::JClass* stub = m.fixture.get("p/Stub");
  gone->setStateBit(18);
  stub->setStateBit(24);
  be::LocalTypeSymbol* goneSymbol = be::opAttrs::localTypeSymbol(gone);
  be::LocalTypeSymbol* stubSymbol = be::opAttrs::localTypeSymbol(stub);
  EXPECT_EQ(be::opAttrs::typeDescriptorSymbol(gone), goneSymbol);
  EXPECT_EQ(be::opAttrs::localTypeSymbol(gone), goneSymbol);
  EXPECT_EQ(be::AbsentClassDescGen::writeAll(), 2);
  for (be::LocalTypeSymbol* symbol : {goneSymbol, stubSymbol}) {
    const std::string what = symbol->placeholder->className().str();
    be::CodeSegmentDef* d = be::CodeDef::codeSegmentOf(symbol);
    ASSERT_NE(d, nullptr) << what;
    ASSERT_EQ(d->length, 56) << what;
    std::span<const uint8_t> bytes = d->bytes();
    EXPECT_EQ(be::CodeDef::get32(bytes, 0), 0) << what;
    EXPECT_EQ(be::CodeDef::get16(bytes, 8), 8) << what;
    EXPECT_EQ(be::CodeDef::get32(bytes, 16), 0) << what;
    EXPECT_EQ(be::CodeDef::get32(bytes, 32), 0) << what;
    // Only a class with state bit 24 that is no interface must not turn
    // out an interface.
    EXPECT_EQ(bytes[40], symbol == stubSymbol ? 1 : 0) << what;
    for (int i = 41; i < 48; ++i) EXPECT_EQ(bytes[i], 0) << what << " " << i;
    ASSERT_EQ(d->fixupCount, 4) << what;
    const struct {
      int32_t offset;
      uint8_t kind;
    } fixups[] = {{10, 9}, {12, 14}, {24, 3}, {48, 3}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(d->fixups[i]->offset, fixups[i].offset) << what << " " << i;
      EXPECT_EQ(d->fixups[i]->kind, fixups[i].kind) << what << " " << i;
    }
    EXPECT_EQ(d->fixups[0]->symbol, be::opAttrs::segment(0)) << what;
    EXPECT_EQ(d->fixups[2]->symbol, be::opAttrs::segment(0)) << what;
    auto* name = dynamic_cast<be::TextSymbol*>(d->fixups[1]->symbol);
    ASSERT_NE(name, nullptr) << what;
    std::string dotted = what;
    for (char& c : dotted) c = c == '/' ? '.' : c;
    EXPECT_EQ(name->text.str(), dotted);
    fe::IRObject* metadata = d->fixups[3]->symbol;
    EXPECT_EQ(metadata->nameString().str(), "reflection'absent'" + what);
    be::CodeSegmentDef* r = be::CodeDef::codeSegmentOf(metadata);
    ASSERT_NE(r, nullptr) << what;
    ASSERT_EQ(r->length, 8) << what;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r->bytes()[i], 0) << what << " " << i;
  }
}

// The members a module's code names of a placeholder class: one slot per
// distinct use (name, descriptor and tag), each an unresolved cell (-1) at
// 0x38 + 8 * slot of the absent descriptor, listed in its metadata as the
// kernel reads it: the count, the offsets of the name references, the
// descriptor references and the tag bytes, then the three tables.
TEST(ClassRefs, AnAbsentDescriptorListsEachMemberUseInSlotOrder) {
  testing::ModuleScope m("p/C");
  m.fixture.cls("p/Gone");
  fe::JClass* gone = m.fixture.get("p/Gone");
  gone->setStateBit(18);
  be::LocalTypeSymbol* symbol = be::opAttrs::localTypeSymbol(gone);
  auto name = [](const char* text) { return fe::NameTable::makeName(text); };
  using Sym = be::LocalTypeSymbol;
  const struct {
    const char* name;
    const char* descriptor;
    int32_t kind;
    bool viaInterface;
    int32_t slot;
    uint8_t tag;
  } uses[] = {
      {"s", "()I", 3, false, 0, 2},       // static call
      {"v", "I", 6, false, 1, 5},         // instance-field load
      {"v", "I", 5, false, 2, 4},         // the same field stored: a use of its own
      {"s", "()I", 3, false, 0, 2},       // the first use again
      {"<init>", "()V", 2, false, 3, 1},  // constructor
      {"get", "()I", 1, false, 4, 0},     // virtual call
      {"run", "()V", 4, true, 5, 0x83},   // interface call
      {"dflt", "()V", 3, true, 6, 0x82},  // static method of an interface
      {"count", "J", 8, false, 7, 7},     // static-field load
      {"count", "J", 7, false, 8, 6},     // static-field store
  };
  for (const auto& u : uses) {
    EXPECT_EQ(Sym::tagOfLinkKind(u.kind, u.viaInterface), u.tag) << u.name;
    EXPECT_EQ(symbol->memberSlot(name(u.name), name(u.descriptor), u.tag), u.slot) << u.name;
  }
  EXPECT_EQ(testing::failureOf([] { Sym::tagOfLinkKind(9, false); }),
            "assert at src/be_386/opAttrs:1100");
  ASSERT_EQ(symbol->memberCount(), 9);
  EXPECT_EQ(be::AbsentClassDescGen::writeAll(), 1);
  EXPECT_EQ(be::JavaDesc::absentMemberTotal(), 9);

  be::CodeSegmentDef* d = be::CodeDef::codeSegmentOf(symbol);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->length, 0x38 + 8 * 9);
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(be::CodeDef::get32(d->bytes(), 0x38 + 8 * i), -1) << i;
    EXPECT_EQ(be::CodeDef::get32(d->bytes(), 0x3c + 8 * i), -1) << i;
  }
  be::CodeSegmentDef* r = be::CodeDef::codeSegmentOf(d->fixups[3]->symbol);
  ASSERT_NE(r, nullptr);
  std::span<const uint8_t> meta = r->bytes();
  ASSERT_EQ(r->length, 8 + 9 * 9);
  EXPECT_EQ(be::CodeDef::get16(meta, 0), 9);
  EXPECT_EQ(be::CodeDef::get16(meta, 2), 8);
  EXPECT_EQ(be::CodeDef::get16(meta, 4), 8 + 4 * 9);
  EXPECT_EQ(be::CodeDef::get16(meta, 6), 8 + 8 * 9);
  // Every name and descriptor is a byte-string reference (fixup kind 14)
  // at its table entry.
  ASSERT_EQ(r->fixupCount, 18);
  std::vector<std::string> names, descriptors;
  for (int32_t i = 0; i < r->fixupCount; ++i) {
    const be::FixupRecord* f = r->fixups[i];
    EXPECT_EQ(f->kind, 14) << i;
    EXPECT_EQ(f->offset, 8 + 4 * i) << i;
    auto* text = dynamic_cast<be::TextSymbol*>(f->symbol);
    ASSERT_NE(text, nullptr) << i;
    (i < 9 ? names : descriptors).push_back(text->text.str());
  }
  std::vector<std::string> wantNames, wantDescriptors;
  std::vector<uint8_t> wantTags;
  for (const auto& u : uses) {
    if (u.slot < static_cast<int32_t>(wantNames.size())) continue;
    wantNames.push_back(u.name);
    wantDescriptors.push_back(u.descriptor);
    wantTags.push_back(u.tag);
  }
  EXPECT_EQ(names, wantNames);
  EXPECT_EQ(descriptors, wantDescriptors);
  EXPECT_EQ(std::vector<uint8_t>(meta.begin() + 8 + 8 * 9, meta.end()), wantTags);
}

}  // namespace
}  // namespace qjit::u
