/*
 * Turns the exception sites of a class's compiled methods into tables: packed site records, a list
 * of inlined classes, a segment map and a line-info block. `build` gathers the current class's
 * methods, `buildFrom` collects and encodes them, and `build` then links the results into the
 * reflection and descriptor segments. The steps share one static state that `buildFrom` resets, so
 * two builds must not overlap. Their order matters: inline offsets feed the maxima, the maxima
 * choose each segment's record format, and the segment map needs the formats and table offsets.
 * `buildNullChecks` stands apart and writes a table for one method without that state.
 */
#include "compiler/be_386/tcfTables.h"

#include <algorithm>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/ObjList.h"
#include "compiler/base/RequestArena.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcO.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/tcfTables";

namespace d = qkrn::jobject::ExportedDeclarations;
using Info = d::CodeSegmentsInitInfo;
using P1 = d::PackedExceptionSite1;
using P2 = d::PackedExceptionSite2;
using P3 = d::PackedExceptionSite3;

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// Fixup kinds of the code-definition module used here.
constexpr uint8_t kFixupOffset32 = 6;
constexpr uint8_t kFixupRva32 = 15;

// Offsets of the table links in the reflection and descriptor segments.
constexpr int32_t kTcfTableField = 0;
constexpr int32_t kInlineListField = 4;
constexpr int32_t kSegMapField = 0x9c;

// The frame size of a site in 8-byte units, rounding towards minus infinity.
int32_t frameUnits(int32_t bytes) {
  // Plain division would round a negative size towards zero, hence the second branch: -9 gives
  // -(16 / 8) = -2, while 20 gives 2.
  return bytes >= 0 ? bytes / 8 : -((-bytes + 7) / 8);
}

// One inline context met at a site that stays.
struct TcfEntry {
  int32_t parent = -1;
  const fe::ObjList* list = nullptr;
  int32_t offset = -1;  // in the inline list, 16-bit units
  int32_t segmentIndex = 0;
  int32_t siteIndex = 0;
  // Stays -1 until writeInlineList has placed the chain; a sharing entry checks this before it
  // uses its parent's offset.
  int32_t count = -1;
};

struct TcfState {
  std::vector<TcfSegmentEntry> segments;
  std::vector<TcfEntry> entries;
  TcfLimits classMaxima;
  int32_t totalPacked = 0;
  bool sparse = false;
  bool initialised = false;
  // The class's line-info block (index and records), none without records.
  fe::IRObject* lineInfo = nullptr;
};

// The state outlives a single build. Its entries point to site arrays and to inlineHeads in the
// request arena, so the content is good only within the request that built it.
TcfState& st() {
  static TcfState state;
  return state;
}

// The class of an inlined method, found by its class number.
fe::JClass* classOf(const fe::ObjList* list, int32_t i) {
  return fe::pcO::classByNumber(static_cast<fe::IRObject*>(list->at(i))->ownerNumber);
}

// Element i of a and element j of b name the same class.
bool sameElement(const fe::ObjList* a, int32_t i, const fe::ObjList* b, int32_t j) {
  // Two different methods of one class count as equal, because the inline list records just the
  // class descriptor of each inlined method.
  return a->at(i) == b->at(j) || classOf(a, i) == classOf(b, j);
}

// A null list and an empty one are not the same context here, although hasContext answers false
// for both; such neighbours are kept as two sites.
bool sameContext(const fe::ObjList* a, const fe::ObjList* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  if (a->count() != b->count()) return false;
  for (int32_t i = 0; i < a->count(); ++i) {
    if (!sameElement(a, i, b, i)) return false;
  }
  return true;
}

bool hasContext(const CodeSite& site) {
  return site.inline_ctx != nullptr && site.inline_ctx->count() > 0;
}

