// The statics block of a class descriptor over model classes: reference
// statics first (class-reference form, then pointers), the others at
// aligned, non-overlapping offsets inside a block padded to 8; the
// descriptor's `sfBundle` and counts; the static-initializer list of string
// literals and `initInfo`; the native-method descriptor list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/be_386/JavaDescLayout.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opDef.h"
#include "compiler/fe/NumValue.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::be {
namespace {

using L = JavaDescLayout;
using testing::failureOf;

const FixupRecord* fixupAt(CodeSegmentDef* segment, int32_t offset) {
  for (int32_t i = 0; i < segment->fixupCount; ++i) {
    if (segment->fixups[i]->offset == offset) return segment->fixups[i];
  }
  return nullptr;
}

// One class's descriptor module, the writer in section 0 over a fresh
// header segment.
struct Module {
  explicit Module(fe::JClass* c) : cls(c) {
    opAttrs::resetModule();
    opAttrs::set64Bit(true);
    opAttrs::setCurrentModule(cls);
    CodeDef::init();
    JavaDesc::reset();
    JavaDesc::setSection(0);
    CodeDef::newSegment();
  }
  ~Module() {
    JavaDesc::reset();
    opAttrs::resetModule();
    opAttrs::setCurrentModule(nullptr);
  }
  CodeSegmentDef* close() { return CodeDef::closeSegment(); }
  fe::JClass* cls;
};

TEST(Statics, ReferenceStaticsLeadTheBlockAndTheRestPackAligned) {
  testing::ModelFixture f;
  f.cls("p/S")
      .field("i", "I", 0x8)
      .field("o", "Ljava/lang/Object;", 0x8)
      .field("b", "B", 0x8)
      .field("l", "J", 0x8)
      .field("inst", "Ljava/lang/Object;")
      .field("s", "Ljava/lang/String;", 0x8)
      .field("d", "D", 0x8)
      .field("c", "C", 0x8);
  fe::JClass* cls = f.numbered("p/S");
  Module m(cls);
  L::Statics statics = L::emitStatics(cls);
  CodeSegmentDef* header = m.close();

  ASSERT_NE(statics.block, nullptr);
  EXPECT_EQ(statics.block, opAttrs::segment(4));
  std::map<std::string, fe::JStaticField*> fields;
  for (fe::IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
    if (auto* s = dynamic_cast<fe::JStaticField*>(o)) fields[s->nameString().str()] = s;
  }
  ASSERT_EQ(fields.size(), 7u);
  // The two references in member order right after the header.
  EXPECT_EQ(statics.referenceStatics, 2);
  EXPECT_EQ(std::min(opAttrs::locationOffset(fields["o"]), opAttrs::locationOffset(fields["s"])),
            16);
  EXPECT_EQ(std::max(opAttrs::locationOffset(fields["o"]), opAttrs::locationOffset(fields["s"])),
            24);
  for (fe::IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
    if (o == fields["o"] || o == fields["s"]) {
      EXPECT_EQ(opAttrs::locationOffset(o), 16) << "the first reference in member order";
      break;
    }
  }
  // Every other static lies past them, aligned to its size, without
  // overlap; the block ends at the next multiple of 8.
  std::vector<std::pair<int32_t, int32_t>> spans;
  for (auto& [name, field] : fields) {
    ASSERT_TRUE(opAttrs::hasLocation(field)) << name;
    EXPECT_EQ(opAttrs::locationSegment(field), statics.block) << name;
    int32_t at = opAttrs::locationOffset(field);
    int32_t size = opDef::fieldSize(field);
    EXPECT_EQ(at % size, 0) << name;
    if (name != "o" && name != "s") {
      EXPECT_GE(at, 32) << name;
    }
    spans.emplace_back(at, at + size);
  }
  std::sort(spans.begin(), spans.end());
  for (size_t k = 1; k < spans.size(); ++k) EXPECT_LE(spans[k - 1].second, spans[k].first);
  // 16 + 2 * 8 + 8 + 8 + 4 + 2 + 1 = 55, padded to 56.
  EXPECT_EQ(L::blockLength(statics.block), 56);

  // sfBundle: the block past its header; every reference static counted in
  // sfObjects, none in sfIObjects.
  ASSERT_EQ(header->length, 12);
  const FixupRecord* bundle = fixupAt(header, 0);
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->kind, 3);
  EXPECT_EQ(bundle->symbol, statics.block);
  EXPECT_EQ(bundle->addend, 16);
  EXPECT_EQ(CodeDef::get16(header->bytes(), 8), 0);
  EXPECT_EQ(CodeDef::get16(header->bytes(), 10), 2);
  // Nothing starts as a string literal.
  EXPECT_EQ(statics.initializers, nullptr);
  EXPECT_EQ(statics.initializerCount, 0);
  // Nor as a constant: the block is uninitialised data.
  EXPECT_EQ(CodeDef::codeSegmentOf(statics.block), nullptr);
}

