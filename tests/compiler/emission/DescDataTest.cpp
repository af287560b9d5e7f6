// The descriptor writer's data objects: interning per section and fixup flag,
// merging behind a header segment with every section-relative reference
// resolved (16-bit, 32-bit, redirected absolute ones), far offsets beyond
// 15 bits (more than 68 of them, up to the table's limit), widening of 16-bit
// tables when the metadata passes 0x7fff bytes, and the word emitters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/be_386/AnonymousDataObject.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/be_386/opAttrs.h"
#include "tests/compiler/modules/ModuleScope.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::be {
namespace {

using testing::failureOf;
using testing::ModuleScope;

class DescData : public ::testing::Test {
 protected:
  DescData() {
    JavaDesc::reset();
    sym = opAttrs::anonymousConstant();
  }
  ~DescData() override { JavaDesc::reset(); }

  // A data object of the current section holding n bytes (value v).
  static fe::IRObject* bytesObject(int32_t n, int32_t v = 0x5a) {
    return SegmentBuilder::build(
        [&] {
          for (int32_t i = 0; i < n; ++i) CodeDef::genByte(v);
        },
        false);
  }
  static CodeSegmentDef* header(const std::function<void()>& fill) {
    CodeDef::newSegment();
    fill();
    return CodeDef::closeSegment();
  }
  static std::span<const uint8_t> all(CodeSegmentDef* s) { return s->bytes(); }

