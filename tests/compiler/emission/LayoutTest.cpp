// The storage parts of a class descriptor over model classes: the instance
// header template word (size bits against LARGE at 0x1fc0, the spare-word
// bit, LEAF, FINALIZABLE, WEAK_REF, the cloneable and serializable bits,
// zero for abstract classes), the reference-field lists of plain and
// reference classes, and the statics block's initializer index and counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/be_386/JavaDescLayout.h"
#include "compiler/be_386/opAttrs.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::be {
namespace {

using L = JavaDescLayout;
using testing::ClassBuilder;
using testing::failureOf;

void library(testing::ModelFixture& f) {
  // The root class's finalize does nothing.
  f.get("java/lang/Object")->setAttrBit(19);
  f.cls("java/lang/Cloneable").access(0x601);
  f.cls("java/io/Serializable").access(0x601);
  f.cls("p/SerialBase").implements("java/io/Serializable").field("s", "I");
  // The model lays out equal fields in its own order: the referent is
  // declared so that it comes first.
  f.cls("java/lang/ref/Reference")
      .access(0x401)
      .field("queue", "Ljava/lang/Object;")
      .field("referent", "Ljava/lang/Object;");
}

uint32_t sizeBits(int32_t size) {
  return static_cast<uint32_t>(size) & L::kSizeMask;
}

TEST(Layout, TheHeaderTemplateWord) {
  struct Case {
    const char* what;
    std::function<void(ClassBuilder&)> define;
    uint32_t expected;
  };
  auto longs = [](int n) {
    return [n](ClassBuilder& b) {
      for (int i = 0; i < n; ++i) b.field("f" + std::to_string(i), "J");
    };
  };
  const Case cases[] = {
      // Every instance holds the root class's 4-byte monitor word: 16 + 4
      // = 20 is aligned to 24 with 4 spare bytes; no references.
      {"no fields", [](ClassBuilder&) {}, L::kFreeIntField | sizeBits(24) | L::kLeaf},
      {"one int", [](ClassBuilder& b) { b.field("a", "I"); }, sizeBits(24) | L::kLeaf},
      // Monitor, reference at 8, long at 16: 16 + 24.
      {"a reference and a long",
       [](ClassBuilder& b) { b.field("o", "Ljava/lang/Object;").field("l", "J"); }, sizeBits(40)},
      // 16 + 8 + 8 * 1012 = 0x1fb8 keeps its size; one more long reaches
      // 0x1fc0.
      {"just below LARGE", longs(1012), sizeBits(0x1fb8) | L::kLeaf},
      {"LARGE", longs(1013), L::kLarge | L::kLeaf},
      {"abstract", [](ClassBuilder& b) { b.access(0x421).field("a", "I"); }, 0},
      {"cloneable", [](ClassBuilder& b) { b.implements("java/lang/Cloneable"); },
       L::kFreeIntField | sizeBits(24) | L::kLeaf | L::kCloneable},
      {"serializable through its superclass", [](ClassBuilder& b) { b.extends("p/SerialBase"); },
       sizeBits(24) | L::kLeaf | L::kSerializable},
      // 20 aligned to 24, then the 8-byte finalizer link; no spare word.
      {"a finalizer", [](ClassBuilder& b) { b.method("finalize", "()V", 0x4); },
       sizeBits(32) | L::kLeaf | L::kFinalizable},
      {"a reference class", [](ClassBuilder& b) { b.extends("java/lang/ref/Reference"); },
       sizeBits(40) | L::kWeakRef},
  };
  for (const Case& c : cases) {
    testing::ModelFixture f;
    library(f);
    {
      ClassBuilder b = f.cls("p/C");
      c.define(b);
    }
    fe::JClass* cls = f.numbered("p/C");
    EXPECT_EQ(L::objTypeInfo(cls), c.expected) << c.what << ": " << std::hex << L::objTypeInfo(cls);
  }
}

// The three list slots of a class written into a header segment: their
// fixups (kind 12, the list object, the addends) and the list's words.
struct Lists {
  std::vector<int32_t> words;              // the list object's 32-bit words
  std::vector<int32_t> addends;            // per slot; -1 for a zero slot
  std::map<std::string, int32_t> offsets;  // reference fields by name
};

Lists listsOf(const std::function<void(testing::ModelFixture&)>& define) {
  testing::ModelFixture f;
  library(f);
  define(f);
  fe::JClass* cls = f.numbered("p/C");
  opAttrs::setCurrentModule(cls);
  CodeDef::init();
  JavaDesc::reset();
  JavaDesc::setSection(0);
  CodeDef::newSegment();
  L::emitReferenceFieldLists(cls);
  CodeSegmentDef* header = CodeDef::closeSegment();
  Lists out;
  EXPECT_EQ(header->length, 24);
  fe::IRObject* list = nullptr;
  for (int32_t slot = 0; slot < 3; ++slot) {
    int32_t addend = -1;
    for (int32_t i = 0; i < header->fixupCount; ++i) {
      const auto* fx = header->fixups[i];
      if (fx->offset != slot * 8) continue;
      EXPECT_EQ(fx->kind, JavaDesc::kFixupOffset32);
      EXPECT_TRUE(list == nullptr || fx->symbol == list) << "one list for every slot";
      list = fx->symbol;
      addend = fx->addend;
    }
    out.addends.push_back(addend);
  }
  if (list != nullptr) {
    std::span<const uint8_t> bytes = CodeDef::codeSegmentOf(list)->bytes();
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
      out.words.push_back(CodeDef::get32(bytes, static_cast<int32_t>(at)));
    }
  }
  for (fe::JClass* c = cls; c != nullptr; c = c->superclass()) {
    for (fe::IRObject* o = c->firstField(); o != nullptr; o = o->next) {
      if (auto* field = dynamic_cast<fe::JInstanceField*>(o)) {
        out.offsets[field->nameString().str()] = field->number() + 16;
      }
    }
  }
  JavaDesc::reset();
  opAttrs::setCurrentModule(nullptr);
  return out;
}