// A primitive static with a ConstantValue (its value node, narrowed to the
// field's type as the front end narrows it) starts as that value: the block
// has contents, the header's zeros, each such static's bytes at its offset
// and zeros everywhere else, to the block's padded length. A static without
// a value and a reference static stay zero.
TEST(Statics, PrimitiveConstantsAreTheBlocksFirstBytes) {
  struct Row {
    const char* name;
    const char* descriptor;
    std::function<void(fe::NumValue&)> set;
    std::vector<uint8_t> bytes;
  };
  auto bytesOf = [](const auto& value) {
    std::vector<uint8_t> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
  };
  const std::vector<Row> rows = {
      {"z", "Z", [](fe::NumValue& v) { v.setInt(1); }, {1}},
      {"b", "B", [](fe::NumValue& v) { v.setInt(-7); }, {0xf9}},
      {"c", "C", [](fe::NumValue& v) { v.setInt(0xffee); }, {0xee, 0xff}},
      {"s", "S", [](fe::NumValue& v) { v.setInt(-300); }, bytesOf(int16_t{-300})},
      {"i", "I", [](fe::NumValue& v) { v.setInt(123); }, bytesOf(int32_t{123})},
      {"j", "J", [](fe::NumValue& v) { v.setLong(0x1122334455667788); },
       bytesOf(int64_t{0x1122334455667788})},
      {"f", "F", [](fe::NumValue& v) { v.setFloat(1.5f); }, bytesOf(1.5f)},
      {"d", "D", [](fe::NumValue& v) { v.setDouble(-2.25); }, bytesOf(-2.25)},
  };
  testing::ModelFixture f;
  {
    // The class is declared when its builder goes.
    testing::ClassBuilder builder = f.cls("p/K");
    for (const Row& row : rows) builder.field(row.name, row.descriptor, 0x18);
    builder.field("plain", "I", 0x8).field("o", "Ljava/lang/Object;", 0x18);
  }
  fe::JClass* cls = f.numbered("p/K");
  std::map<fe::IRObject*, const Row*> constants;
  for (const Row& row : rows) {
    auto* field = static_cast<fe::JStaticField*>(f.field("p/K", row.name, row.descriptor));
    fe::NumValue* value = fe::pcK::numberFactory()->newValue(field->jtype());
    row.set(*value);
    fe::IRNodeLeaf* node = fe::ObjectModelAttrs::newNode(fe::nd_value);
    node->type = field->jtype();
    node->val = value;
    field->setValueNode(node);
    constants[field] = &row;
  }
  Module m(cls);
  L::Statics statics = L::emitStatics(cls);
  m.close();

  ASSERT_NE(statics.block, nullptr);
  CodeSegmentDef* contents = CodeDef::codeSegmentOf(statics.block);
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->length, L::blockLength(statics.block));
  EXPECT_EQ(contents->length % 8, 0);
  std::vector<uint8_t> expected(static_cast<size_t>(contents->length), 0);
  for (const auto& [field, row] : constants) {
    ASSERT_EQ(opAttrs::locationSegment(field), statics.block) << row->name;
    int32_t at = opAttrs::locationOffset(field);
    ASSERT_EQ(static_cast<size_t>(opDef::fieldSize(static_cast<fe::JStaticField*>(field))),
              row->bytes.size())
        << row->name;
    std::copy(row->bytes.begin(), row->bytes.end(), expected.begin() + at);
  }
  std::span<const uint8_t> bytes = contents->bytes();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST(Statics, AClassWithoutStaticsHasNoBlock) {
  testing::ModelFixture f;
  f.cls("p/N").field("x", "I");
  fe::JClass* cls = f.numbered("p/N");
  Module m(cls);
  L::Statics statics = L::emitStatics(cls);
  CodeSegmentDef* header = m.close();
  EXPECT_EQ(statics.block, nullptr);
  EXPECT_EQ(opAttrs::segment(4), nullptr);
  ASSERT_EQ(header->length, 12);
  EXPECT_EQ(header->fixupCount, 0);
  for (int32_t at = 0; at < 12; ++at) EXPECT_EQ(header->bytes()[static_cast<size_t>(at)], 0);
  // Neither strings nor initializers: a zero initInfo slot.
  CodeDef::newSegment();
  L::emitInitInfo(cls, statics);
  CodeSegmentDef* slot = CodeDef::closeSegment();
  EXPECT_EQ(slot->length, 8);
  EXPECT_EQ(slot->fixupCount, 0);
}