  ModuleScope module{"p/Desc"};
  fe::IRObject* sym = nullptr;
};

// Bytes written at once land as written one by one: after earlier bytes,
// across the segment's growth, and none for an empty run.
TEST_F(DescData, BytesWrittenAtOnceEqualBytesWrittenOneByOne) {
  std::vector<uint8_t> run(1000);
  for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<uint8_t>(i * 7 + 3);
  CodeSegmentDef* once = header([&] {
    CodeDef::genByte(0xAA);
    CodeDef::genBytes(run);
    CodeDef::genBytes({});
    CodeDef::genByte(0xBB);
  });
  CodeSegmentDef* each = header([&] {
    CodeDef::genByte(0xAA);
    for (uint8_t b : run) CodeDef::genByte(b);
    CodeDef::genByte(0xBB);
  });
  ASSERT_EQ(once->length, 1002);
  EXPECT_TRUE(std::ranges::equal(once->bytes(), each->bytes()));
}

TEST_F(DescData, EqualPartsAreSharedPerSectionAndFixupFlag) {
  JavaDesc::setSection(0);
  fe::IRObject* a = bytesObject(4, 1);
  EXPECT_EQ(bytesObject(4, 1), a);
  EXPECT_NE(bytesObject(4, 2), a);
  // The same bytes interned as a table with fixups are another object.
  CodeDef::newSegment();
  for (int i = 0; i < 4; ++i) CodeDef::genByte(1);
  fe::IRObject* flagged = JavaDesc::internSegment(CodeDef::closeSegment(), true);
  EXPECT_NE(flagged, a);
  // Equal bytes with different fixups differ; equal fixups are shared.
  fe::IRObject* r1 = SegmentBuilder::buildCounted([&] { JavaDesc::emitObjectRef(a, 0); });
  fe::IRObject* r2 = SegmentBuilder::buildCounted([&] { JavaDesc::emitObjectRef(flagged, 0); });
  EXPECT_NE(r1, r2);
  EXPECT_EQ(SegmentBuilder::buildCounted([&] { JavaDesc::emitObjectRef(a, 0); }), r1);
  EXPECT_EQ(JavaDesc::dataObjectCount(0), 5);
  // Section 1 keeps its own list.
  JavaDesc::setSection(1);
  EXPECT_NE(bytesObject(4, 1), a);
  EXPECT_EQ(JavaDesc::dataObjectCount(1), 1);
  JavaDesc::setSection(3);
  EXPECT_EQ(failureOf([] { bytesObject(4); }), "assert at src/be_386/JavaDesc:245");
  JavaDesc::setSection(2);
  EXPECT_EQ(failureOf([] { JavaDesc::newDataObject(); }), "assert at src/be_386/JavaDesc:223");
}

TEST_F(DescData, MergingResolvesReferencesToTheMergedParts) {
  JavaDesc::setSection(0);
  fe::IRObject* odd = bytesObject(3);   // alignment class 1
  fe::IRObject* quad = bytesObject(8);  // class 4
  fe::IRObject* inner = SegmentBuilder::buildCounted([&] { JavaDesc::emitObjectRef(odd, 1); });
  CodeSegmentDef* h = header([&] {
    JavaDesc::emitObjectRef(odd, 0);
    JavaDesc::emitDescOffset32(quad, 4);
    JavaDesc::emitCompBaseRef(odd);
  });
  ASSERT_EQ(h->length, 14);
  JavaDesc::mergeDataObjects(h, sym, JavaDesc::dataObjects(0), JavaDesc::dataObjectCount(0));
  // Padded to 16, then the 8-byte part, the 2-byte one, the 3-byte one.
  ASSERT_EQ(h->length, 16 + 8 + 2 + 3);
  EXPECT_EQ(CodeDef::get16(all(h), 0), 26);
  EXPECT_EQ(CodeDef::get32(all(h), 2), 16 + 4);
  EXPECT_EQ(CodeDef::get16(all(h), 24), 26 + 1);
  // The component-base reference now names the whole block.
  ASSERT_EQ(h->fixupCount, 1);
  EXPECT_EQ(h->fixups[0]->kind, 4);
  EXPECT_EQ(h->fixups[0]->symbol, sym);
  EXPECT_EQ(h->fixups[0]->addend, 26);
  EXPECT_EQ(h->fixups[0]->offset, 6);
  (void)inner;
  EXPECT_EQ(failureOf([&] { JavaDesc::mergeDataObjects(h, sym, sym, 0); }),
            "assert at src/be_386/JavaDesc:4341");
}

// A part holding a 64-bit word the kernel patches (the init-info record's
// two addresses) lies 8-aligned wherever the header ends, even behind
// another such part whose length is not a multiple of 8.
TEST_F(DescData, PartsWithEightByteWordsLandEightAligned) {
  JavaDesc::setSection(0);
  fe::IRObject* odd = bytesObject(3);
  fe::IRObject* target = bytesObject(4, 7);
  auto wide = [&](int32_t tail) {
    return SegmentBuilder::build(
        [&] {
          JavaDesc::emitCompBaseRef(target);
          for (int32_t i = 0; i < tail; ++i) CodeDef::genByte(tail);
        },
        false);
  };
  fe::IRObject* first = wide(4);   // 12 bytes
  fe::IRObject* second = wide(2);  // 10 bytes
  CodeSegmentDef* h = header([&] {
    JavaDesc::emitDescOffset32(odd, 0);
    JavaDesc::emitDescOffset32(first, 0);
    JavaDesc::emitDescOffset32(second, 0);
  });
  ASSERT_EQ(h->length, 12);
  JavaDesc::mergeDataObjects(h, sym, JavaDesc::dataObjects(0), JavaDesc::dataObjectCount(0));
  const int32_t a = CodeDef::get32(all(h), 4);
  const int32_t b = CodeDef::get32(all(h), 8);
  EXPECT_EQ(a % 8, 0);
  EXPECT_EQ(b % 8, 0);
  EXPECT_NE(a, b);
  // Each part's own 64-bit word still names its target.
  int words = 0;
  for (int32_t i = 0; i < h->fixupCount; ++i) {
    if (CodeDef::fixupSize(h->fixups[i]->kind) != 8) continue;
    EXPECT_TRUE(h->fixups[i]->offset == a || h->fixups[i]->offset == b);
    ++words;
  }
  EXPECT_EQ(words, 2);
}

TEST_F(DescData, FarReferencesGoThroughTheFarOffsetTable) {
  // A class needing far more than 68 far offsets.
  for (int32_t refs : {1, 100, 300}) {
    SCOPED_TRACE(refs);
    JavaDesc::reset();
    JavaDesc::setSection(1);
    bytesObject(0x8000);
    fe::IRObject* late = bytesObject(1);  // merged after the big part
    CodeSegmentDef* h = header([&] {
      for (int32_t i = 0; i < refs; ++i) JavaDesc::emitObjectRef(late, i);
    });
    JavaDesc::mergeDataObjects(h, sym, JavaDesc::dataObjects(1), JavaDesc::dataObjectCount(1));
    EXPECT_EQ(h->fixupCount, 0);
    int32_t base = (2 * refs + 3) / 4 * 4 + 0x8000;
    ASSERT_EQ(JavaDesc::farOffsetCount(), refs);
    CodeSegmentDef* table = JavaDesc::emitFarOffsetTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->length, 4 * refs);
    // Each reference names its own entry (the entries are taken in the order
    // the fixups are resolved, not in reference order).
    std::vector<bool> taken(static_cast<size_t>(refs) + 1, false);
    for (int32_t i = 0; i < refs; ++i) {
      int32_t word = static_cast<int16_t>(CodeDef::get16(all(h), 2 * i));
      ASSERT_EQ(word % 4, 0);
      int32_t k = -word / 4;
      ASSERT_TRUE(k >= 1 && k <= refs);
      EXPECT_FALSE(taken[static_cast<size_t>(k)]);
      taken[static_cast<size_t>(k)] = true;
      // The k-th value lies 4k bytes before the table's end.
      EXPECT_EQ(CodeDef::get32(all(table), table->length - 4 * k), base + i);
    }
  }
  JavaDesc::reset();
  EXPECT_EQ(JavaDesc::emitFarOffsetTable(), nullptr);
}