// Fills the entry and marks merged sites; answers whether it gets an entry.
bool collectSegment(TcfSegmentEntry& e, const TcfMethodCode& m) {
  // A null object skips the needsTables test, so a caller can pass bare code. The checks below
  // still demand code with a handler flag or at least one site.
  if (!tcfTables::needsTables(m.object) && m.object != nullptr) return false;
  check(m.code != nullptr, 254);
  check(m.code->handlerFlag != 0 || m.code->siteCount > 0, 255);
  TcfState& s = st();
  e.object = m.object;
  e.code = m.code;
  e.sites = m.code->sites;
  e.siteCount = m.code->siteCount;
  e.methodNumber = m.number;
  e.codeLength = m.code->length;
  e.format = 2;
  e.packedCount = 0;
  // One slot per site, merged ones included, so that the site's index addresses it directly; the
  // minimum of 1 covers code with a handler flag and no sites. The slot of a merged site is not
  // filled here or later, so readers must test for kSiteMerged first.
  e.inlineHeads = static_cast<int32_t*>(fe::RequestArena::current().allocate(
      sizeof(int32_t) * static_cast<size_t>(std::max(e.siteCount, 1)), alignof(int32_t)));
  const CodeSite* kept = nullptr;
  for (int32_t j = 0; j < e.siteCount; ++j) {
    CodeSite& site = e.sites[j];
    // A run of equal sites collapses into its first; equal sites with a different one between them
    // all stay. With frame sizes 16, 16, 24, 16 and the rest equal, the second is merged and three
    // remain. The sparse option turns merging off.
    if (!s.sparse && kept != nullptr && site.frame_sz == kept->frame_sz &&
        site.handler_offs == kept->handler_offs && sameContext(site.inline_ctx, kept->inline_ctx)) {
      site.kind = tcfTables::kSiteMerged;
      continue;
    }
    e.inlineHeads[j] = -1;
    if (hasContext(site)) {
      TcfEntry entry;
      entry.list = site.inline_ctx;
      // The segment is not pushed yet, so size() is the index it will get. That holds because a
      // site with a context also raises packedCount, which makes this function answer true and
      // buildFrom push the entry.
      entry.segmentIndex = static_cast<int32_t>(s.segments.size());
      entry.siteIndex = j;
      s.entries.push_back(entry);
    }
    ++e.packedCount;
    kept = &site;
  }
  s.totalPacked += e.packedCount;
  // Code with a handler flag but no sites still becomes a segment with packedCount 0: it has its
  // place in the segment map and adds nothing to the site table.
  return e.packedCount > 0 || m.code->handlerFlag != 0;
}

// Longest lists first; each list that is the outer part of an earlier one
// shares that one's tail.
void shareInlineLists() {
  std::vector<TcfEntry>& v = st().entries;
  int32_t n = static_cast<int32_t>(v.size());
  // Entries can be reordered freely, since each carries the segment and site index to which its
  // offset is written back.
  for (int32_t gap = n / 2; gap > 0; gap /= 2) {
    for (int32_t i = 0; i + gap < n; ++i) {
      if (v[static_cast<size_t>(i)].list->count() < v[static_cast<size_t>(i + gap)].list->count()) {
        std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(i + gap)]);
      }
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    const fe::ObjList* list = v[static_cast<size_t>(i)].list;
    v[static_cast<size_t>(i)].parent = -1;
    for (int32_t j = 0; j < i; ++j) {
      const fe::ObjList* longer = v[static_cast<size_t>(j)].list;
      // A shorter list cannot contain this one; skipping it also keeps longer->at(k) in range
      // below.
      if (longer->count() < list->count()) continue;
      bool prefix = true;
      // Index 0 is the outermost method, so a match over the whole of `list` makes it the outer
      // part of `longer`. Chains are written from the innermost end, which turns that outer part
      // into the tail.
      for (int32_t k = 0; k < list->count() && prefix; ++k)
        prefix = sameElement(list, k, longer, k);
      if (prefix) {
        v[static_cast<size_t>(i)].parent = j;
        break;
      }
    }
  }
}

