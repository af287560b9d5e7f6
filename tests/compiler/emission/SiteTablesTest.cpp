// The exception-site tables of a class, read back by the kernel's own
// readers: the segment map through the code-segment description reader (each
// method's number, code length and site kind and count, and the offset of its
// sites), and every site through the kernel's lookup of the layout the map
// names. Format limits, method-number deltas, code-length boundaries,
// merging, method-wide handler regions, the null-check table, and the line
// records linked after the map's end word, read through the kernel's
// line-table layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/ObjList.h"
#include "compiler/base/RequestArena.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/tcfTables.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/pcK.h"
#include "compiler/u/OptionStore.h"
#include "runtime/excepts/stacktrace/LineTables.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/typedesc/PackedExceptionSites.h"
#include "tests/compiler/modules/ModuleScope.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::be {
namespace {

using testing::failureOf;
using testing::ModuleScope;
using testing::RequestScope;
namespace kd = qkrn::jobject::ExportedDeclarations;
using qkrn::typedesc::CodeSegmentsInitInfoReader;
using qkrn::typedesc::PackedExceptionSites;
using qkrn::typedesc::SiteInfo;

struct Site {
  int32_t start;
  int32_t frame;  // bytes
  int32_t handler;
  uint8_t kind = tcfTables::kSiteCall;
  int32_t aux = 0;
};

struct Method {
  int32_t number;
  int32_t length;
  std::vector<Site> sites;
  bool methodRegion = false;  // add the method-wide handler pair first
};

// What the kernel's reader makes of one group of the segment map.
struct Decoded {
  int32_t number;
  uint32_t length;
  uint32_t siteOffset;
  uint32_t kind;
  uint32_t count;
};

// A method's code of nops with its sites.
CodeSegmentDef* codeOf(const Method& m) {
  CodeDef::newSegment();
  for (int32_t i = 0; i < m.length; ++i) CodeDef::genByte(0x90);
  if (m.methodRegion) CodeDef::addBoundarySites(m.length);
  for (const Site& s : m.sites) {
    CodeDef::addSite(s.start, s.frame, 1, s.aux, s.handler, nullptr, s.kind,
                     u::TextPos::noPosition(), nullptr);
  }
  return CodeDef::closeSegment();
}

// The map decoded by the kernel's reader.
std::vector<Decoded> decodeMap(const CodeSegmentDef* map) {
  std::vector<Decoded> out;
  CodeSegmentsInitInfoReader reader{};
  reader.init(nullptr, reinterpret_cast<uint64_t>(map->data));
  while (reader.hasNext()) {
    reader.methodNum += reader.readMethodDelta();
    qkrn::jobject::CodeSegment record{};
    if ((reader.peekItem() & kd::CodeSegmentsInitInfo::DELTA_MASK_VAL) ==
        static_cast<uint32_t>(kd::CodeSegmentsInitInfo::LARGE_SEGMENT_MARK_VAL)) {
      reader.readLargeLength(&record);
    } else {
      record.length = reader.nextItem() & kd::CodeSegmentsInitInfo::SIZE_MASK_VAL;
    }
    reader.readSites(&record);
    uint32_t word = record.xSitesInfoAndFlags[1];
    out.push_back({reader.methodNum, record.length, record.xSitesInfoAndFlags[0],
                   (word & kd::CodeSegmentsInitInfo::XSITES_KIND_MASK_VAL) >>
                       kd::CodeSegmentsInitInfo::XSITES_KIND_SHIFT_VAL,
                   word & kd::CodeSegmentsInitInfo::XSITES_COUNT_MASK_VAL});
  }
  // The stream ends with its end word right after the last group, then
  // the line-index link at the next multiple of 4 (no records here: 0).
  const uint64_t data = reinterpret_cast<uint64_t>(map->data);
  const int32_t afterEnd = 4 + 2 * (static_cast<int32_t>(reader.pos) + 1);
  CodeSegmentsInitInfoReader trailer{};
  trailer.init(nullptr, data);
  const uint64_t link = trailer.lineIndexWord();
  EXPECT_EQ(static_cast<int32_t>(link - data), (afterEnd + 3) & ~3);
  EXPECT_EQ(static_cast<int32_t>(link - data) + 4, map->length);
  EXPECT_EQ(CodeDef::get32(map->bytes(), static_cast<int32_t>(link - data)), 0);
  return out;
}

class SiteTables : public ::testing::Test {
 protected:
  SiteTables() {
    CodeDef::init();
    tcfTables::init();
  }
  ~SiteTables() override { fe::pcK::clearExts(); }