TEST(Statics, StringLiteralStaticsGetInitializersPastTheHeader) {
  testing::ModelFixture f;
  f.cls("p/T")
      .field("n", "I", 0x8)
      .field("a", "Ljava/lang/String;", 0x18)
      .field("o", "Ljava/lang/Object;", 0x8)
      .field("b", "Ljava/lang/String;", 0x18);
  fe::JClass* cls = f.numbered("p/T");
  fe::JClassObj* strings = cls->classObject();
  ASSERT_NE(strings, nullptr);
  strings->addLiteral(fe::NameTable::intern("first"));
  strings->addLiteral(fe::NameTable::intern("second"));
  auto* a = static_cast<fe::JStaticField*>(
      cls->findField(fe::NameTable::intern("a"), fe::NameTable::intern("Ljava/lang/String;")));
  auto* b = static_cast<fe::JStaticField*>(
      cls->findField(fe::NameTable::intern("b"), fe::NameTable::intern("Ljava/lang/String;")));
  a->setStringIndex(1);
  b->setStringIndex(0);
  Module m(cls);
  L::Statics statics = L::emitStatics(cls);
  m.close();
  // a, o, b are the three references at 16, 24 and 32; an entry per
  // literal static in member order: its slot past the header, its literal.
  std::vector<int32_t> expected;
  for (fe::IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
    if (o != a && o != b) continue;
    int32_t at = opAttrs::locationOffset(o);
    EXPECT_TRUE(at == 16 || at == 24 || at == 32);
    expected.push_back((at - 16) / 8);
    expected.push_back(o == a ? 1 : 0);
  }
  EXPECT_NE(opAttrs::locationOffset(a), opAttrs::locationOffset(b));
  ASSERT_EQ(statics.initializerCount, 2);
  ASSERT_NE(statics.initializers, nullptr);
  std::span<const uint8_t> list = CodeDef::codeSegmentOf(statics.initializers)->bytes();
  ASSERT_EQ(list.size(), 8u);
  std::vector<int32_t> words;
  for (int32_t at = 0; at < 8; at += 2) words.push_back(CodeDef::get16(list, at));
  EXPECT_EQ(words, expected);
  EXPECT_EQ(JavaDesc::dataObjects(0), statics.initializers);

  // initInfo: an offset slot to {strings, initializers, 2, 2}.
  JavaDesc::setSection(0);
  CodeDef::newSegment();
  L::emitInitInfo(cls, statics);
  CodeSegmentDef* slot = CodeDef::closeSegment();
  ASSERT_EQ(slot->fixupCount, 1);
  EXPECT_EQ(slot->fixups[0]->kind, JavaDesc::kFixupOffset32);
  CodeSegmentDef* info = CodeDef::codeSegmentOf(slot->fixups[0]->symbol);
  ASSERT_EQ(info->length, 20);
  ASSERT_NE(fixupAt(info, 0), nullptr);
  EXPECT_EQ(fixupAt(info, 0)->kind, 4);
  EXPECT_EQ(fixupAt(info, 0)->symbol, strings);
  ASSERT_NE(fixupAt(info, 8), nullptr);
  EXPECT_EQ(fixupAt(info, 8)->symbol, statics.initializers);
  EXPECT_EQ(CodeDef::get16(info->bytes(), 16), 2);
  EXPECT_EQ(CodeDef::get16(info->bytes(), 18), 2);
}