// The inline list: each chain innermost first as the descriptor indexes of
// its methods' classes, ended by 0; a shared chain is the tail of its parent.
CodeSegmentDef* writeInlineList() {
  TcfState& s = st();
  CodeDef::newSegment();
  int32_t position = 0;
  // Example: a list A, B, C (outermost first) is written as C, B, A, 0 at offset 0. A list A, B
  // that shares it gets offset 0 + 3 - 2 = 1 and reads B, A, 0. The next chain of its own starts
  // at 4.
  for (size_t i = 0; i < s.entries.size(); ++i) {
    TcfEntry& e = s.entries[i];
    int32_t count = e.list->count();
    if (e.parent < 0) {
      e.offset = position;
      for (int32_t k = count - 1; k >= 0; --k) {
        fe::JClass* cls = classOf(e.list, k);
        check(cls != nullptr && opAttrs::isPlainClass(cls), 445);
        check(!cls->stateBit(18) && !cls->stateBit(19) && !cls->stateBit(24), 447);
        CodeDef::genFixup(opAttrs::typeDescriptorSymbol(cls), 0, 9);
      }
      CodeDef::genShort(0);
      e.count = count;
      position += count + 1;
    } else {
      // Parents come earlier in the vector, so their offset and count are already set, even when
      // the parent itself shares another chain.
      check(static_cast<size_t>(e.parent) < i, 504);
      const TcfEntry& p = s.entries[static_cast<size_t>(e.parent)];
      check(p.count >= 0, 505);
      e.count = count;
      check(p.count - count >= 0, 510);
      e.offset = p.offset + p.count - count;
    }
    // Replaces the -1 set by collectSegment. Sites without an inline context have no entry and
    // keep -1.
    s.segments[static_cast<size_t>(e.segmentIndex)].inlineHeads[e.siteIndex] = e.offset;
  }
  s.entries.clear();
  return CodeDef::closeSegment();
}

// Finds, per segment and for the whole class, the largest value that each record field must hold;
// chooseFormat picks the encoding from these. It has to run after writeInlineList, or the real
// inline offsets would not count and a format could be chosen that is too narrow for them.
void computeMaxima() {
  TcfState& s = st();
  s.classMaxima = TcfLimits{};
  for (TcfSegmentEntry& e : s.segments) {
    TcfLimits m;
    for (int32_t j = 0; j < e.siteCount; ++j) {
      const CodeSite& site = e.sites[j];
      if (site.kind == tcfTables::kSiteMerged) continue;
      m.regionStart = std::max(m.regionStart, site.offs);
      m.handlerOffset = std::max(m.handlerOffset, site.handler_offs);
      m.inlineHead = std::max(m.inlineHead, e.inlineHeads[j]);
      // The frame size of a method-region site is left out because writeSiteTable writes it as
      // unknown; counting it could force a wider format for nothing.
      if (site.kind != tcfTables::kSiteMethodRegion)
        m.frameSize = std::max(m.frameSize, site.frame_sz);
    }
    e.maxima = m;
    TcfLimits& c = s.classMaxima;
    c.regionStart = std::max(c.regionStart, m.regionStart);
    c.handlerOffset = std::max(c.handlerOffset, m.handlerOffset);
    c.frameSize = std::max(c.frameSize, m.frameSize);
    c.inlineHead = std::max(c.inlineHead, m.inlineHead);
  }
  s.classMaxima.spare = static_cast<int32_t>(s.segments.size()) - 1;
}