  CodeSegmentDef* code(const Method& m) { return codeOf(m); }

  TcfSegments build(const std::vector<Method>& methods) {
    std::vector<TcfMethodCode> input;
    for (const Method& m : methods) input.push_back({nullptr, m.number, code(m)});
    return tcfTables::buildFrom(input, array);
  }

  static std::vector<Decoded> decode(const CodeSegmentDef* map) { return decodeMap(map); }

  // The kernel's lookup of the site covering `offset` in one method's run.
  static SiteInfo lookup(const TcfSegments& t, const Decoded& d, int32_t offset) {
    SiteInfo info{-2, -2, -2};
    const uint8_t* table = t.siteTable->data + d.siteOffset;
    EXPECT_NE(
        PackedExceptionSites::find(&info, d.kind, static_cast<int32_t>(d.count), table, offset),
        nullptr);
    return info;
  }

  RequestScope request;
  fe::IRObject* array = fe::RequestArena::current().make<fe::JPlainObject>();
};

TEST_F(SiteTables, EachMethodsSitesDecodeInTheLayoutTheMapNames) {
  // Each case is one method; its sites' largest values choose the layout.
  struct Case {
    const char* name;
    Site site;
    uint32_t kind;  // 1, 2, 3: the kernel's layouts of 4, 6 and 16 bytes
  } const cases[] = {
      {"largest small region start", {0xfff, 0x10, 0xfff}, 1},
      {"region start past the small limit", {0x1000, 0x10, 0x20}, 2},
      {"handler past the small limit", {0x10, 0x10, 0x1000}, 2},
      {"largest small frame", {0x10, 0x70, 0x20}, 1},
      {"frame past the small limit", {0x10, 0x78, 0x20}, 2},
      {"largest large frame", {0x10, 0x7f0, 0x20}, 2},
      {"frame past the large limit", {0x10, 0x7f8, 0x20}, 3},
      {"region start past the large limit", {0x10000, 0, 0x20}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t length = c.site.start + 0x40;
    TcfSegments t = build({{0, length, {{0, 0, 8}, c.site}}});
    ASSERT_NE(t.siteTable, nullptr);
    std::vector<Decoded> d = decode(t.segMap);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].number, 0);
    EXPECT_EQ(d[0].kind, c.kind);
    EXPECT_EQ(d[0].count, 2u);
    EXPECT_EQ(d[0].siteOffset, 0u);
    EXPECT_EQ(d[0].length, static_cast<uint32_t>((length + 15) & ~15));
    EXPECT_EQ(t.siteTable->length % 4, 0);
    EXPECT_EQ(t.siteTable->length,
              (2 * static_cast<int32_t>(PackedExceptionSites::SITE_SIZE[c.kind - 1]) + 3) & ~3);
    SiteInfo first = lookup(t, d[0], c.site.start - 1);
    EXPECT_EQ(first.handlerOffset, 8);
    EXPECT_EQ(first.additionalFrameSize, 0);
    SiteInfo second = lookup(t, d[0], c.site.start);
    EXPECT_EQ(second.handlerOffset, c.site.handler);
    EXPECT_EQ(second.additionalFrameSize, c.site.frame / 8);
    EXPECT_EQ(second.inlineListHead, -1);
  }
}

