// A whole class written through the object-format selection into a recording
// output handler: the order of the calls (descriptor, static bundle,
// reflection, code-segments array, then each remaining object in the module
// walk's order), the labels inside the static bundle and the code-segments
// array, the table links, and the written segment map and site table read
// back by the kernel's readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/ObjList.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/formMem.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/tcfTables.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/typedesc/PackedExceptionSites.h"
#include "tests/compiler/emission/RecordingOutputHandler.h"
#include "tests/compiler/modules/ModuleScope.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::be {
namespace {

using testing::failureOf;
using testing::ModuleScope;
using testing::RecordingOutputHandler;
namespace kd = qkrn::jobject::ExportedDeclarations;

CodeSegmentDef* filled(int32_t n, int32_t alignment) {
  CodeDef::newSegment();
  for (int32_t i = 0; i < n; ++i) CodeDef::genByte(i & 0xff);
  CodeSegmentDef* s = CodeDef::closeSegment();
  CodeDef::setAlignment(s, alignment);
  return s;
}

// A method body of n bytes with call sites at the given offsets, the k-th
// with a frame of 16 + 8k bytes and the handler at n - 1.
CodeSegmentDef* body(int32_t n, std::vector<int32_t> sites) {
  CodeDef::newSegment();
  for (int32_t i = 0; i < n; ++i) CodeDef::genByte(0xc3);
  int32_t frame = 16;
  for (int32_t at : sites) {
    CodeDef::addSite(at, frame, 1, 0, n - 1, nullptr, tcfTables::kSiteCall,
                     u::TextPos::noPosition(), nullptr);
    frame += 8;
  }
  return CodeDef::closeSegment();
}

class ClassWrite : public ::testing::Test {
 protected:
  ClassWrite() { formMem::init(); }
};

// Compiles the class p/W in a request of its own and writes it through the
// object-format selection; answers the handler's record.
RecordingOutputHandler writeClass() {
  RecordingOutputHandler handler;
  formMem::setHandler(&handler);
  ModuleScope m("p/W", true, true, [](testing::ClassBuilder& b) {
    b.field("s1", "I", 0x8).method("m1", "()V", 0x9).method("m2", "(I)I", 0x1);
  });
  fe::JMethod* m1 = m.fixture.method("p/W", "m1", "()V");
  fe::JMethod* m2 = m.fixture.method("p/W", "m2", "(I)I");
  auto* s1 = static_cast<fe::JStaticField*>(m.fixture.field("p/W", "s1", "I"));
  // The descriptor (its symbol made by the type loader) and the reflection
  // block, each large enough for its table links.
  fe::IRObject* descriptor = opAttrs::segment(0);
  formMem::setSymbol(descriptor, 7);
  CodeDef::attachCode(descriptor, filled(0xa0, 0));
  // The reflection block's size is its segment's (the descriptor writer
  // gives it no type of its own).
  fe::IRObject* reflection = opAttrs::newSegment(2);
  reflection->type = nullptr;
  CodeDef::attachCode(reflection, filled(8, 0));
  fe::IRObject* bundle = opAttrs::newSegment(4);
  opAttrs::setLocation(s1, bundle, 0);
  // Methods carry the symbols the kernel made for them before the write.
  formMem::setSymbol(m1, 51);
  formMem::setSymbol(m2, 52);
  CodeDef::attachCode(m1, body(0x20, {}));
  CodeDef::attachCode(m2, body(0x31, {4, 0x10}));

  CodeDef::writeObjectFile();
  formMem::setHandler(nullptr);
  return handler;
}

TEST_F(ClassWrite, AClassGoesOutInTheWritersOrder) {
  RecordingOutputHandler handler = writeClass();
  const std::string log = handler.text();
  // Reviewed: the symbol pass gives generated symbols to every object of the
  // class with contents or storage that has none yet (the class object, the
  // static field, then the back end's symbols newest first: segment map,
  // site table, m2's code record, code-segments array, static bundle,
  // reflection block). Then the descriptor with its segment-map link (the
  // map ends with a zero line-index link: no method has a line record), the
  // static bundle, the reflection block with its site-table link, the
  // code-segments array, and the module walk: the class object, the field
  // labelled inside the bundle, the two methods' code, the two tables, and
  // m2's record labelled inside the array.
  EXPECT_EQ(log,
            "createGeneratedSymbol -> sym100\n"
            "createGeneratedSymbol -> sym101\n"
            "createGeneratedSymbol -> sym102\n"
            "createGeneratedSymbol -> sym103\n"
            "createGeneratedSymbol -> sym104\n"
            "createGeneratedSymbol -> sym105\n"
            "createGeneratedSymbol -> sym106\n"
            "createGeneratedSymbol -> sym107\n"
            "generateDataSegment 160 8 -> seg1\n"
            "generateFixup seg1 156 kind4 sym102\n"
            "appendSegment seg1 0 160\n"
            "defineLabel sym7 seg1 0\n"
            "generateUninitializedDataSegment 0 1 -> seg2\n"
            "defineLabel sym106 seg2 0\n"
            "generateDataSegment 8 8 -> seg3\n"
            "generateFixup seg3 0 kind0 sym103\n"
            "appendSegment seg3 0 8\n"
            "defineLabel sym107 seg3 0\n"
            "generateUninitializedDataSegment 40 8 -> seg4\n"
            "defineLabel sym105 seg4 0\n"
            "generateUninitializedDataSegment 0 8 -> seg5\n"
            "defineLabel sym100 seg5 0\n"
            "defineLabel sym101 seg2 0\n"
            "generateCodeSegment 32 16 -> seg6\n"
            "appendSegment seg6 0 32\n"
            "defineLabel sym51 seg6 0\n"
            "generateCodeSegment 49 16 -> seg7\n"
            "appendSegment seg7 0 49\n"
            "defineLabel sym52 seg7 0\n"
            "generateDataSegment 16 8 -> seg8\n"
            "generateFixup seg8 0 kind4 sym105\n"
            "appendSegment seg8 0 16\n"
            "defineLabel sym102 seg8 0\n"
            "generateDataSegment 8 8 -> seg9\n"
            "appendSegment seg9 0 8\n"
            "defineLabel sym103 seg9 0\n"
            "defineLabel sym104 seg4 0\n");
  // The written map and sites, through the kernel's readers: m2 is method 1
  // with 64 bytes of code and two sites of the smallest layout. The site
  // table's link in the reflection block holds the field's offset (0).
  const std::vector<uint8_t>& map = handler.bytes[8];
  qkrn::typedesc::CodeSegmentsInitInfoReader reader{};
  reader.init(nullptr, reinterpret_cast<uint64_t>(map.data()));
  ASSERT_TRUE(reader.hasNext());
  reader.methodNum += reader.readMethodDelta();
  EXPECT_EQ(reader.methodNum, 1);
  qkrn::jobject::CodeSegment record{};
  record.length = reader.nextItem() & kd::CodeSegmentsInitInfo::SIZE_MASK_VAL;
  reader.readSites(&record);
  EXPECT_EQ(record.length, 0x40u);
  EXPECT_EQ(record.xSitesInfoAndFlags[1], (1u << 14) | 2u);
  EXPECT_FALSE(reader.hasNext());
  qkrn::typedesc::SiteInfo info{};
  ASSERT_NE(qkrn::typedesc::PackedExceptionSites::find(&info, 1, 2, handler.bytes[9].data(), 0x12),
            nullptr);
  EXPECT_EQ(info.additionalFrameSize, 3);
  EXPECT_EQ(info.handlerOffset, 0x30);
  // A second request for the same class has the same conversation.
  EXPECT_EQ(writeClass().text(), log);
}

}  // namespace
}  // namespace qjit::be

