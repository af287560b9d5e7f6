// The in-memory writer's conversation with the kernel's output handler: each
// fixup kind of the code definitions accepted as its kernel kind or refused
// with its text, the addends written into the bytes, the string-literal and
// byte-string symbols, a descriptor written with its negative part in one
// block, and the object-format base.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/formMem.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "tests/compiler/emission/RecordingOutputHandler.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::be {
namespace {

using testing::failureOf;
using testing::RecordingOutputHandler;
using testing::RequestScope;

// Binds the process-wide writer state of formMem to one recording handler for the length of a
// test. The tests build small segments by hand, give them to formMem and compare the handler's log
// as text, so symbol and segment numbers depend on call order.
class MemWriter : public ::testing::Test {
 protected:
  MemWriter() {
    formMem::init();
    formMem::setHandler(&handler);
  }
  // Runs before the members are destroyed, so formMem lets go of the handler's address while the
  // handler still exists.
  ~MemWriter() override {
    formMem::clearWriteState();
    formMem::setHandler(nullptr);
    fe::pcK::clearExts();
  }

  // Sets the symbol in advance, so a fixup to this object logs that number without a create call
  // before it.
  fe::IRObject* object(SymbolID symbol) {
    auto* o = fe::RequestArena::current().make<fe::JPlainObject>();
    o->mode = fe::ob_cons;
    formMem::setSymbol(o, symbol);
    return o;
  }
  // A segment of n zero bytes with one fixup at offset 4.
  static CodeSegmentDef* segment(int32_t n, fe::IRObject* target, int32_t addend, uint8_t kind) {
    // Bytes and fixups go to the segment opened here until closeSegment hands it back, so both
    // must be added in between.
    CodeDef::newSegment();
    for (int32_t i = 0; i < n; ++i) CodeDef::genByte(0);
    // Kind 0xff means no fixup, and the target is then ignored. With any other kind, n must leave
    // room after offset 4 for the word being patched.
    if (kind != 0xff) CodeDef::addFixupRecord(target, addend, 4, kind);
    CodeSegmentDef* s = CodeDef::closeSegment();
    CodeDef::setAlignment(s, 8);
    return s;
  }