TEST_F(SiteTables, MethodNumberDeltasAndCodeLengthsReadBackExactly) {
  struct Case {
    const char* name;
    std::vector<Method> methods;
    // u32 link, the u16 items, the end word (then the line-index link at a
    // multiple of 4)
    int32_t mapBytes;
  } const cases[] = {
      // The static initialiser is -1; the first delta counts from -2.
      {"initialiser then method 0", {{-1, 16, {{0, 0, 4}}}, {0, 32, {{0, 0, 4}}}}, 4 + 2 * 4 + 2},
      {"delta 14 fits the size word", {{-1, 16, {{0, 0, 4}}}, {13, 16, {{0, 0, 4}}}}, 4 + 8 + 2},
      {"delta 15 needs a big-delta word",
       {{-1, 16, {{0, 0, 4}}}, {14, 16, {{0, 0, 4}}}},
       4 + 10 + 2},
      {"big gap at the start", {{300, 48, {{0, 0, 4}}}}, 4 + 6 + 2},
      {"length 0xfff0 is a small segment", {{0, 0xfff0, {{0, 0, 4}}}}, 4 + 4 + 2},
      // Method 0 lies 2 after the start: a large segment needs the big-delta word.
      {"length 0xfff1 rounds to a large one", {{0, 0xfff1, {{0, 0, 4}}}}, 4 + 8 + 2},
      {"large initialiser", {{-1, 0xfff1, {{0, 0, 4}}}}, 4 + 6 + 2},
      {"large segment after a gap of 2",
       {{0, 16, {{0, 0, 4}}}, {2, 0x12345, {{0, 0, 4}}}},
       4 + 4 + 8 + 2},
      {"large segment right after",
       {{0, 16, {{0, 0, 4}}}, {1, 0x12345, {{0, 0, 4}}}},
       4 + 4 + 6 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TcfSegments t = build(c.methods);
    EXPECT_EQ(t.segMap->length, ((c.mapBytes + 3) & ~3) + 4);
    std::vector<Decoded> d = decode(t.segMap);
    ASSERT_EQ(d.size(), c.methods.size());
    uint32_t offset = 0;
    for (size_t i = 0; i < d.size(); ++i) {
      EXPECT_EQ(d[i].number, c.methods[i].number);
      EXPECT_EQ(d[i].length, static_cast<uint32_t>((c.methods[i].length + 15) & ~15));
      EXPECT_EQ(d[i].count, 1u);
      EXPECT_EQ(d[i].siteOffset, offset);
      offset += PackedExceptionSites::SITE_SIZE[d[i].kind - 1];
    }
    // The map's first word links the code-segments array from the base.
    ASSERT_EQ(t.segMap->fixupCount, 1);
    EXPECT_EQ(t.segMap->fixups[0]->kind, 15);
    EXPECT_EQ(t.segMap->fixups[0]->offset, 0);
    EXPECT_EQ(t.segMap->fixups[0]->symbol, array);
  }
}

TEST_F(SiteTables, ASmallMethodKeepsTheSmallLayoutInALargeClass) {
  TcfSegments t = build({{0, 0x2000, {{0, 0, 4}, {0x1000, 8, 0x1800}}}, {1, 64, {{4, 16, 40}}}});
  EXPECT_EQ(t.classFormat, 1);
  std::vector<Decoded> d = decode(t.segMap);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].kind, 2u);
  EXPECT_EQ(d[1].kind, 1u);
  EXPECT_EQ(d[1].siteOffset, 2 * PackedExceptionSites::SITE_SIZE[1]);
  SiteInfo info = lookup(t, d[1], 10);
  EXPECT_EQ(info.handlerOffset, 40);
  EXPECT_EQ(info.additionalFrameSize, 2);
  // Before the first region there is no site.
  SiteInfo none{};
  EXPECT_EQ(PackedExceptionSites::find(&none, d[1].kind, 1, t.siteTable->data + d[1].siteOffset, 3),
            nullptr);
}