// Each segment gets the narrowest format that fits its own maxima, so one table can mix record
// sizes. The chosen format and start offset are stored in the entry for writeSegmentMap, which
// must therefore run later.
CodeSegmentDef* writeSiteTable(uint8_t classFormat) {
  TcfState& s = st();
  if (s.segments.empty()) return nullptr;
  CodeDef::newSegment();
  for (TcfSegmentEntry& e : s.segments) {
    e.format = tcfTables::chooseFormat(e.maxima);
    // Class maxima are at least as large as those of each segment, so no segment can need a wider
    // format than the class.
    check(e.format <= classFormat, 575);
    e.tableOffset = e.packedCount > 0 ? CodeDef::currentPos() : 0;
    for (int32_t j = 0; j < e.siteCount; ++j) {
      const CodeSite& site = e.sites[j];
      if (site.kind == tcfTables::kSiteMerged) continue;
      int32_t frame = site.kind == tcfTables::kSiteMethodRegion ? -1 : site.frame_sz;
      tcfTables::emitSite(e.format, site.offs, frame, e.inlineHeads[j], site.handler_offs);
    }
  }
  while (CodeDef::currentPos() % 4 != 0) CodeDef::genByte(0);
  CodeSegmentDef* table = CodeDef::closeSegment();
  // The table is empty when the segments have handler flags but no sites; null then tells
  // tableObject to make no link.
  return table->length > 0 ? table : nullptr;
}

// Carries a method-number step that does not fit beside a size. It holds delta - 1, and the size
// word after it supplies the last 1: for a step of 20 the word holds 19 above its low four bits.
// The check limits a step to 0xfff + 1 = 4096.
void bigDeltaWord(int32_t delta) {
  int32_t word = (delta - 1) << 4 | Info::BIG_DELTA_MARK_VAL;
  check(delta - 1 <= (0xfffe >> 4), 717);
  CodeDef::genShort(word);
}

CodeSegmentDef* writeSegmentMap(fe::IRObject* codeSegmentsArray) {
  TcfState& s = st();
  check(!s.segments.empty(), 665);
  CodeDef::newSegment();
  CodeDef::genFixup(codeSegmentsArray, 0, kFixupRva32);
  int32_t previous = Info::METHOD_NUM_START_VAL;
  int32_t running = 0;
  for (const TcfSegmentEntry& e : s.segments) {
    // Numbers are stored as differences, so the segments must come in strictly ascending method
    // order; a duplicate fails here too.
    check(e.methodNumber > previous, 678);
    int32_t delta = e.methodNumber - previous;
    previous = e.methodNumber;
    // Rounding up to 16 clears the low four bits, which makes room for the delta: a length of
    // 0x123 becomes 0x130.
    int32_t size = (e.codeLength + 15) & ~15;
    bool large = size > 0xfffe;
    if (!large) {
      if (delta > Info::DELTA_MAX_VAL) {
        bigDeltaWord(delta);
        delta = 1;
      }
      CodeDef::genShort((size & Info::SIZE_MASK_VAL) | delta);
    } else {
      // A large segment's first word has the large-segment mark where the delta would be, so a
      // step above 1 needs its own word. A size of 0x12340 is split into the low half 0x2340,
      // combined with the mark, and the high half 1.
      if (delta > 1) bigDeltaWord(delta);
      CodeDef::genShort((size & Info::SIZE_MASK_VAL) | Info::LARGE_SEGMENT_MARK_VAL);
      CodeDef::genShort(static_cast<int32_t>(static_cast<uint32_t>(size) >> 16));
    }
    // The map stores no table offsets, just format and count. A segment's records can be found
    // only by adding up the sizes before it, so the site table must have no gaps between segments.
    if (e.packedCount > 0) check(e.tableOffset == running, 753);
    check(e.packedCount <= Info::XSITES_COUNT_MASK_VAL, 760);
    // The stored kind is the format plus one, so formats 0 to 2 appear as 1 to 3.
    int32_t kind = e.format + 1;
    check(kind <= (Info::XSITES_KIND_MASK_VAL >> Info::XSITES_KIND_SHIFT_VAL), 762);
    CodeDef::genShort(kind << Info::XSITES_KIND_SHIFT_VAL | e.packedCount);
    running += e.packedCount * tcfTables::siteSize(e.format);
  }
  CodeDef::genShort(Info::EOS_VAL);
  // The link to the class's line index, after EOS at a multiple of 4.
  while (CodeDef::currentPos() % 4 != 0) CodeDef::genByte(0);
  if (s.lineInfo != nullptr) {
    CodeDef::genFixup(s.lineInfo, 0, kFixupRva32);
  } else {
    CodeDef::genLong(0);
  }
  return CodeDef::closeSegment();
}