TEST(Statics, PlacingChecksTheFieldAndItsOffset) {
  testing::ModelFixture f;
  f.cls("p/P").field("l", "J", 0x8).field("i", "I", 0x8);
  fe::JClass* cls = f.numbered("p/P");
  Module m(cls);
  auto* l = static_cast<fe::JStaticField*>(
      cls->findField(fe::NameTable::intern("l"), fe::NameTable::intern("J")));
  auto* i = static_cast<fe::JStaticField*>(
      cls->findField(fe::NameTable::intern("i"), fe::NameTable::intern("I")));
  // A misaligned offset, then a field placed twice.
  EXPECT_EQ(failureOf([&] { L::placeStaticField(l, nullptr, 20); }),
            "assert at src/be_386/JavaDesc:2046");
  fe::IRObject* block = L::placeStaticField(i, opAttrs::segment(4), -1);
  EXPECT_EQ(opAttrs::locationOffset(i), 16);
  EXPECT_EQ(L::blockLength(block), 20);
  EXPECT_EQ(failureOf([&] { L::placeStaticField(i, block, 24); }),
            "assert at src/be_386/JavaDesc:2040");
  EXPECT_EQ(L::placeStaticField(l, block, 24), block);
  EXPECT_EQ(L::blockLength(block), 32);
  m.close();
}

TEST(Statics, NativeDescriptorsNameEachSyntheticMethod) {
  testing::ModelFixture f;
  f.cls("p/Nat").method("a", "()V", 0x101).method("b", "(IJ)I", 0x109);
  fe::JClass* cls = f.get("p/Nat");
  // The extra checks give each native method its static counterpart.
  fe::ExtraPass::checkClass(cls);
  cls = f.numbered("p/Nat");
  Module m(cls);
  std::vector<fe::JSyntheticMethod*> synthetic = L::syntheticMethods(cls);
  ASSERT_EQ(synthetic.size(), 2u);
  L::emitNativeDescriptors(synthetic);
  CodeSegmentDef* header = m.close();
  ASSERT_EQ(header->length, 12);
  const FixupRecord* list = fixupAt(header, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, 4);
  EXPECT_EQ(CodeDef::get16(header->bytes(), 8), 2);
  EXPECT_EQ(CodeDef::get16(header->bytes(), 10), 0);
  CodeSegmentDef* entries = CodeDef::codeSegmentOf(list->symbol);
  ASSERT_EQ(entries->length, 24);
  for (int32_t k = 0; k < 2; ++k) {
    fe::JSyntheticMethod* method = synthetic[static_cast<size_t>(k)];
    const FixupRecord* name = fixupAt(entries, 12 * k);
    const FixupRecord* descriptor = fixupAt(entries, 12 * k + 4);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(name->kind, 14);
    EXPECT_TRUE(static_cast<TextSymbol*>(name->symbol)->text.equals(method->nameString()));
    EXPECT_TRUE(static_cast<TextSymbol*>(descriptor->symbol)->text.equals(method->descriptor()));
    EXPECT_EQ(CodeDef::get32(entries->bytes(), 12 * k + 8), opAttrs::nativeIndex(method));
  }

  // Without synthetic methods: a zero word and count.
  JavaDesc::setSection(0);
  CodeDef::newSegment();
  L::emitNativeDescriptors({});
  CodeSegmentDef* none = CodeDef::closeSegment();
  EXPECT_EQ(none->length, 12);
  EXPECT_EQ(none->fixupCount, 0);
}

}  // namespace
}  // namespace qjit::be