TEST_F(SiteTables, EqualNeighboursMergeUnlessTablesAreSparse) {
  const std::vector<Method> methods = {
      {0, 128, {{0, 16, 100}, {10, 16, 100}, {20, 24, 100}, {30, 24, 100}, {40, 16, 100}}}};
  struct Case {
    const char* options;
    uint32_t count;
  } const cases[] = {{"", 3}, {"sparse_tcf_tables+", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    u::OptionStore* store = u::qmConfig::newStore();
    if (*c.options != 0) u::CompilerEnv::applyOptions(c.options);
    TcfSegments t = build(methods);
    std::vector<Decoded> d = decode(t.segMap);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, c.count);
    // Whatever the merging, every offset finds the frame size of its site.
    for (const Site& s : methods[0].sites) {
      EXPECT_EQ(lookup(t, d[0], s.start + 5).additionalFrameSize, s.frame / 8);
    }
    u::CompilerEnv::setStore(nullptr);
    (void)store;
  }
}

TEST_F(SiteTables, AMethodWideHandlerRegionHasNoFrameSizeInAnyLayout) {
  struct Case {
    int32_t length;
    uint32_t kind;
  } const cases[] = {{0x100, 1}, {0x1001, 2}, {0x10001, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Method m{0, c.length, {}, true};
    TcfSegments t = build({m});
    std::vector<Decoded> d = decode(t.segMap);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, c.kind);
    // The pair (starts 0 and n-1, same handler, same frame) merges into one.
    EXPECT_EQ(d[0].count, 1u);
    SiteInfo info = lookup(t, d[0], c.length - 1);
    EXPECT_EQ(info.additionalFrameSize, -1);
    EXPECT_EQ(info.handlerOffset, c.length);
  }
}

TEST_F(SiteTables, RefusedInputsFailWithTheirTexts) {
  EXPECT_EQ(failureOf([&] {
              build({{3, 16, {{0, 0, 4}}}, {3, 16, {{0, 0, 4}}}});
            }),
            "assert at src/be_386/tcfTables:678");
  EXPECT_EQ(failureOf([&] {
              std::vector<TcfMethodCode> input{{nullptr, 0, nullptr}};
              tcfTables::buildFrom(input, array);
            }),
            "assert at src/be_386/tcfTables:254");
  // A method gap too large for one big-delta word.
  EXPECT_EQ(failureOf([&] {
              build({{5000, 16, {{0, 0, 4}}}});
            }),
            "assert at src/be_386/tcfTables:717");
  // A site inside an inlined method whose class the class table does not
  // know ends the build with an error.
  fe::ObjList chain;
  chain.add(array);
  CodeDef::newSegment();
  CodeDef::genLong(0);
  CodeDef::addSite(0, 0, 1, 0, 4, nullptr, tcfTables::kSiteCall, u::TextPos::noPosition(), &chain);
  CodeSegmentDef* inlined = CodeDef::closeSegment();
  EXPECT_NE(failureOf<std::exception>([&] {
              std::vector<TcfMethodCode> input{{nullptr, 0, inlined}};
              tcfTables::buildFrom(input, array);
            }),
            "no failure");
  // No method: no tables at all.
  TcfSegments none = tcfTables::buildFrom({}, array);
  EXPECT_EQ(none.segmentCount, 0);
  EXPECT_EQ(none.siteTable, nullptr);
  EXPECT_EQ(none.segMap, nullptr);
}