// The bytes of the line-info block of the collected segments: the index in
// the stack-trace table's layout (one entry per method with a line record,
// in segment order), then each record (MethodInfo and its sites). Zero
// without records.
int32_t lineInfoSize() {
  // The size is needed before anything is written, because the block's symbol must exist for the
  // block's links to itself. writeLineInfo checks its output against this sum, so the two must
  // change together.
  int32_t size = d::StackTraceTable::SIZE;
  for (const TcfSegmentEntry& e : st().segments) {
    if (e.code == nullptr || !e.code->lineRecord) continue;
    size += d::StackTraceTable_Entry::SIZE + d::MethodInfo::SIZE +
            e.code->markCount * d::ExceptionSite::SIZE;
  }
  return size == d::StackTraceTable::SIZE ? 0 : size;
}

// Writes the index first and the records after it, both in the order of `records`. The index
// entries hold precomputed record positions, so a different order in the second loop would make
// them point to the wrong method.
CodeSegmentDef* writeLineInfo(fe::IRObject* block) {
  TcfState& s = st();
  std::vector<const TcfSegmentEntry*> records;
  for (const TcfSegmentEntry& e : s.segments) {
    if (e.code != nullptr && e.code->lineRecord) records.push_back(&e);
  }
  CodeDef::newSegmentAlign8();
  CodeDef::genLong(static_cast<int32_t>(records.size()));
  // The first record begins right after the index. Each later one is further on by the MethodInfo
  // size plus one ExceptionSite per mark of the record before it.
  int32_t info = d::StackTraceTable::SIZE +
                 static_cast<int32_t>(records.size()) * d::StackTraceTable_Entry::SIZE;
  for (const TcfSegmentEntry* e : records) {
    // buildFrom accepts code without an object, but a line record needs one for its code address
    // and its name.
    check(e->object != nullptr, 801);
    CodeDef::genFixup(e->object, 0, kFixupRva32);
    CodeDef::genLong(e->codeLength);
    CodeDef::genFixup(block, info, kFixupRva32);
    info += d::MethodInfo::SIZE + e->code->markCount * d::ExceptionSite::SIZE;
  }
  fe::JClass* cls = opAttrs::currentModule();
  for (const TcfSegmentEntry* e : records) {
    const CodeSegmentDef& code = *e->code;
    // Without a current class the type reference is written as zero. Both branches have to take up
    // the same space, since lineInfoSize makes no distinction.
    if (cls != nullptr) {
      JavaDesc::emitTypeRef(cls->pointerType());
      CodeDef::genShort(0);
    } else {
      CodeDef::genLong(0);
    }
    JavaDesc::emitByteStringRef(e->object->nameString());
    JavaDesc::emitByteStringRef(code.lineFile);
    CodeDef::genLong(code.markCount);
    for (int32_t i = 0; i < code.markCount; ++i) {
      // Marks must have strictly ascending code offsets; two marks at one offset fail.
      check(i == 0 || code.marks[i].offset > code.marks[i - 1].offset, 802);
      CodeDef::genLong(code.marks[i].offset);
      CodeDef::genLong(code.marks[i].pos.line);
      CodeDef::genLong(0);
    }
  }
  CodeSegmentDef* segment = CodeDef::closeSegment();
  check(segment->length == lineInfoSize(), 803);
  return segment;
}