TEST(Layout, ReferenceFieldListsOfPlainAndReferenceClasses) {
  // Without reference fields: three zero slots.
  Lists none = listsOf([](testing::ModelFixture& f) { f.cls("p/C").field("i", "I"); });
  EXPECT_EQ(none.addends, (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_TRUE(none.words.empty());

  // The class's and its superclass's references, by offset from the header,
  // and the end mark; no finalizer, so the third slot is zero.
  Lists plain = listsOf([](testing::ModelFixture& f) {
    f.cls("p/Base").field("a", "Ljava/lang/Object;").field("i", "I");
    f.cls("p/C").extends("p/Base").field("b", "[I").field("l", "J").field("c", "Lp/Base;");
  });
  EXPECT_EQ(plain.addends, (std::vector<int32_t>{0, 0, -1}));
  std::vector<int32_t> refs = {plain.offsets["a"], plain.offsets["b"], plain.offsets["c"]};
  std::sort(refs.begin(), refs.end());
  refs.push_back(L::kEndOfOffsets);
  EXPECT_EQ(plain.words, refs);
  EXPECT_GE(refs.front(), 16);

  // A finalizer adds the full list as the third slot.
  Lists finalized = listsOf([](testing::ModelFixture& f) {
    f.cls("p/C").field("a", "Ljava/lang/Object;").method("finalize", "()V", 0x4);
  });
  EXPECT_EQ(finalized.addends, (std::vector<int32_t>{0, 0, 0}));

  // A reference class with more reference fields than its referent and
  // the queue: the first slot skips the referent, the lowest of them.
  Lists weak = listsOf([](testing::ModelFixture& f) {
    f.cls("p/C")
        .extends("java/lang/ref/Reference")
        .field("x", "Ljava/lang/Object;")
        .field("y", "Ljava/lang/Object;");
  });
  EXPECT_EQ(weak.addends, (std::vector<int32_t>{4, 0, -1}));
  ASSERT_EQ(weak.words.size(), 5u);
  EXPECT_EQ(weak.words[0], weak.offsets["referent"]);
  EXPECT_EQ(weak.words[4], L::kEndOfOffsets);
}

TEST(Layout, AReferenceClassWhoseLowestReferenceIsNotTheReferentFails) {
  testing::ModelFixture f;
  f.get("java/lang/Object")->setAttrBit(19);
  f.cls("java/lang/ref/Reference").access(0x401).field("queue", "Ljava/lang/Object;");
  f.cls("p/C").extends("java/lang/ref/Reference");
  fe::JClass* cls = f.numbered("p/C");
  EXPECT_TRUE(L::isReferenceClass(cls));
  EXPECT_EQ(failureOf([&] { L::refFieldAddend(cls); }), "assert at src/be_386/JavaDesc:1995");
}

TEST(Layout, StaticsBlockIndexesAndCounts) {
  // The block's 16-byte header comes before the first static.
  struct Case {
    int32_t offset, blockSize;
    std::string expected;
  };
  const Case cases[] = {
      {16, 24, "0"},
      {24, 32, "1"},
      {16 + 8 * 0xffff, 16 + 8 * 0x10000, "65535"},
      {16 + 8 * 0x10000, 16 + 8 * 0x10001, "assert at src/be_386/JavaDesc:1982"},
      {20, 32, "assert at src/be_386/JavaDesc:1979"},
      {8, 32, "assert at src/be_386/JavaDesc:1980"},
      {32, 32, "assert at src/be_386/JavaDesc:1980"},
  };
  for (const Case& c : cases) {
    std::string got;
    std::string failure =
        failureOf([&] { got = std::to_string(L::staticFieldIndex(c.offset, c.blockSize)); });
    EXPECT_EQ(failure == "no failure" ? got : failure, c.expected) << c.offset;
  }
  // Every reference static is counted in sfObjects; sfIObjects stays 0.
  EXPECT_EQ(L::staticCounts(3).sfIObjects, 0);
  EXPECT_EQ(L::staticCounts(3).sfObjects, 3);
  EXPECT_EQ(L::staticCounts(0xffff).sfObjects, 0xffff);
  EXPECT_EQ(failureOf([] { L::staticCounts(0x10000); }), "assert at src/be_386/JavaDesc:1530");
}

// The display of p/C as text: per inline slot the class its type index
// names ("-" for a zero slot, whose bytes must all be 0), then "|" and the
// deep slots' classes, or "|-" for a zero offset slot.
std::string displayOf(const std::function<void(testing::ModelFixture&)>& define,
                      const std::function<void(fe::JClass*)>& mark = nullptr) {
  testing::ModelFixture f;
  define(f);
  fe::JClass* cls = f.numbered("p/C");
  if (mark) mark(cls);
  opAttrs::setCurrentModule(cls);
  CodeDef::init();
  JavaDesc::reset();
  JavaDesc::setSection(0);
  CodeDef::newSegment();
  L::emitBaseDisplay(cls);
  CodeSegmentDef* header = CodeDef::closeSegment();
  auto slots = [](CodeSegmentDef* s, int32_t count, std::string& out) {
    for (int32_t i = 0; i < count; ++i) {
      std::string name = "-";
      for (int32_t k = 0; k < s->fixupCount; ++k) {
        const auto* fx = s->fixups[k];
        if (fx->offset != i * 8) continue;
        name = fx->kind == 9 ? fx->symbol->nameString().str() : "?";
      }
      for (int32_t b = name == "-" ? 0 : 2; b < 8; ++b) {
        if (s->bytes()[static_cast<size_t>(i * 8 + b)] != 0) name += "!";
      }
      out += (out.empty() || out.back() == '|' ? "" : " ") + name;
    }
  };
  std::string out;
  EXPECT_EQ(header->length, 56);
  slots(header, 6, out);
  out += "|";
  fe::IRObject* deep = nullptr;
  for (int32_t k = 0; k < header->fixupCount; ++k) {
    if (header->fixups[k]->offset == 48 && header->fixups[k]->kind == JavaDesc::kFixupOffset32) {
      deep = header->fixups[k]->symbol;
    }
  }
  if (deep == nullptr) {
    out += "-";
  } else {
    CodeSegmentDef* d = CodeDef::codeSegmentOf(deep);
    slots(d, d->length / 8, out);
  }
  JavaDesc::reset();
  opAttrs::setCurrentModule(nullptr);
  return out;
}

void chain(testing::ModelFixture& f, int levels) {
  std::string super = "java/lang/Object";
  for (int l = 1; l < levels; ++l) {
    std::string name = "p/L" + std::to_string(l);
    f.cls(name).extends(super);
    super = name;
  }
  f.cls("p/C").extends(super);
}

TEST(Layout, TheAncestorDisplayInlineAndDeep) {
  EXPECT_EQ(displayOf([](testing::ModelFixture& f) { chain(f, 1); }), "p/C - - - - -|-");
  EXPECT_EQ(displayOf([](testing::ModelFixture& f) { chain(f, 2); }), "p/L1 p/C - - - -|-");
  EXPECT_EQ(displayOf([](testing::ModelFixture& f) { chain(f, 6); }),
            "p/L1 p/L2 p/L3 p/L4 p/L5 p/C|-");
  // Level 9: six inline slots and a deep object for levels 7, 8 and 9.
  EXPECT_EQ(displayOf([](testing::ModelFixture& f) { chain(f, 9); }),
            "p/L1 p/L2 p/L3 p/L4 p/L5 p/L6|p/L7 p/L8 p/C");
  // A class with an error stands alone at level 1.
  EXPECT_EQ(displayOf([](testing::ModelFixture& f) { chain(f, 4); },
                      [](fe::JClass* cls) { cls->setStateBit(17); }),
            "p/C - - - - -|-");
}

// The deep part of a seven-level display holds 8-byte words the kernel reads
// and patches as such: merged behind the descriptor's parts, it lies
// 8-aligned even where the parts before it (here one of 12 bytes holding an
// address word, as a class's methods give) end 4 past a multiple of 8, and
// keeps its slot. Equal slot bytes built as a plain part are another part.
TEST(Layout, TheDeepDisplayLandsEightAlignedBehindAnyPart) {
  testing::ModelFixture f;
  chain(f, 7);
  fe::JClass* cls = f.numbered("p/C");
  opAttrs::setCurrentModule(cls);
  CodeDef::init();
  JavaDesc::reset();
  JavaDesc::setSection(0);
  // A 3-byte target merges after both (alignment class 1).
  fe::IRObject* target = SegmentBuilder::build([] { JavaDesc::emitZeroBytes(3); }, false);
  fe::IRObject* words = SegmentBuilder::build(
      [&] {
        JavaDesc::emitCompBaseRef(target);
        JavaDesc::emitInt32(0);
      },
      false);
  CodeDef::newSegment();
  JavaDesc::emitDescOffsetSlot(words, 0);
  L::emitBaseDisplay(cls);
  CodeSegmentDef* header = CodeDef::closeSegment();
  ASSERT_EQ(header->length, 8 + 56);
  fe::IRObject* deep = nullptr;
  for (int32_t k = 0; k < header->fixupCount; ++k) {
    if (header->fixups[k]->offset == 8 + 48) deep = header->fixups[k]->symbol;
  }
  ASSERT_NE(deep, nullptr);
  CodeSegmentDef* deepBytes = CodeDef::codeSegmentOf(deep);
  ASSERT_EQ(deepBytes->length, 8);

  fe::IRObject* symbol = opAttrs::anonymousConstant();
  JavaDesc::mergeDataObjects(header, symbol, JavaDesc::dataObjects(0),
                             JavaDesc::dataObjectCount(0));
  const int32_t at = CodeDef::get32(header->bytes(), 8 + 48);
  EXPECT_EQ(at % 8, 0) << "the deep display at " << at;
  EXPECT_EQ(CodeDef::get32(header->bytes(), 0) % 8, 0);
  int32_t slots = 0;
  for (int32_t k = 0; k < header->fixupCount; ++k) {
    const auto* fx = header->fixups[k];
    if (fx->kind != 9 || fx->offset < at) continue;
    EXPECT_EQ(fx->offset, at);
    EXPECT_EQ(fx->symbol->nameString().str(), "p/C");
    ++slots;
  }
  EXPECT_EQ(slots, 1);
  EXPECT_NE(SegmentBuilder::build([&] { CodeDef::appendSegment(deepBytes); }, false), deep);
  JavaDesc::reset();
  opAttrs::setCurrentModule(nullptr);
}

}  // namespace
}  // namespace qjit::be