TEST_F(SiteTables, NullCheckTablesListTheNullCheckSites) {
  Method m{0,
           64,
           {{4, 0, 10, tcfTables::kSiteNullCheck, 3},
            {8, 0, 10, tcfTables::kSiteCall},
            {12, 0, 10, tcfTables::kSiteNullCheck, -17}}};
  CodeSegmentDef* c = code(m);
  CodeSegmentDef* table = tcfTables::buildNullChecks(nullptr, c, false);
  ASSERT_NE(table, nullptr);
  const std::vector<uint8_t> expected = {2, 0, 0, 0, 4, 0, 0, 0, 20, 0, 12, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(table->bytes().begin(), table->bytes().end()), expected);
  // With the header: the code's offset from the base (a link) and its length.
  fe::IRObject* method = fe::RequestArena::current().make<fe::JPlainObject>();
  CodeSegmentDef* headed = tcfTables::buildNullChecks(method, c, true);
  ASSERT_EQ(headed->length, 8 + static_cast<int32_t>(expected.size()));
  EXPECT_EQ(CodeDef::get32(headed->bytes(), 4), 64);
  ASSERT_EQ(headed->fixupCount, 1);
  EXPECT_EQ(headed->fixups[0]->kind, 15);
  EXPECT_EQ(headed->fixups[0]->symbol, method);
  EXPECT_EQ(CodeDef::segment86Of(method), headed);
  // Without null-check sites there is no table; a value past 16 bits fails.
  Method calls{0, 16, {{0, 0, 10}}};
  EXPECT_EQ(tcfTables::buildNullChecks(nullptr, code(calls), false), nullptr);
  Method wide{0, 16, {{0, 0, 10, tcfTables::kSiteNullCheck, 0xffff}}};
  CodeSegmentDef* wideCode = code(wide);
  EXPECT_EQ(failureOf([&] { tcfTables::buildNullChecks(nullptr, wideCode, false); }),
            "assert at src/be_386/tcfTables:1150");
}