// A data object holding the table, linked from `target` at `field`.
fe::IRObject* tableObject(fe::IRObject* target, int32_t field, CodeSegmentDef* table,
                          const char* name, bool offsetLink) {
  // No table means no object, and the target's link field is left untouched.
  if (table == nullptr) return nullptr;
  fe::IRObject* object = opAttrs::blockSymbol(fe::NameTable::makeName(name), table->length);
  CodeDef::attachCode(object, table);
  CodeSegmentDef* into = CodeDef::codeSegmentOf(target);
  check(into != nullptr, 796);
  int32_t addend = offsetLink ? 0 : field;
  // The link is recorded in the target's segment, not in the table's, so that segment must already
  // exist and is made current just for this one record.
  CodeDef::pushSegment(into);
  CodeDef::addFixupRecord(object, addend, field, offsetLink ? kFixupRva32 : kFixupOffset32);
  CodeDef::popSegment();
  return object;
}

}  // namespace

// Frame limits are in bytes, while records hold units of 8: 0x70 is 14 units and 0x7f0 is 254. The
// last limit is the largest int32_t, so `spare` never influences the choice.
const TcfLimits tcfTables::kSmallLimit{0xfff, 0xfff, 0x70, 0xd, 0x7fffffff};
const TcfLimits tcfTables::kLargeLimit{0xffff, 0xffff, 0x7f0, 0xfd, 0x7fffffff};

void tcfTables::init() {
  TcfState& s = st();
  if (s.initialised) return;
  CodeDef::init();
  opAttrs::init();
  s.initialised = true;
}

bool tcfTables::fitsWithin(const TcfLimits& m, const TcfLimits& limit) {
  return m.regionStart <= limit.regionStart && m.handlerOffset <= limit.handlerOffset &&
         m.frameSize <= limit.frameSize && m.inlineHead <= limit.inlineHead &&
         m.spare <= limit.spare;
}

// A single value over a limit widens the whole segment: a region start of 0x1000 rules out format
// 0 even if the other fields are small. Format 2 takes what is left, without a limit test.
uint8_t tcfTables::chooseFormat(const TcfLimits& maxima) {
  if (fitsWithin(maxima, kSmallLimit)) return 0;
  if (fitsWithin(maxima, kLargeLimit)) return 1;
  return 2;
}

int32_t tcfTables::siteSize(uint8_t format) {
  switch (format) {
    case 0:
      return P1::SIZE;
    case 1:
      return P2::SIZE;
    case 2:
      return P3::SIZE;
    default:
      u::Traps::caseTrap();
  }
}

// Writes one record in the given format. Negative frame sizes and inline heads mean unknown and
// none, and become the format's own marker values. Format 0 masks its fields instead of checking
// them, so the caller must have chosen the format with chooseFormat, or high bits are lost
// silently.
void tcfTables::emitSite(uint8_t format, int32_t regionStart, int32_t frameSize, int32_t inlineHead,
                         int32_t handlerOffset) {
  int32_t frame = frameSize < 0 ? -1 : frameUnits(frameSize);
  switch (format) {
    case 0: {
      uint32_t f = frame < 0 ? static_cast<uint32_t>(P1::UNKNOWN_FRAME_SIZE_VAL)
                             : (static_cast<uint32_t>(frame) << P1::FRAME_SIZE_SHIFT_VAL) &
                                   static_cast<uint32_t>(P1::FRAME_SIZE_MASK_VAL);
      uint32_t h = inlineHead < 0
                       ? static_cast<uint32_t>(P1::NO_INLINE_METHODS_VAL)
                       : (static_cast<uint32_t>(inlineHead) << P1::INLINE_LIST_HEAD_SHIFT_VAL) &
                             static_cast<uint32_t>(P1::INLINE_LIST_HEAD_MASK_VAL);
      uint32_t word = (static_cast<uint32_t>(regionStart) & P1::REGION_START_MASK_VAL) | f | h |
                      ((static_cast<uint32_t>(handlerOffset) << P1::HANDLER_OFFSET_SHIFT_VAL) &
                       static_cast<uint32_t>(P1::HANDLER_OFFSET_MASK_VAL));
      CodeDef::genLong(static_cast<int32_t>(word));
      return;
    }
    case 1: {
      check(frame >= -1, 544);
      // The frame and the inline head get one byte each here. The large limits allow at most 254
      // and 253, so these checks fail only if the format does not match the values.
      check(frame <= 255, 545);
      check(inlineHead >= -1, 551);
      check(inlineHead <= 255, 552);
      CodeDef::genShort(regionStart);
      CodeDef::genByte(frame < 0 ? P2::UNKNOWN_FRAME_SIZE_VAL : frame);
      CodeDef::genByte(inlineHead < 0 ? P2::NO_INLINE_METHODS_VAL : inlineHead);
      CodeDef::genShort(handlerOffset);
      return;
    }
    case 2:
      CodeDef::genLong(regionStart);
      CodeDef::genLong(frame < 0 ? P3::UNKNOWN_FRAME_SIZE_VAL : frame);
      CodeDef::genLong(inlineHead < 0 ? P3::NO_INLINE_METHODS_VAL : inlineHead);
      CodeDef::genLong(handlerOffset);
      return;
    default:
      u::Traps::caseTrap();
  }
}