namespace qjit::be {
namespace {

// A method with a null-check table cannot go to memory: the write fails in
// the symbol pass, before any segment reaches the kernel. (Nothing attaches
// stack-trace tables yet; they take the same road.)
TEST_F(ClassWrite, ANullCheckTableFailsTheWriteBeforeAnySegment) {
  RecordingOutputHandler handler;
  formMem::setHandler(&handler);
  ModuleScope m("p/T", true, true, [](testing::ClassBuilder& b) { b.method("m", "()V", 0x9); });
  fe::JMethod* method = m.fixture.method("p/T", "m", "()V");
  formMem::setSymbol(opAttrs::segment(0), 7);
  CodeDef::attachCode(opAttrs::segment(0), filled(0xa0, 0));
  fe::IRObject* reflection = opAttrs::newSegment(2);
  reflection->type = nullptr;
  CodeDef::attachCode(reflection, filled(8, 0));
  formMem::setSymbol(method, 51);
  CodeDef::newSegment();
  for (int i = 0; i < 16; ++i) CodeDef::genByte(0x90);
  CodeDef::addSite(4, 0, 1, 0, 8, nullptr, tcfTables::kSiteNullCheck, u::TextPos::noPosition(),
                   nullptr);
  CodeSegmentDef* code = CodeDef::closeSegment();
  CodeDef::attachCode(method, code);
  ASSERT_NE(tcfTables::buildNullChecks(method, code, false), nullptr);
  EXPECT_EQ(failureOf<std::exception>([] { CodeDef::writeObjectFile(); }),
            "null-check and stack-trace tables cannot be written to memory");
  formMem::setHandler(nullptr);
  formMem::clearWriteState();
  EXPECT_EQ(handler.text().find("generate"), std::string::npos);
}

// Sites inside inlined methods: each chain is written once, innermost first,
// as the descriptor indexes of its methods' classes; a chain that is the
// outer part of a longer one is that one's tail. The sites' inline heads,
// read back by the kernel's site lookup, point at their chains.
TEST_F(ClassWrite, InlineChainsShareTheirOuterTails) {
  ModuleScope m("p/I", true, true, [](testing::ClassBuilder& b) { b.method("m", "()V", 0x9); });
  m.fixture.cls("p/A").method("a", "()V", 0x9);
  m.fixture.cls("p/B").method("b", "()V", 0x9);
  fe::JMethod* a = m.fixture.method("p/A", "a", "()V");
  fe::JMethod* b = m.fixture.method("p/B", "b", "()V");
  fe::JMethod* method = m.fixture.method("p/I", "m", "()V");
  CodeDef::attachCode(opAttrs::segment(0), filled(0xa0, 0));
  fe::IRObject* reflection = opAttrs::newSegment(2);
  reflection->type = nullptr;
  CodeDef::attachCode(reflection, filled(8, 0));
  fe::ObjList outerInner;  // a inlined into m, b inlined into a
  outerInner.add(a);
  outerInner.add(b);
  fe::ObjList outer;
  outer.add(a);
  CodeDef::newSegment();
  for (int i = 0; i < 32; ++i) CodeDef::genByte(0x90);
  struct Site {
    int32_t at;
    const fe::ObjList* chain;
    int32_t head;  // expected
  } const sites[] = {{4, nullptr, -1}, {8, &outerInner, 0}, {12, &outer, 1}, {16, &outerInner, 0}};
  int32_t frame = 0;
  for (const Site& site : sites) {
    CodeDef::addSite(site.at, frame += 8, 1, 0, 30, nullptr, tcfTables::kSiteCall,
                     u::TextPos::noPosition(), site.chain);
  }
  CodeDef::attachCode(method, CodeDef::closeSegment());
  TcfTableSet set;
  tcfTables::build(set);
  ASSERT_NE(set.inlineList, nullptr);
  CodeSegmentDef* list = CodeDef::codeSegmentOf(set.inlineList);
  EXPECT_EQ(std::vector<uint8_t>(list->bytes().begin(), list->bytes().end()),
            std::vector<uint8_t>(6, 0));
  ASSERT_EQ(list->fixupCount, 2);
  EXPECT_EQ(list->fixups[0]->kind, 9);
  EXPECT_EQ(list->fixups[0]->offset, 0);
  EXPECT_EQ(list->fixups[0]->symbol, opAttrs::typeDescriptorSymbol(m.fixture.get("p/B")));
  EXPECT_EQ(list->fixups[1]->offset, 2);
  EXPECT_EQ(list->fixups[1]->symbol, opAttrs::typeDescriptorSymbol(m.fixture.get("p/A")));
  // The reflection block links the list at its offset 4.
  CodeSegmentDef* refl = CodeDef::codeSegmentOf(reflection);
  ASSERT_EQ(refl->fixupCount, 2);
  EXPECT_EQ(refl->fixups[1]->symbol, set.inlineList);
  EXPECT_EQ(refl->fixups[1]->offset, 4);
  EXPECT_EQ(refl->fixups[1]->addend, 4);
  EXPECT_EQ(refl->fixups[1]->kind, 6);
  // Each site's head through the kernel's lookup.
  CodeSegmentDef* table = CodeDef::codeSegmentOf(set.tcfTable);
  for (const Site& site : sites) {
    SCOPED_TRACE(site.at);
    qkrn::typedesc::SiteInfo info{};
    ASSERT_NE(qkrn::typedesc::PackedExceptionSites::find(&info, 1, 4, table->data, site.at + 1),
              nullptr);
    EXPECT_EQ(info.inlineListHead, site.head);
  }
}

// Selection by "OBJFMT": an unknown name warns and writes with the default;
// a request that writes object files has no format here and reports 501.
TEST_F(ClassWrite, TheOptionChoosesTheFormatAndMissingOnesAreReported) {
  {
    RecordingOutputHandler handler;
    formMem::setHandler(&handler);
    ModuleScope m("p/Asm", true, true);
    fe::IRObject* reflection = opAttrs::newSegment(2);
    reflection->type = nullptr;
    CodeDef::attachCode(reflection, filled(8, 0));
    m.fixture.options().setEquation("OBJFMT", fe::NameTable::intern("ASM"));
    CodeDef::writeObjectFile();
    formMem::setHandler(nullptr);
    EXPECT_EQ(m.fixture.reports(), std::vector<std::string>{"w434 OBJFMT MEM"});
    EXPECT_EQ(handler.text(),
              "createGeneratedSymbol -> sym100\n"
              "createGeneratedSymbol -> sym101\n"
              "generateDataSegment 8 8 -> seg1\n"
              "appendSegment seg1 0 8\n"
              "defineLabel sym101 seg1 0\n"
              "generateUninitializedDataSegment 0 8 -> seg2\n"
              "defineLabel sym100 seg2 0\n");
  }
  {
    ModuleScope m("p/Omf", true, false);
    fe::pcO::setJitToMem(false);
    CodeGenOptions::readCpuOptions();
    ASSERT_EQ(CodeGenOptions::objectFormat(), "OMF");
    CodeDef::writeObjectFile();
    EXPECT_EQ(m.fixture.reports(), std::vector<std::string>{"e501"});
  }
}

}  // namespace
}  // namespace qjit::be