TEST_F(DescData, TheFarOffsetTableEndsWhereItsIndexLeaves16Bits) {
  JavaDesc::setSection(1);
  bytesObject(0x8000);
  fe::IRObject* late = bytesObject(1);
  CodeSegmentDef* h = header([&] {
    for (int32_t i = 0; i <= JavaDesc::kFarOffsetLimit; ++i) JavaDesc::emitObjectRef(late, 0);
  });
  std::string failure = failureOf<std::exception>(
      [&] { JavaDesc::mergeDataObjects(h, sym, JavaDesc::dataObjects(1), 2); });
  EXPECT_NE(failure, "no failure");
  EXPECT_EQ(JavaDesc::farOffsetCount(), JavaDesc::kFarOffsetLimit);
  // The last entry that fits is written as -32768.
  bool found = false;
  for (int32_t i = 0; i <= JavaDesc::kFarOffsetLimit; ++i) {
    if ((CodeDef::get16(all(h), 2 * i) & 0xffff) == 0x8000) found = true;
  }
  EXPECT_TRUE(found);
}

TEST_F(DescData, LargeMetadataWidensItsReferenceTables) {
  JavaDesc::setSection(1);
  fe::IRObject* x = bytesObject(4, 1);
  fe::IRObject* y = bytesObject(4, 2);
  fe::IRObject* table = SegmentBuilder::build(
      [&] {
        JavaDesc::emitObjectRef(x, 0);
        JavaDesc::emitObjectRef(y, 0);
      },
      true);
  // Small metadata keeps 16-bit tables.
  JavaDesc::widenOffsetTables();
  EXPECT_EQ(CodeDef::codeSegmentOf(table)->length, 4);
  bytesObject(0x8000, 3);
  JavaDesc::widenOffsetTables();
  CodeSegmentDef* wide = CodeDef::codeSegmentOf(table);
  ASSERT_EQ(wide->length, 8);
  ASSERT_EQ(wide->fixupCount, 2);
  (void)y;
  EXPECT_EQ(wide->fixups[0]->kind, JavaDesc::kFixupOffset32);
  EXPECT_EQ(wide->fixups[0]->symbol, x);
  EXPECT_EQ(wide->fixups[1]->symbol, y);
  EXPECT_NE(table->flags() & (1u << JavaDesc::kFlagWide), 0u);
  // A reference to the widened table carries the width bit; a 32-bit
  // reference to a table with fixups is refused.
  CodeSegmentDef* h = header([&] { JavaDesc::emitObjectRef(table, 0); });
  JavaDesc::mergeDataObjects(h, sym, JavaDesc::dataObjects(1), JavaDesc::dataObjectCount(1));
  // The parts keep their list order (all of alignment class 4): the big one
  // at 4, the table after it (so its offset is a far one), then y and x.
  int32_t tableAt = 4 + 0x8000;
  auto raw = static_cast<int16_t>(CodeDef::get16(all(h), 0));
  ASSERT_EQ(raw, -4);
  CodeSegmentDef* far = JavaDesc::emitFarOffsetTable();
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(CodeDef::get32(all(far), far->length - 4), tableAt + 1);
  // The widened table's entries now hold x's and y's offsets.
  EXPECT_EQ(CodeDef::get32(all(h), tableAt), tableAt + 12);
  EXPECT_EQ(CodeDef::get32(all(h), tableAt + 4), tableAt + 8);
  JavaDesc::reset();
  JavaDesc::setSection(0);
  fe::IRObject* t2 = SegmentBuilder::build([&] { JavaDesc::emitObjectRef(sym, 0); }, true);
  CodeSegmentDef* h2 = header([&] { JavaDesc::emitDescOffset32(t2, 0); });
  EXPECT_EQ(failureOf([&] { JavaDesc::mergeDataObjects(h2, sym, JavaDesc::dataObjects(0), 1); }),
            "assert at src/be_386/JavaDesc:4377");
}