// Accepts null, which lets build pass a class initializer that may not exist. An object without
// its own code segment needs no tables.
bool tcfTables::needsTables(fe::IRObject* object) {
  if (object == nullptr || (object->flags() & (1u << CodeDef::kFlagOwnSegment)) == 0) return false;
  CodeSegmentDef* code = CodeDef::codeSegmentOf(object);
  return code != nullptr && (code->handlerFlag != 0 || code->siteCount > 0);
}

TcfSegments tcfTables::buildFrom(std::span<const TcfMethodCode> methods,
                                 fe::IRObject* codeSegmentsArray) {
  TcfState& s = st();
  // Clearing the segments also ends the use of any span that segments() returned earlier.
  s.segments.clear();
  s.segments.reserve(50);
  s.entries.clear();
  s.totalPacked = 0;
  s.classMaxima = TcfLimits{};
  s.lineInfo = nullptr;
  s.sparse = u::CompilerEnv::option("sparse_tcf_tables");
  for (const TcfMethodCode& m : methods) {
    TcfSegmentEntry e;
    if (collectSegment(e, m)) s.segments.push_back(e);
  }
  TcfSegments out;
  out.segmentCount = static_cast<int32_t>(s.segments.size());
  if (s.segments.empty()) return out;
  // Sharing has to be settled before writing, because a shared chain is not written out but takes
  // an offset inside its parent.
  if (!s.entries.empty()) {
    shareInlineLists();
    out.inlineList = writeInlineList();
  }
  computeMaxima();
  out.classFormat = chooseFormat(s.classMaxima);
  out.siteTable = writeSiteTable(out.classFormat);
  s.lineInfo = nullptr;
  if (const int32_t size = lineInfoSize(); size > 0) {
    // The symbol is made before the content, since the index inside the block refers to the block
    // itself. It must also be set before writeSegmentMap, which ends the map with a link to it, or
    // with zero if there is none.
    s.lineInfo = opAttrs::blockSymbol(fe::NameTable::makeName("$$lineInfo"), size);
    out.lineInfo = writeLineInfo(s.lineInfo);
    CodeDef::attachCode(s.lineInfo, out.lineInfo);
    out.lineInfoObject = s.lineInfo;
  }
  out.segMap = writeSegmentMap(codeSegmentsArray);
  s.lineInfo = nullptr;
  return out;
}