  RequestScope request;
  RecordingOutputHandler handler;
};

// A row's outcome text decides which branch checks it: accepted kinds compare the whole log and
// the patched bytes, refused ones the assertion text. For kind 13 the addend is an index into the
// string table, so 1 selects symbol 501 and is not written into the bytes.
TEST_F(MemWriter, EachFixupKindIsAcceptedAsItsKernelKindOrRefused) {
  const std::vector<SymbolID> strings = {500, 501, 502};
  struct Case {
    uint8_t kind;
    int32_t addend;
    const char* outcome;  // the fixup line, or the failure's text
    int64_t word;         // the bytes at offset 4 afterwards (8 of them)
  } const cases[] = {
      {0, 3, "assert #0 at src/be_386/formMem:214", 3},
      {1, 3, "assert #1 at src/be_386/formMem:214", 3},
      {2, 0, "assert #2 at src/be_386/formMem:214", 0},
      {3, -2, "generateFixup seg1 4 kind2 sym42", -2},
      {4, 7, "generateFixup seg1 4 kind2 sym42", 7},
      {5, 0, "generateFixup seg1 4 kind3 sym42", 0},
      {6, 3, "generateFixup seg1 4 kind0 sym42", 3},
      {7, -4, "generateFixup seg1 4 kind1 sym42", 0xfffffffc},
      {8, 0, "assert #8 at src/be_386/formMem:159", 0},
      {9, 0, "generateFixup seg1 4 kind5 sym42", 0},
      {10, 0, "generateFixup seg1 4 kind5 sym42", 0},
      {11, 0, "assert at src/be_386/formMem:154", 0},
      {12, 0, "assert at src/be_386/formMem:154", 0},
      {13, 1, "generateFixup seg1 4 kind6 sym501", 0},
      {14, 9, "generateFixup seg1 4 kind7 sym42", 0},
      {15, 5, "generateFixup seg1 4 kind4 sym42", 5},
      {16, 0, "assert at src/be_386/formMem:157", 0},
      {17, 0, "assert #17 at src/be_386/formMem:159", 0},
  };
  for (const Case& c : cases) {
    // The cast makes the trace print a number; a uint8_t would print as a character.
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Assigning in place keeps the address formMem holds while restarting the numbering, which is
    // why each row can expect seg1.
    handler = RecordingOutputHandler();
    formMem::setStringSymbols(strings);
    fe::IRObject* target = c.kind == 13 ? nullptr : object(42);
    CodeSegmentDef* s = segment(16, target, c.addend, c.kind);
    // The 7 is the symbol to label and false asks for a data segment. The label comes last in the
    // log, after the bytes are appended.
    std::string failure = failureOf([&] { formMem::writeSegment(7, s, false, 8); });
    bool accepted = std::string(c.outcome).starts_with("generateFixup");
    if (accepted) {
      EXPECT_EQ(failure, "no failure");
      EXPECT_EQ(handler.text(), "generateDataSegment 16 8 -> seg1\n" + std::string(c.outcome) +
                                    "\nappendSegment seg1 0 16\ndefineLabel sym7 seg1 0\n");
      const std::vector<uint8_t>& bytes = handler.bytes[1];
      ASSERT_EQ(bytes.size(), 16u);
      int64_t word = 0;
      // Reads offsets 4 to 11 as little-endian, widening before the shift because shifts reach 56
      // bits. Eight bytes tell the widths apart: kind 3 with -2 fills all of them, while kind 7
      // with -4 gives 0xfffffffc, its upper four bytes still zero.
      for (int i = 0; i < 8; ++i) word |= static_cast<int64_t>(bytes[4 + i]) << (8 * i);
      EXPECT_EQ(word, c.word);
    } else {
      EXPECT_EQ(failure, c.outcome);
      // Nothing is labelled once a kind is refused.
      EXPECT_EQ(handler.text().find("defineLabel"), std::string::npos);
    }
  }
}

// Kinds 5, 9 and 10 take no addend, so even 1 or -1 is refused. With three strings the valid
// numbers are 0 to 2, making 3 the first one past the table.
TEST_F(MemWriter, AddendsAndSymbolsOnDemandFollowTheirKinds) {
  struct Case {
    const char* name;
    uint8_t kind;
    int32_t addend;
    bool strings;
    const char* failure;
  } const cases[] = {
      {"type index with an addend", 9, 1, true, "assert at src/be_386/formMem:147"},
      {"wide type index with an addend", 10, -1, true, "assert at src/be_386/formMem:147"},
      {"thunked address with an addend", 5, 8, true, "assert at src/be_386/formMem:147"},
      {"string number past the table", 13, 3, true, "assert at src/be_386/formMem:251"},
      {"negative string number", 13, -1, true, "assert at src/be_386/formMem:250"},
      {"no string table", 13, 0, false, "assert at src/be_386/formMem:249"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the table left by the row before; without this the last row would still find strings.
    formMem::clearWriteState();
    if (c.strings) formMem::setStringSymbols(std::vector<SymbolID>{1, 2, 3});
    CodeSegmentDef* s = segment(16, c.kind == 13 ? nullptr : object(42), c.addend, c.kind);
    EXPECT_EQ(failureOf([&] { formMem::writeSegment(-1, s, true, 16); }), c.failure);
  }
  // A byte-string target gets its symbol just before the fixup that needs it,
  // and keeps it for the next one.
  handler = RecordingOutputHandler();
  auto* text = fe::RequestArena::current().make<TextSymbol>();
  text->text = fe::NameTable::intern("java/lang/String");
  CodeDef::newSegment();
  for (int i = 0; i < 12; ++i) CodeDef::genByte(0);
  CodeDef::addFixupRecord(text, 0, 0, 14);
  CodeDef::addFixupRecord(text, 0, 8, 14);
  CodeSegmentDef* s = CodeDef::closeSegment();
  // Symbol -1 writes the segment without a label, and true makes it a code segment. A second
  // symbol created for the same text would show up as sym101.
  formMem::writeSegment(-1, s, true, 16);
  EXPECT_EQ(handler.text(),
            "generateCodeSegment 12 16 -> seg1\n"
            "createBStringSymbol \"java/lang/String\" -> sym100\n"
            "generateFixup seg1 0 kind7 sym100\n"
            "generateFixup seg1 8 kind7 sym100\n"
            "appendSegment seg1 0 12\n");
  // A missing target of kind 14 is refused.
  CodeSegmentDef* none = segment(16, nullptr, 0, 14);
  EXPECT_EQ(failureOf([&] { formMem::writeSegment(-1, none, false, 8); }),
            "assert at src/be_386/formMem:255");
  EXPECT_EQ(failureOf([] { formMem::symbolOf(nullptr); }), "assert at src/be_386/formMem:38");
}

// Offsets in the second part are shifted by the first part's length: its fixup at 4 is logged at
// 16 + 4 = 20 and its label at 16.
TEST_F(MemWriter, APairIsOneBlockWithTheSecondLabelAfterTheFirst) {
  fe::IRObject* negative = object(10);
  fe::IRObject* descriptor = object(11);
  fe::IRObject* target = object(42);
  CodeDef::attachCode(negative, segment(16, target, 2, 6));
  CodeDef::attachCode(descriptor, segment(24, target, 0, 9));
  formMem::writePair(negative, descriptor, 8);
  EXPECT_EQ(handler.text(),
            "generateDataSegment 40 8 -> seg1\n"
            "appendSegment seg1 0 16\n"
            "appendSegment seg1 0 24\n"
            "generateFixup seg1 4 kind0 sym42\n"
            "generateFixup seg1 20 kind5 sym42\n"
            "defineLabel sym10 seg1 0\n"
            "defineLabel sym11 seg1 16\n");
  EXPECT_EQ(handler.bytes[1].size(), 40u);
  // The low byte of the first fixup's addend, already in place when the bytes were appended.
  EXPECT_EQ(handler.bytes[1][4], 2);
  // Both are marked written: a second pair of either fails.
  EXPECT_EQ(failureOf([&] { formMem::writePair(negative, object(12), 8); }),
            "assert at src/be_386/formMem:323");
  EXPECT_EQ(failureOf([&] { formMem::writePair(object(13), descriptor, 8); }),
            "assert at src/be_386/formMem:324");
  // A first part whose length is not a multiple of the alignment.
  fe::IRObject* odd = object(14);
  fe::IRObject* second = object(15);
  // 12 is 4 past a multiple of 8, so the second label would land off the alignment. New objects
  // are needed because the earlier ones are already marked.
  CodeDef::attachCode(odd, segment(12, target, 0, 0xff));
  CodeDef::attachCode(second, segment(8, target, 0, 0xff));
  EXPECT_EQ(failureOf([&] { formMem::writePair(odd, second, 8); }),
            "assert at src/be_386/formMem:339");
}

// ObjectFormat can be created on its own: preparing it answers 0, but asking it to write fails an
// assertion.
TEST_F(MemWriter, TheFormatBaseWritesNothing) {
  ObjectFormat base;
  EXPECT_EQ(base.prepare(), 0);
  EXPECT_EQ(failureOf([&] { base.write(); }), "assert at src/be_386/CodeDef:1494");
}

}  // namespace
}  // namespace qjit::be