TEST(LineRecords, FollowTheMapAndReadBackInTheKernelsLayouts) {
  ModuleScope m("p/Lines", true, true, [](testing::ClassBuilder& b) {
    b.method("first", "()V", 0x9).method("bare", "()V", 0x9).method("none", "()V", 0x9);
  });
  CodeDef::init();
  tcfTables::init();
  fe::IRObject* array = opAttrs::blockSymbol(fe::NameTable::intern("$$codeSegmentsArray"), 120);
  using qkrn::excepts::stacktrace::MethodInfo;
  using qkrn::excepts::stacktrace::StackTraceTable;
  // Three methods: one with sites (two lines, the second huge), one whose
  // code has no LineNumberTable (a record without sites), one without a
  // record (neither attribute).
  struct Lines {
    const char* name;
    int32_t number;
    int32_t length;
    bool record;
    std::vector<std::pair<int32_t, int32_t>> marks;  // (code offset, line)
  };
  const std::vector<Lines> lines{{"first", 0, 40, true, {{0, 12}, {17, 65535}}},
                                 {"bare", 2, 24, true, {}},
                                 {"none", 3, 16, false, {}}};
  std::vector<TcfMethodCode> input;
  std::vector<fe::IRObject*> objects;
  for (const Lines& l : lines) {
    CodeSegmentDef* c = codeOf({l.number, l.length, {{0, 0, 4}}});
    c->lineRecord = l.record;
    c->lineFile = l.number == 0 ? fe::NameTable::intern("Lines.java") : fe::Name();
    CodeDef::pushSegment(c);
    for (const auto& [offset, line] : l.marks) CodeDef::addMark(offset, u::SourcePos{line, 0});
    CodeDef::popSegment();
    objects.push_back(m.fixture.method("p/Lines", l.name, "()V"));
    CodeDef::attachCode(objects.back(), c);
    input.push_back({objects.back(), l.number, c});
  }
  TcfSegments t = tcfTables::buildFrom(input, array);
  ASSERT_NE(t.lineInfo, nullptr);
  ASSERT_NE(t.lineInfoObject, nullptr);
  EXPECT_EQ(CodeDef::codeSegmentOf(t.lineInfoObject), t.lineInfo);
  // The map's last word links the block from the base.
  decodeMap(t.segMap);  // checks where the link lies
  ASSERT_EQ(t.segMap->fixupCount, 2);
  EXPECT_EQ(t.segMap->fixups[1]->kind, 15);
  EXPECT_EQ(t.segMap->fixups[1]->offset, t.segMap->length - 4);
  EXPECT_EQ(t.segMap->fixups[1]->symbol, t.lineInfoObject);

  // The index: two entries; code RVAs and record RVAs are fixups (the block's
  // own, the record's offset in it as addend).
  const auto* index = reinterpret_cast<const StackTraceTable*>(t.lineInfo->data);
  ASSERT_EQ(index->methodsNum, 2u);
  const int32_t first = kd::StackTraceTable::SIZE + 2 * kd::StackTraceTable_Entry::SIZE;
  const int32_t second = first + kd::MethodInfo::SIZE + 2 * kd::ExceptionSite::SIZE;
  EXPECT_EQ(t.lineInfo->length, second + kd::MethodInfo::SIZE);
  EXPECT_EQ(index->entryAt(0)->codeLength, 40u);
  EXPECT_EQ(index->entryAt(1)->codeLength, 24u);
  struct Link {
    int32_t offset;
    uint8_t kind;
    fe::IRObject* symbol;
    int32_t addend;
  };
  std::vector<Link> links;
  for (int32_t i = 0; i < t.lineInfo->fixupCount; ++i) {
    const FixupRecord& f = *t.lineInfo->fixups[i];
    links.push_back({f.offset, f.kind, f.symbol, f.addend});
  }
  const std::vector<std::pair<int32_t, fe::IRObject*>> rvas{
      {4, objects[0]}, {12, t.lineInfoObject}, {16, objects[1]}, {24, t.lineInfoObject}};
  for (const auto& [offset, symbol] : rvas) {
    auto at =
        std::find_if(links.begin(), links.end(), [&](const Link& l) { return l.offset == offset; });
    ASSERT_NE(at, links.end()) << offset;
    EXPECT_EQ(at->kind, 15) << offset;
    EXPECT_EQ(at->symbol, symbol) << offset;
    EXPECT_EQ(at->addend, offset == 12 ? first : offset == 24 ? second : 0) << offset;
  }
  // The records: the class as a type index, names and files as byte-string
  // references (fixups), the sites in code order; the method without a
  // table has none.
  const auto* one = reinterpret_cast<const MethodInfo*>(t.lineInfo->data + first);
  ASSERT_EQ(one->sitesNum, 2u);
  EXPECT_EQ(one->siteAt(0)->codeOffs, 0u);
  EXPECT_EQ(one->siteAt(0)->lineNo, 12u);
  EXPECT_EQ(one->siteAt(1)->codeOffs, 17u);
  EXPECT_EQ(one->siteAt(1)->lineNo, 65535u);
  EXPECT_EQ(one->siteAt(1)->inlineContextOffset, 0u);
  const auto* two = reinterpret_cast<const MethodInfo*>(t.lineInfo->data + second);
  EXPECT_EQ(two->sitesNum, 0u);
  EXPECT_EQ(two->sourceFile, 0u) << "no SourceFile: no reference";
  auto fixupAt = [&](int32_t offset) {
    return std::count_if(links.begin(), links.end(),
                         [&](const Link& l) { return l.offset == offset && l.kind == 14; });
  };
  EXPECT_EQ(fixupAt(first + kd::MethodInfo::methodName_OFFS), 1);
  EXPECT_EQ(fixupAt(first + kd::MethodInfo::sourceFile_OFFS), 1);
  EXPECT_EQ(fixupAt(second + kd::MethodInfo::methodName_OFFS), 1);
  EXPECT_EQ(fixupAt(second + kd::MethodInfo::sourceFile_OFFS), 0);
  EXPECT_EQ(std::count_if(links.begin(), links.end(),
                          [&](const Link& l) {
                            return l.kind == 9 && (l.offset == first || l.offset == second);
                          }),
            2);

  // Without any record the link is 0 and no block is made.
  std::vector<TcfMethodCode> plain{{nullptr, 0, codeOf({0, 16, {{0, 0, 4}}})}};
  TcfSegments without = tcfTables::buildFrom(plain, array);
  EXPECT_EQ(without.lineInfo, nullptr);
  EXPECT_EQ(without.segMap->fixupCount, 1);
}

}  // namespace
}  // namespace qjit::be