// A table of record offsets with an empty entry (an item with nothing to
// refer to) widens too: the entry stays 0 and the fixups keep their
// entries; a table entry that is neither 0 nor a reference is refused.
TEST_F(DescData, WideningKeepsTheEmptyEntriesOfATable) {
  JavaDesc::setSection(1);
  fe::IRObject* x = bytesObject(4, 1);
  fe::IRObject* table = SegmentBuilder::build(
      [&] {
        JavaDesc::emitObjectRef(nullptr, 0);
        JavaDesc::emitObjectRef(x, 0);
        JavaDesc::emitObjectRef(nullptr, 0);
      },
      true);
  bytesObject(0x8000, 3);
  JavaDesc::widenOffsetTables();
  CodeSegmentDef* wide = CodeDef::codeSegmentOf(table);
  ASSERT_EQ(wide->length, 12);
  ASSERT_EQ(wide->fixupCount, 1);
  EXPECT_EQ(wide->fixups[0]->offset, 4);
  EXPECT_EQ(wide->fixups[0]->symbol, x);
  EXPECT_EQ(CodeDef::get32(all(wide), 0), 0);
  EXPECT_EQ(CodeDef::get32(all(wide), 8), 0);
  SegmentBuilder::build(
      [&] {
        CodeDef::genShort(7);
        JavaDesc::emitObjectRef(x, 0);
      },
      true);
  EXPECT_EQ(failureOf([&] { JavaDesc::widenOffsetTables(); }),
            "assert at src/be_386/JavaDesc:4105");
}