// Leaves `set` in its default state when no method needs tables. Otherwise the class initializer
// comes first under its reserved number and the other methods follow in member order, which must
// give ascending rows for writeSegmentMap.
void tcfTables::build(TcfTableSet& set) {
  set = TcfTableSet{};
  fe::JClass* cls = opAttrs::currentModule();
  check(cls != nullptr, 782);
  std::vector<TcfMethodCode> methods;
  if (fe::JMethod* clinit = cls->classInitializer(); needsTables(clinit)) {
    methods.push_back({clinit, Info::CLINIT_METHOD_NUM_VAL, CodeDef::codeSegmentOf(clinit)});
  }
  // A method's number is its row in the descriptor's method code table,
  // where the kernel finds the segment's start: the reflected methods'
  // order, without the static counterparts of native methods.
  const std::vector<fe::IRObject*> reflected = JavaDesc::reflectedMethods(cls);
  for (fe::IRObject* m = cls->firstMethod(); m != nullptr; m = m->next) {
    // The initializer was entered above; a second entry would give it a row number as well as its
    // reserved one.
    if (m == cls->classInitializer() || !needsTables(m)) continue;
    auto row = std::find(reflected.begin(), reflected.end(), m);
    check(row != reflected.end(), 783);
    methods.push_back(
        {m, static_cast<int32_t>(row - reflected.begin()), CodeDef::codeSegmentOf(m)});
  }
  if (methods.empty()) return;
  int32_t n = static_cast<int32_t>(methods.size());
  fe::IRObject* array = opAttrs::blockSymbol(fe::NameTable::makeName("$$codeSegmentsArray"),
                                             n * d::CodeSegment::SIZE);
  TcfSegments tables = buildFrom(methods, array);
  // The array was sized for n records before the segments were collected, so a method dropped by
  // buildFrom would leave the size and the record positions wrong.
  check(tables.segmentCount == n, 665);
  set.spare = array;
  set.codeSegmentsArray = array;
  // Each method's record lies in the array in segment order.
  int32_t index = 0;
  for (const TcfSegmentEntry& e : segments()) {
    if (auto* method = dynamic_cast<fe::JMethod*>(e.object)) {
      // The segment map starts with a link to this array and lists segments in the same order, so
      // the position in segments(), not the method number, decides where a record lies.
      opAttrs::setLocation(opAttrs::codeSegmentSymbol(method), array, index * d::CodeSegment::SIZE);
    }
    ++index;
  }
  fe::IRObject* reflection = opAttrs::segment(2);
  set.tcfTable = tableObject(reflection, kTcfTableField, tables.siteTable, "$$tcfTable", false);
  set.inlineList =
      tableObject(reflection, kInlineListField, tables.inlineList, "$$inlineList", false);
  set.segMap = tableObject(opAttrs::segment(0), kSegMapField, tables.segMap, "$$segMap", true);
  set.lineInfo = tables.lineInfoObject;
}

// Counts the null-check sites first, because the count precedes the rows, and answers null if
// there are none. Sites are chosen by kind, so one marked kSiteMerged gets no row.
CodeSegmentDef* tcfTables::buildNullChecks(fe::IRObject* method, CodeSegmentDef* code,
                                           bool withHeader) {
  check(code != nullptr, 1140);
  int32_t n = 0;
  for (int32_t i = 0; i < code->siteCount; ++i) {
    if (code->sites[i].kind == kSiteNullCheck) ++n;
  }
  if (n == 0) return nullptr;
  CodeDef::newSegment();
  if (withHeader) {
    CodeDef::genFixup(method, 0, kFixupRva32);
    CodeDef::genLong(code->length);
  }
  CodeDef::genLong(n);
  for (int32_t i = 0; i < code->siteCount; ++i) {
    const CodeSite& site = code->sites[i];
    if (site.kind != kSiteNullCheck) continue;
    int32_t value = site.auxValue + 17;
    // The value is stored in 16 bits, so auxValue must lie between -17 and 65518.
    check(value >= 0 && value <= 0xffff, 1150);
    CodeDef::genLong(site.offs);
    CodeDef::genShort(value);
  }
  CodeSegmentDef* table = CodeDef::closeSegment();
  if (method != nullptr) CodeDef::attachSegment86(method, table);
  return table;
}

// The span views the shared state and holds good only until the next buildFrom.
std::span<const TcfSegmentEntry> tcfTables::segments() {
  return st().segments;
}

}  // namespace qjit::be
