// Packed site tables, code-segment descriptions, class registration and the
// code-segment index, each against an independent model: the test encoder of
// CompiledClassBuilder.h, a linear scan, std::map.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "runtime/excepts/CodeSegment.h"
#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/typedesc/PackedExceptionSites.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::excepts::CodeSegment;
using qkrn::excepts::CodeSegmentIndex;
using qkrn::excepts::CodeSegments;
using qkrn::typedesc::CodeSegmentsInitInfoReader;
using qkrn::typedesc::PackedExceptionSites;
using qkrn::typedesc::SiteInfo;
using qvm::testing::buildClass;
using qvm::testing::packSite;
using qvm::testing::runInChild;
using qvm::testing::TestMethod;
using qvm::testing::TestSite;

// The index, with its index nodes from never-freed heap memory.
void ensureIndex() {
  // Initialisation must happen once per process, heap first, then HCA, then the index. The flag is
  // not synchronised, so callers run this before they start threads.
  static bool ready = false;
  if (ready) return;
  qvm::testing::ensureHeap();
  qkrn::memory::HCA::init();
  CodeSegmentIndex::init();
  ready = true;
}

std::vector<uint8_t> packTable(uint32_t kind, const std::vector<TestSite>& sites) {
  std::vector<uint8_t> out;
  // Sites are packed in the order given; the caller must supply them with ascending region starts.
  for (const TestSite& s : sites) {
    auto bytes = packSite(kind, s);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  // The padding also gives an empty table a real address to pass to the search.
  out.resize(out.size() + 16);  // never read: a search must stay inside the table
  return out;
}

// What a site decodes to, from its stated fields and the layout's codes.
SiteInfo expectedInfo(uint32_t kind, const TestSite& s) {
  // Kind 1 marks a missing frame size or list head with 15, kind 2 with 0xff, and kind 3 stores -1
  // itself. Handler offsets have no such code: 4095 in kind 1 stays 4095.
  const int32_t none = kind == 1 ? 15 : kind == 2 ? 0xff : -1;
  return {s.frame == none ? -1 : s.frame, s.head == none ? -1 : s.head, s.handler};
}

// The site that covers `offset`: the last one whose start is at or below it.
const TestSite* modelFind(const std::vector<TestSite>& sites, int32_t offset) {
  // Stays null when the offset lies before the first region. Among sites with equal starts the
  // last one wins, and the real search has to make the same choice.
  const TestSite* found = nullptr;
  for (const TestSite& s : sites) {
    if (s.regionStart <= offset) found = &s;
  }
  return found;
}

void expectFound(uint32_t kind, const std::vector<TestSite>& sites, int32_t offset) {
  auto table = packTable(kind, sites);
  // Filled with sevens so that a field the search forgets to write shows up as a mismatch.
  SiteInfo out{7, 7, 7};
  SiteInfo* r = PackedExceptionSites::find(&out, kind, static_cast<int32_t>(sites.size()),
                                           table.data(), offset);
  const TestSite* m = modelFind(sites, offset);
  if (m == nullptr) {
    EXPECT_EQ(r, nullptr) << "kind " << kind << " offset " << offset;
    return;
  }
  // On success the search returns the very buffer it was given. A failed ASSERT leaves only this
  // helper, which is why the random test checks HasFailure() after each call.
  ASSERT_EQ(r, &out) << "kind " << kind << " offset " << offset;
  const SiteInfo e = expectedInfo(kind, *m);
  EXPECT_EQ(out.additionalFrameSize, e.additionalFrameSize) << "kind " << kind;
  EXPECT_EQ(out.inlineListHead, e.inlineListHead) << "kind " << kind;
  EXPECT_EQ(out.handlerOffset, e.handlerOffset) << "kind " << kind;
}

TEST(PackedSites, DecodersAndSearchAtTheEdges) {
  struct Case {
    const char* what;
    uint32_t kind;
    std::vector<TestSite> sites;
    int32_t offset;
    bool found;
    SiteInfo info;
  };
  // A site has no stored end, so the last one covers everything after it: offset 100000 still
  // decodes the region that starts at 40. The kind 1 rows with 15 and 14 sit on both sides of the
  // unknown code, since 14 is still a real frame size. In the row with signed starts, -1 lies
  // between -16 and 0 and must pick the first site, which an unsigned comparison would miss.
  const Case cases[] = {
      {"empty table", 1, {}, 0, false, {}},
      {"before the first region", 1, {{8, 1, 2, 3}}, 7, false, {}},
      {"at the first region", 1, {{8, 1, 2, 3}}, 8, true, {1, 2, 3}},
      {"beyond the last region", 2, {{0, 1, 1, 1}, {40, 2, 2, 2}}, 100000, true, {2, 2, 2}},
      {"kind 1 unknown and none", 1, {{0, 15, 15, 4095}}, 0, true, {-1, -1, 4095}},
      {"kind 1 frame 14", 1, {{0, 14, 0, 0}}, 0, true, {14, 0, 0}},
      {"kind 2 unknown and none", 2, {{0, 0xff, 0xff, 9}}, 5, true, {-1, -1, 9}},
      {"kind 2 handler 0xffff", 2, {{0, 1, 1, 0xffff}}, 0, true, {1, 1, 65535}},
      {"kind 3 minus one", 3, {{0, -1, -1, 77}}, 1, true, {-1, -1, 77}},
      {"kind 3 signed starts", 3, {{-16, 1, 1, 1}, {0, 2, 2, 2}}, -1, true, {1, 1, 1}},
      {"a region start equal to the next", 1, {{0, 1, 1, 1}, {4, 2, 2, 2}}, 4, true, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto table = packTable(c.kind, c.sites);
    SiteInfo out{};
    SiteInfo* r = PackedExceptionSites::find(&out, c.kind, static_cast<int32_t>(c.sites.size()),
                                             table.data(), c.offset);
    ASSERT_EQ(r != nullptr, c.found);
    // The remaining fields are meaningful only when a site was found.
    if (!c.found) continue;
    EXPECT_EQ(out.additionalFrameSize, c.info.additionalFrameSize);
    EXPECT_EQ(out.inlineListHead, c.info.inlineListHead);
    EXPECT_EQ(out.handlerOffset, c.info.handlerOffset);
  }
  // The per-layout decoders on one site each.
  auto one = packSite(1, {0x123, 0xe, 0x5, 0xabc});
  // Each field holds a different value, so a decoder reading the wrong bits cannot pass by chance.
  // A kind 1 site packs 12, 4, 4 and 12 bits into four bytes.
  EXPECT_EQ(qkrn::typedesc::PackedExceptionSite1::regionStart(one.data()), 0x123);
  EXPECT_EQ(qkrn::typedesc::PackedExceptionSite1::additionalFrameSize(one.data()), 14);
  EXPECT_EQ(qkrn::typedesc::PackedExceptionSite1::inlineListHead(one.data()), 5);
  EXPECT_EQ(qkrn::typedesc::PackedExceptionSite1::handlerOffset(one.data()), 0xabc);
  auto two = packSite(2, {0xfedc, 0xff, 3, 0x8001});
  // 0xfedc and 0x8001 have their top bit set; a decoder that sign-extended the 16-bit fields would
  // return negative offsets.
  EXPECT_EQ(qkrn::typedesc::PackedExceptionSite2::regionStart(two.data()), 0xfedc);
  EXPECT_EQ(qkrn::typedesc::PackedExceptionSite2::additionalFrameSize(two.data()), -1);
  EXPECT_EQ(qkrn::typedesc::PackedExceptionSite2::inlineListHead(two.data()), 3);
  EXPECT_EQ(qkrn::typedesc::PackedExceptionSite2::handlerOffset(two.data()), 0x8001);
  auto three = packSite(3, {0x12345, 99, -1, 0x54321});
  // The start and the handler need more than 16 bits, which only kind 3 can hold.
  EXPECT_EQ(qkrn::typedesc::PackedExceptionSite3::regionStart(three.data()), 0x12345);
  EXPECT_EQ(qkrn::typedesc::PackedExceptionSite3::additionalFrameSize(three.data()), 99);
  EXPECT_EQ(qkrn::typedesc::PackedExceptionSite3::inlineListHead(three.data()), -1);
  EXPECT_EQ(qkrn::typedesc::PackedExceptionSite3::handlerOffset(three.data()), 0x54321);
}

// A random sorted table of `kind` (region starts may repeat).
std::vector<TestSite> randomSites(std::mt19937& rng, uint32_t kind, int count) {
  // The limits are the widest values the layouts of kinds 1 and 2 can store; kind 3 has full
  // 32-bit fields and is drawn up to the largest positive value.
  const int32_t startMax = kind == 1 ? 0xfff : kind == 2 ? 0xffff : 0x7fffffff;
  const int32_t fieldMax = kind == 1 ? 15 : kind == 2 ? 0xff : 0x7fffffff;
  const int32_t handlerMax = kind == 1 ? 0xfff : kind == 2 ? 0xffff : 0x7fffffff;
  std::vector<int32_t> starts;
  // Only kind 3 stores signed starts, so only it gets negative ones.
  std::uniform_int_distribution<int32_t> start(kind == 3 ? -1000 : 0, startMax);
  for (int i = 0; i < count; ++i) starts.push_back(start(rng));
  // Both the search and modelFind depend on ascending starts.
  std::sort(starts.begin(), starts.end());
  std::uniform_int_distribution<int32_t> field(0, fieldMax);
  std::uniform_int_distribution<int32_t> handler(0, handlerMax);
  std::vector<TestSite> sites;
  for (int32_t s : starts) {
    // A quarter of the fields carry the layout's unknown/none code.
    const int32_t none = kind == 3 ? -1 : fieldMax;
    // For kinds 1 and 2 an ordinary draw can also hit the code, because it is the field's largest
    // value; expectedInfo decodes both cases alike.
    const int32_t f = rng() % 4 == 0 ? none : field(rng);
    const int32_t h = rng() % 4 == 0 ? none : field(rng);
    sites.push_back({s, f, h, handler(rng)});
  }
  return sites;
}

TEST(PackedSites, SearchAgreesWithALinearModelOnRandomTables) {
  std::mt19937 rng(1234);
  for (uint32_t kind = 1; kind <= 3; ++kind) {
    for (int round = 0; round < 600; ++round) {
      const int count = static_cast<int>(rng() % 40);
      auto sites = randomSites(rng, kind, count);
      for (int q = 0; q < 12; ++q) {
        int32_t offset;
        if (!sites.empty() && q % 3 == 0) {
          // Every third query lands one below, on or one above a region start, where an off-by-one
          // in the search would show.
          offset = sites[rng() % sites.size()].regionStart + static_cast<int32_t>(rng() % 3) - 1;
        } else {
          // Runs up to 0x11fff, past the largest start kinds 1 and 2 can hold. Kind 3 begins at
          // -2000, below its smallest start of -1000.
          offset = static_cast<int32_t>(rng() % 0x12000) - (kind == 3 ? 2000 : 0);
        }
        expectFound(kind, sites, offset);
        if (HasFailure()) return;
      }
    }
  }
}

// ---- The description reader ----------------------------------------------

TEST(InitInfoReader, DecodesTheGroupsOfAStatedStream) {
  // Items 0x0030, 0x0012, 0x4003: a big delta of 3 then 2 (method 3),
  // length 0x10, three sites of kind 1.
  const std::vector<uint16_t> stated = {0x0030, 0x0012, 0x4003, 0x0000};
  // In 0x0030 the low four bits are 0 and the upper twelve add 3 to the method number. In 0x0012
  // the low bits add 2 and the upper bits give a length of 1 unit of 16 bytes. In 0x4003 the top
  // two bits are the kind, 1, and the rest the count, 3. The closing 0x0000 ends the stream.
  TestMethod m;
  m.delta = 5;
  m.low = 2;
  m.length = 0x10;
  m.sites = {{0, 1, 1, 1}, {4, 1, 1, 1}, {8, 1, 1, 1}};
  // The terminator belongs to the stream and not to a group, so it is left out of the comparison.
  EXPECT_EQ(qvm::testing::encodeGroup(m), std::vector<uint16_t>(stated.begin(), stated.end() - 1));
  auto built = buildClass({m});
  CodeSegmentsInitInfoReader reader;
  CodeSegmentsInitInfoReader::openCodeSegmentsInitInfo(&reader, built.td);
  ASSERT_TRUE(reader.hasNext());
  CodeSegment* s = reader.next();
  EXPECT_EQ(s, &built.segments[0]);
  // Numbering starts at -2, so a delta of 5 gives method 3.
  EXPECT_EQ(reader.methodNum, 3);
  EXPECT_EQ(s->length, 0x10u);
  EXPECT_EQ(s->siteCount(), 3u);
  EXPECT_EQ(s->siteKind(), 1u);
  EXPECT_EQ(s->start, built.starts[0]);
  EXPECT_EQ(s->type, reinterpret_cast<uint64_t>(built.td));
  // The offset has already moved past this method's sites, three of four bytes each, and so is
  // where the next method's would begin.
  EXPECT_EQ(reader.sitesOffset, 12u);
  // Three items are consumed; the reader now stands on the terminator.
  EXPECT_EQ(reader.pos, 3u);
  EXPECT_FALSE(reader.hasNext());

  // A large segment of 0x12340 bytes: 0x234F then 0x0001, method number + 1.
  TestMethod large;
  // The low four bits 0xF of 0x234F mark a large segment and stand for a delta of 1. The remaining
  // 0x234 units of 16 bytes are 0x2340, and the next item adds 1 << 16, which makes 0x12340.
  // 0x8000 is kind 2 with no sites.
  large.delta = 1;
  large.length = 0x12340;
  large.large = true;
  large.kind = 2;
  EXPECT_EQ(qvm::testing::encodeGroup(large), (std::vector<uint16_t>{0x234F, 0x0001, 0x8000}));
  // The static initialiser first (delta 1), then the large one (method 0).
  TestMethod clinit;
  clinit.delta = 1;
  clinit.codeOffset = 0;
  large.codeOffset = 0x100;
  auto two = buildClass({clinit, large});
  CodeSegmentsInitInfoReader r2;
  CodeSegmentsInitInfoReader::openCodeSegmentsInitInfo(&r2, two.td);
  CodeSegment* first = r2.next();
  // From -2, a delta of 1 gives -1, the number that stands for the static initialiser. Its start
  // must equal the clinit address in the class's initAndErrorData.
  EXPECT_EQ(r2.methodNum, -1);
  EXPECT_EQ(first->start, two.td->initAndErrorData.clinit);
  CodeSegment* second = r2.next();
  EXPECT_EQ(r2.methodNum, 0);
  EXPECT_EQ(second->length, 0x12340u);
  EXPECT_EQ(second->start, two.starts[1]);
  EXPECT_FALSE(r2.hasNext());

  // A class without a description, and a description that ends at once.
  auto none = buildClass({});
  // No methods means that the stream consists of its end alone.
  CodeSegmentsInitInfoReader r3;
  CodeSegmentsInitInfoReader::openCodeSegmentsInitInfo(&r3, none.td);
  EXPECT_FALSE(r3.hasNext());
  // The same reader is opened again on purpose: opening must reset `data` from the previous class
  // when there is no description.
  none.td->codeSegmentsInitInfo = 0;
  CodeSegmentsInitInfoReader::openCodeSegmentsInitInfo(&r3, none.td);
  EXPECT_EQ(r3.data, 0u);
  EXPECT_FALSE(r3.hasNext());
}

TEST(InitInfoReader, DecodesRandomClassesAsTheEncoderLaidThemOut) {
  std::mt19937 rng(99);
  for (int round = 0; round < 300; ++round) {
    const int n = static_cast<int>(rng() % 12);
    std::vector<TestMethod> methods;
    std::vector<bool> odd;
    uint64_t at = 0;
    for (int i = 0; i < n; ++i) {
      TestMethod m;
      const uint32_t pick = rng() % 10;
      // Deltas of 1 to 14 fit into the low four bits of the length item, those from 15 to 214 need
      // a big-delta item first, and those from 4096 on exceed the twelve bits such an item holds.
      m.delta = pick < 6   ? 1 + static_cast<int32_t>(rng() % 14)
                : pick < 9 ? 15 + static_cast<int32_t>(rng() % 200)
                           : 4096 + static_cast<int32_t>(rng() % 5000);
      m.large = rng() % 5 == 0;
      // The ordinary form stops at 0xffe units, or 0xffe0 bytes. The large form is drawn from 1
      // unit upwards, so it is also tested with lengths that would have fitted the short form.
      m.length = m.large ? 16 * (1 + rng() % 0x3000) : 16 * (1 + rng() % 0xffe);
      m.kind = 1 + rng() % 3;
      // The reader uses only the number and kind of the sites, so their contents stay zero.
      m.sites.resize(rng() % 9, TestSite{0, 0, 0, 0});
      // Code areas follow one another without gaps or overlap.
      m.codeOffset = at;
      at += m.length;
      methods.push_back(m);
      odd.push_back(rng() % 4 == 0);
    }
    auto built = buildClass(methods, odd);
    CodeSegmentsInitInfoReader reader;
    CodeSegmentsInitInfoReader::openCodeSegmentsInitInfo(&reader, built.td);
    uint32_t offset = 0;
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(testing::Message() << "round " << round << " method " << i);
      ASSERT_TRUE(reader.hasNext());
      CodeSegment* s = reader.next();
      ASSERT_EQ(s, &built.segments[i]);
      EXPECT_EQ(reader.methodNum, built.methodNumbers[i]);
      EXPECT_EQ(s->start, built.starts[i]);
      EXPECT_EQ(s->length, methods[i].length);
      // The offset is checked twice: against what the builder recorded, and against a sum kept
      // here of the site bytes of all earlier methods.
      EXPECT_EQ(s->xSitesInfoAndFlags[0], built.siteOffsets[i]);
      EXPECT_EQ(s->xSitesInfoAndFlags[0], offset);
      EXPECT_EQ(s->siteCount(), methods[i].sites.size());
      EXPECT_EQ(s->siteKind(), methods[i].kind);
      EXPECT_EQ(s->next, nullptr);
      EXPECT_EQ(s->inlineListCache, 0u);
      // SITE_SIZE is indexed from 0 while kinds start at 1.
      offset += static_cast<uint32_t>(methods[i].sites.size()) *
                PackedExceptionSites::SITE_SIZE[methods[i].kind - 1];
    }
    EXPECT_FALSE(reader.hasNext());
    if (HasFailure()) return;
  }
}

// ---- Registration, site lookups and the cache -----------------------------

TEST(CodeSegments, RegisteredClassesAnswerSiteLookupsThroughTheIndex) {
  // Registration below inserts into the index, which has to be initialised in this process first.
  ensureIndex();
  TestMethod a;
  a.delta = 2;  // method 0
  a.length = 0x40;
  a.kind = 1;
  a.sites = {{0x8, 2, 15, 0x30}, {0x10, 15, 1, 0x38}};
  TestMethod b;
  b.delta = 3;  // method 3
  // The second method begins exactly where the first ends, so the lookups below can test the
  // shared boundary.
  b.codeOffset = 0x40;
  b.length = 0x20000;
  b.large = true;
  b.kind = 3;
  b.sites = {{0, -1, 4, 0x1fff0}, {0x10010, 3, -1, 0x100}};
  auto built = buildClass({a, b});
  CodeSegments::registerClass(built.td);
  const uint64_t s0 = built.starts[0];
  const uint64_t s1 = built.starts[1];
  EXPECT_EQ(CodeSegmentIndex::find(s0), &built.segments[0]);
  // Segments are half-open: 0x3f is the last byte of the first, and 0x40 already belongs to the
  // second.
  EXPECT_EQ(CodeSegmentIndex::find(s0 + 0x3f), &built.segments[0]);
  EXPECT_EQ(CodeSegmentIndex::find(s0 + 0x40), &built.segments[1]);  // its end: the next
  EXPECT_EQ(CodeSegmentIndex::findSegment(s1 + 0x1ffff), &built.segments[1]);
  EXPECT_EQ(CodeSegmentIndex::find(s1 + 0x20000), nullptr);
  // The GC-aware form registers the same way.
  TestMethod c;
  // A delta of 1 makes this method -1, the static initialiser, whose start is taken from the class
  // descriptor.
  c.delta = 1;
  c.length = 0x30;
  auto other = buildClass({c});
  CodeSegments::registerClass_gc_aware(other.td);
  EXPECT_EQ(CodeSegmentIndex::find(other.starts[0] + 0x2f), &other.segments[0]);
  EXPECT_EQ(other.segments[0].start, other.td->initAndErrorData.clinit);

  SiteInfo info{};
  // The first region begins at 8, so offset 7 has no site, while 0xc lies in the region from 8 to
  // 0x10.
  EXPECT_EQ(CodeSegments::findExceptionSite(&info, &built.segments[0], s0 + 7), nullptr);
  ASSERT_NE(CodeSegments::findExceptionSite(&info, &built.segments[0], s0 + 0xc), nullptr);
  EXPECT_EQ(info.additionalFrameSize, 2);
  EXPECT_EQ(info.inlineListHead, -1);
  // Offset 0x3f falls to the last site, from 0x10 on, whose handler is at 0x38.
  EXPECT_EQ(CodeSegments::handlerAddress(&built.segments[0], s0 + 0x3f), s0 + 0x38);
  EXPECT_EQ(CodeSegments::handlerAddress(&built.segments[1], s1 + 0x5), s1 + 0x1fff0);
  EXPECT_EQ(CodeSegments::handlerAddress(&built.segments[1], s1 + 0x1ffff), s1 + 0x100);

  // The inline-head cache: filled for 0 < offset < 0x10000, never for offset
  // 0 or beyond, and consulted only for its own offset.
  CodeSegment* seg0 = &built.segments[0];
  // Offset 0x12 lies in the region from 0x10, whose list head is 1. The cache word keeps the
  // offset in its low 16 bits and the head in its high 16, here 0x10012.
  EXPECT_EQ(CodeSegments::inlineListHead(seg0, s0 + 0x12), 1);
  EXPECT_EQ(seg0->inlineListCache, 0x12u | 1u << 16);
  EXPECT_EQ(CodeSegments::inlineListHead(seg0, s0 + 0x9), -1);
  // The new lookup replaces the old entry. A head of -1 is stored as 0xffff and has to come back
  // as -1.
  EXPECT_EQ(seg0->inlineListCache, 0x9u | 0xffffu << 16);
  // The table gives -1 for this offset, so a result of 5 proves that the answer came from the
  // cache.
  seg0->inlineListCache = 0x9u | 5u << 16;  // a planted entry is believed for its offset
  EXPECT_EQ(CodeSegments::inlineListHead(seg0, s0 + 0x9), 5);
  EXPECT_EQ(CodeSegments::inlineListHead(seg0, s0), -1);  // offset 0: before every region
  // The lookup at offset 0 must leave the planted entry as it was.
  EXPECT_EQ(seg0->inlineListCache, 0x9u | 5u << 16);
  CodeSegment* seg1 = &built.segments[1];
  EXPECT_EQ(CodeSegments::inlineListHead(seg1, s1), 4);  // offset 0: looked up, not cached
  EXPECT_EQ(seg1->inlineListCache, 0u);
  // An empty cache word read as an entry would mean offset 0 with head 0. Believing it would
  // return 0 here instead of 4.
  EXPECT_EQ(CodeSegments::inlineListHead(seg1, s1), 4);  // the empty cache is not offset 0
  // 0x10010 does not fit into the 16 offset bits; cut short, it would be taken for offset 0x10.
  EXPECT_EQ(CodeSegments::inlineListHead(seg1, s1 + 0x10010), -1);
  EXPECT_EQ(seg1->inlineListCache, 0u);
}

TEST(CodeSegments, FatalTextsEndTheProcess) {
  struct Case {
    const char* what;
    // A plain function pointer accepts only lambdas without captures, so the segments used by the
    // bodies are static.
    void (*body)();
    std::string location;
    std::string text;
  };
  static CodeSegment kindZero{};
  static CodeSegment twinA{};
  static CodeSegment twinB{};
  static CodeSegment again{};
  const Case cases[] = {
      {"a site table of kind 0",
       [] {
         // The flags stay zero, which is what makes the site kind 0.
         kindZero.start = 0x5000;
         kindZero.length = 16;
         SiteInfo info;
         CodeSegments::findExceptionSite(&info, &kindZero, 0x5000);
       },
       "runtime error at excepts/CodeSegment:292", "Unknown packed exception & call sites kind 0"},
      {"two segments with one start",
       [] {
         // Equal starts with different lengths leave the two ranges without an order. The expected
         // text shows both: 16 bytes end at 0x7010, 32 bytes at 0x7020.
         twinA.start = twinB.start = 0x7000;
         twinA.length = 16;
         twinB.length = 32;
         CodeSegmentIndex::insert(&twinA);
         CodeSegmentIndex::insert(&twinB);
       },
       "runtime error at runtime/excepts/CodeSegmentIndex:",
       "Incomparable nodes: [0x0000000000007000, 0x0000000000007010) and "
       "[0x0000000000007000, 0x0000000000007020)"},
      {"one record entered twice",
       [] {
         again.start = 0x9000;
         again.length = 16;
         // The same record twice is reported with a text of its own and not as two incomparable
         // nodes.
         CodeSegmentIndex::insert(&again);
         CodeSegmentIndex::insert(&again);
       },
       "runtime error at runtime/excepts/CodeSegmentIndex:",
       "Code segment [0x0000000000009000, 0x0000000000009010) registered twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each body runs in a child process because it ends the process; the segments it inserts never
    // reach this process's index.
    auto result = runInChild(c.body);
    EXPECT_EQ(result.exitCode(), 9);
    EXPECT_NE(result.err.find(c.location), std::string::npos) << result.err;
    // The surrounding newlines require the text to be a line of its own, not part of a longer one.
    EXPECT_NE(result.err.find("\n" + c.text + "\n"), std::string::npos) << result.err;
  }
}

// ---- The index -------------------------------------------------------------

TEST(CodeSegmentIndex, ASegmentEnteredBeforeInitIsFoundThroughTheBaseChain) {
  // Runs in a child so that the index is in its start-up state whatever ran
  // before in this process... unless the parent already initialised it.
  auto result = runInChild([] {
    static CodeSegment only{};
    only.start = 0x10000000;
    only.length = 0x30;
    // Inserted without a call to ensureIndex(), which is the point of the test. The lookups that
    // follow check the first and last byte and the addresses just outside.
    CodeSegmentIndex::insert(&only);
    bool ok = CodeSegmentIndex::find(0x10000000) == &only &&
              CodeSegmentIndex::find(0x1000002f) == &only &&
              CodeSegmentIndex::find(0x10000030) == nullptr &&
              CodeSegmentIndex::find(0x0fffffff) == nullptr;
    // The verdict travels through standard output, since a gtest failure recorded in the child
    // would not be seen by the parent.
    std::printf("%s", ok ? "found" : "lost");
  });
  EXPECT_EQ(result.exitCode(), 0) << result.err;
  EXPECT_EQ(result.out, "found");
}

TEST(CodeSegmentIndex, FindAgreesWithAnOrderedMapWhileSegmentsArrive) {
  ensureIndex();
  std::mt19937_64 rng(7);
  // Disjoint segments in a region of their own, inserted in random order.
  constexpr int N = 30000;
  constexpr uint64_t region = 0x7a0000000000;
  // Registered segments stay in the index for the life of the process.
  static std::vector<CodeSegment>* segments = new std::vector<CodeSegment>(N);
  std::vector<int> order(N);
  // Each segment has a slot of 0x1000 bytes. It starts at most 240 bytes in and is at most 3200
  // long, so it ends by 3440, inside its slot, and no two overlap.
  for (int i = 0; i < N; ++i) {
    (*segments)[i].start = region + 0x1000 * static_cast<uint64_t>(i) + 16 * (rng() % 16);
    (*segments)[i].length = static_cast<uint32_t>(16 * (1 + rng() % 200));
    (*segments)[i].type = 1;
    order[i] = i;
  }
  // A random order makes insertions land between existing segments instead of always at the end.
  std::shuffle(order.begin(), order.end(), rng);
  std::map<uint64_t, CodeSegment*> model;
  const uint32_t levelsBefore = CodeSegmentIndex::levels();
  for (int k = 0; k < N; ++k) {
    CodeSegment* s = &(*segments)[order[k]];
    CodeSegmentIndex::insert(s);
    model[s->start] = s;
    // Checking after every insertion would be slow, so lookups run after every 97th one and after
    // the last.
    if (k % 97 != 0 && k != N - 1) continue;
    for (int q = 0; q < 64; ++q) {
      // Addresses reach one slot beyond the last segment and also fall into gaps and slots not yet
      // filled, so misses are tested as well as hits.
      const uint64_t address = region + rng() % (0x1000 * uint64_t{N} + 0x1000);
      // upper_bound gives the first start above the address, so the one before it is the only
      // segment that can hold it; contains() then rules out a gap.
      auto it = model.upper_bound(address);
      CodeSegment* expected = nullptr;
      if (it != model.begin() && std::prev(it)->second->contains(address)) {
        expected = std::prev(it)->second;
      }
      ASSERT_EQ(CodeSegmentIndex::find(address), expected) << std::hex << address;
    }
  }
  for (auto& [start, s] : model) {
    ASSERT_EQ(CodeSegmentIndex::find(start), s);
    // The end is exclusive, so end() - 1 is the last byte that must still be found.
    ASSERT_EQ(CodeSegmentIndex::find(s->end() - 1), s);
  }
  // 30,000 insertions grow the index well beyond its first level.
  EXPECT_GT(CodeSegmentIndex::levels(), levelsBefore + 3);
  // The base chain holds every segment in ascending order.
  uint64_t previous = 0;
  int inRegion = 0;
  for (CodeSegment* s = CodeSegmentIndex::first(); s != nullptr; s = s->next) {
    // Strictly greater, so a segment linked twice would fail as well.
    EXPECT_GT(s->start, previous);
    previous = s->start;
    // Other tests in the same process may have left segments in the index, so only those of this
    // region are counted.
    if (s->start >= region && s->start < region + 0x1000 * uint64_t{N}) ++inRegion;
  }
  EXPECT_EQ(inRegion, N);
}

TEST(CodeSegmentIndex, ConcurrentRegistrationNeverMisleadsReaders) {
#if defined(__SANITIZE_ADDRESS__)
  // Smaller numbers under AddressSanitizer, which makes each round much slower.
  constexpr int kRounds = 5;
  constexpr int kClasses = 2500;
#else
  constexpr int kRounds = 20;
  constexpr int kClasses = 10000;
#endif
  constexpr int kThreads = 8;
  for (int round = 0; round < kRounds; ++round) {
    // Each round in a fresh process: 80,000 classes of one method each.
    auto result = runInChild([&] {
      ensureIndex();
      TestMethod m;
      m.delta = 2;
      m.length = 48;
      m.kind = 1;
      m.sites = {{0, 0, 0, 0}};
      std::vector<qvm::testing::BuiltClass> classes;
      classes.reserve(kThreads * kClasses);
      // Everything is built before the threads start, so registration and lookup are all that runs
      // concurrently.
      for (int i = 0; i < kThreads * kClasses; ++i) classes.push_back(buildClass({m}));
      std::atomic<int> published[kThreads] = {};
      std::atomic<bool> done{false};
      std::atomic<long> wrong{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          for (int i = 0; i < kClasses; ++i) {
            // Writer t owns every eighth class starting at t, so each class is registered exactly
            // once.
            CodeSegments::registerClass(classes[i * kThreads + t].td);
            // Stored only after the class is registered. The release pairs with the readers'
            // acquire: one that sees a count of n may expect the writer's first n classes to be
            // found.
            published[t].store(i + 1, std::memory_order_release);
          }
        });
        threads.emplace_back([&, t] {
          std::mt19937 rng(static_cast<unsigned>(t));
          while (!done.load(std::memory_order_acquire)) {
            const int owner = static_cast<int>(rng() % kThreads);
            const int count = published[owner].load(std::memory_order_acquire);
            // This writer has not published anything yet, and a count of 0 would also be a
            // division by zero below.
            if (count == 0) continue;
            const auto& c = classes[(rng() % count) * kThreads + owner];
            const uint64_t inside = c.starts[0] + rng() % 48;
            // A published segment must be found from then on, even while other writers are
            // changing the index around it.
            if (CodeSegmentIndex::find(inside) != c.segments) wrong.fetch_add(1);
            // Just past a segment: its own image's bytes, never code.
            if (CodeSegmentIndex::find(c.starts[0] + 48) != nullptr) wrong.fetch_add(1);
          }
        });
      }
      // Threads were added in pairs, so even positions are writers and odd ones readers. The
      // readers stop only once every writer has finished, so they overlap with the whole
      // registration.
      for (int t = 0; t < kThreads; ++t) threads[2 * t].join();
      done = true;
      for (int t = 0; t < kThreads; ++t) threads[2 * t + 1].join();
      long missing = 0;
      for (const auto& c : classes) {
        // A last pass with no other thread running, which also catches segments the readers never
        // happened to pick.
        if (CodeSegmentIndex::find(c.starts[0]) != c.segments) ++missing;
      }
      std::printf("wrong %ld missing %ld levels %u", wrong.load(), missing,
                  CodeSegmentIndex::levels());
    });
    ASSERT_EQ(result.exitCode(), 0) << result.err;
    // rfind with position 0 tests for a prefix. The number of levels that follows is printed for
    // information and not checked.
    ASSERT_EQ(result.out.rfind("wrong 0 missing 0 levels ", 0), 0u) << result.out;
  }
}

}  // namespace