TEST_F(DescData, WordEmittersWriteTheirWidths) {
  CodeSegmentDef* s = header([&] {
    JavaDesc::emitWord(-2);
    JavaDesc::emitNullRefs(2);
    JavaDesc::emitInt16(-32768);
    JavaDesc::emitUInt16(0xffff);
    JavaDesc::emitByteStringRef(fe::Name());
    JavaDesc::emitByteStringRef(fe::NameTable::intern("Code"));
    JavaDesc::emitZeroBytes(3);
  });
  const std::vector<uint8_t> expected = {0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0,
                                         0,    0,    0,    0,    0x80, 0xff, 0xff, 0,    0,
                                         0,    0,    0,    0,    0,    0,    0,    0,    0};
  EXPECT_EQ(std::vector<uint8_t>(s->bytes().begin(), s->bytes().end()), expected);
  ASSERT_EQ(s->fixupCount, 1);
  EXPECT_EQ(s->fixups[0]->kind, 14);
  EXPECT_EQ(s->fixups[0]->offset, 20);
  EXPECT_EQ(JavaDesc::byteStringCount(), 1);
  EXPECT_EQ(failureOf([&] { header([] { JavaDesc::emitInt16(32768); }); }),
            "assert at src/be_386/JavaDesc:326");
  // A slot must end 8-aligned.
  EXPECT_NE(failureOf([&] {
              header([] {
                CodeDef::genShort(0);
                JavaDesc::emitDescOffsetSlot(nullptr, 0);
              });
            }),
            "no failure");
  CodeSegmentDef* slot = header([] { JavaDesc::emitDescOffsetSlot(nullptr, 0); });
  EXPECT_EQ(slot->length, 8);
}

TEST_F(DescData, AnonymousDataObjectsRefuseEveryNamedOperation) {
  JavaDesc::setSection(0);
  fe::IRObject* part = JavaDesc::newDataObject();
  auto* valued = ValuedDataObject::make(this, module.cls->number);
  for (fe::IRObject* o : {part, static_cast<fe::IRObject*>(valued)}) {
    SCOPED_TRACE(o->recordKind());
    EXPECT_EQ(o->mode, fe::ob_cons);
    EXPECT_EQ(o->ownerNumber, module.cls->number);
    const fe::Name text = fe::NameTable::intern("x");
    struct Case {
      const char* call;
      std::function<void()> run;
      int line;
    } const cases[] = {
        {"bits", [&] { o->bits(); }, 593},
        {"descriptor", [&] { o->descriptor(); }, 552},
        {"valueNode", [&] { o->valueNode(); }, 609},
        {"nameRecord", [&] { o->nameRecord(); }, 524},
        {"setBit", [&] { o->setBit(1); }, 599},
        {"setBits", [&] { o->setBits(1); }, 588},
        {"makeGeneratedName", [&] { o->makeGeneratedName(text); }, 572},
        {"descriptorEquals", [&] { o->descriptorEquals(text); }, 559},
        {"makeName with a name", [&] { o->makeName(text, fe::Name()); }, 581},
        {"makeName with a descriptor", [&] { o->makeName(fe::Name(), text); }, 581},
        {"setValueNode", [&] { o->setValueNode(nullptr); }, 615},
        {"setNameRecord", [&] { o->setNameRecord(nullptr); }, 566},
        {"qualifiedName", [&] { o->qualifiedName(true, true); }, 622},
        {"nameString", [&] { o->nameString(); }, 531},
        {"nameEquals", [&] { o->nameEquals(text); }, 538},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.call);
      EXPECT_EQ(failureOf(c.run), "assert at src/be_386/opAttrs:" + std::to_string(c.line));
    }
    // Two absent name parts are accepted and change nothing; flags and
    // attached segments work as on every object.
    o->makeName(fe::Name(), fe::Name());
    o->setFlag(JavaDesc::kFlagHasFixups);
    EXPECT_NE(o->flags() & (1u << JavaDesc::kFlagHasFixups), 0u);
    CodeDef::newSegment();
    CodeDef::genByte(1);
    CodeSegmentDef* seg = CodeDef::closeSegment();
    CodeDef::attachCode(o, seg);
    EXPECT_EQ(CodeDef::codeSegmentOf(o), seg);
  }
  EXPECT_EQ(valued->value, this);
  EXPECT_EQ(failureOf([] { ValuedDataObject::make(nullptr, 0); }),
            "assert at src/be_386/opAttrs:855");
}

}  // namespace
}  // namespace qjit::be
