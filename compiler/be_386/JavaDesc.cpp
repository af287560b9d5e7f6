/*
 * Writes the values of a class descriptor and its reflection metadata into the current CodeDef
 * segment, and gathers the variable parts as shared data objects. SegmentBuilder opens a segment,
 * runs a fill callback that uses the emitters, and hands the closed segment to internSegment,
 * which returns an equal existing part or lists a new one. Widening works on the separate parts,
 * so widenOffsetTables comes before mergeDataObjects, which lays the parts out and turns
 * references into offsets; emitFarOffsetTable comes last because merging fills its list. The
 * section, lists, counts and far offsets live in one static state that reset clears.
 */
#include "compiler/be_386/JavaDesc.h"

#include <unordered_map>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/AnonymousDataObject.h"
#include "compiler/be_386/formMem.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/pcO.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/JavaDesc";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// Section 2 has a header segment but no data objects, hence three segments and only two lists and
// counts.
struct DescState {
  int32_t section = JavaDesc::kNoSection;
  CodeSegmentDef* segments[3] = {nullptr, nullptr, nullptr};
  fe::IRObject* lists[2] = {nullptr, nullptr};
  int32_t counts[2] = {0, 0};
  std::vector<uint32_t> farOffsets;
  int32_t byteStrings = 0;
  bool absentTypes = false;
  int32_t absentMembers = 0;
};

DescState& st() {
  static DescState state;
  return state;
}

bool flag(fe::IRObject* object, int n) {
  return (object->flags() & (1u << n)) != 0;
}

struct MergeEntry {
  int32_t offset = 0;
  CodeSegmentDef* segment = nullptr;
  fe::IRObject* object = nullptr;
  int16_t alignmentClass = 0;
};

// 4, 1, 2, 1 for a length of 0, 1, 2, 3 modulo 4; 8 for a part holding a
// 64-bit word the kernel patches (an address, a component-base offset or a
// string reference), which the kernel reads as an 8-byte field. A part of
// 8-byte words holding no such word (the deep ancestor display) keeps its
// class, and so the merge order, and is padded to 8 where it lands.
int16_t alignmentClass(const CodeSegmentDef* segment) {
  for (int32_t i = 0; i < segment->fixupCount; ++i) {
    if (CodeDef::fixupSize(segment->fixups[i]->kind) == 8) return 8;
  }
  static constexpr int16_t kClasses[4] = {4, 1, 2, 1};
  // Lengths 8 and 12 give 4, length 6 gives 2, lengths 5 and 7 give 1. Placed in falling order,
  // multiples of 4 keep the position 4-aligned, then even lengths keep it even, and odd lengths
  // come last, where they disturb nothing.
  return kClasses[segment->length & 3];
}

}  // namespace

// Only forgets the pointers; the segments and data objects themselves are not released here.
void JavaDesc::reset() {
  DescState& s = st();
  s.section = kNoSection;
  s.lists[0] = s.lists[1] = nullptr;
  s.counts[0] = s.counts[1] = 0;
  s.segments[0] = s.segments[1] = s.segments[2] = nullptr;
  s.farOffsets.clear();
  s.byteStrings = 0;
  s.absentTypes = false;
  s.absentMembers = 0;
}

void JavaDesc::setSection(int32_t k) {
  DescState& s = st();
  check(k >= 0 && k <= kNoSection, 200);
  // Selecting the section already selected does not touch the current segment, so a segment
  // registered meanwhile with setSectionSegment becomes current only after a change of section.
  if (k == s.section) return;
  s.section = k;
  if (k != kNoSection && s.segments[k] != nullptr) CodeDef::setCurrent(s.segments[k]);
}

int32_t JavaDesc::section() {
  return st().section;
}

void JavaDesc::setSectionSegment(int32_t k, CodeSegmentDef* segment) {
  check(k >= 0 && k < kNoSection, 205);
  st().segments[k] = segment;
}

CodeSegmentDef* JavaDesc::sectionSegment(int32_t k) {
  check(k >= 0 && k < kNoSection, 205);
  return st().segments[k];
}

fe::IRObject* JavaDesc::dataObjects(int32_t k) {
  check(k == 0 || k == 1, 210);
  return st().lists[k];
}

int32_t JavaDesc::dataObjectCount(int32_t k) {
  check(k == 0 || k == 1, 210);
  return st().counts[k];
}

void JavaDesc::emitWord(int32_t v) {
  CodeDef::genLong(v);
  // The upper half repeats the sign: -2 becomes 0xfffffffe followed by 0xffffffff.
  if (opAttrs::is64Bit()) CodeDef::genLong(v < 0 ? -1 : 0);
}

void JavaDesc::emitAddress(fe::IRObject* symbol, int32_t addend) {
  if (symbol == nullptr) {
    check(addend == 0, 301);
    emitWord(0);
    return;
  }
  CodeDef::genFixup(symbol, addend, 3);
}

void JavaDesc::emitCompBaseRef(fe::IRObject* object) {
  if (object == nullptr) {
    emitWord(0);
    return;
  }
  CodeDef::genFixup(object, 0, 4);
}

void JavaDesc::emitDescOffset32(fe::IRObject* object, int32_t addend) {
  if (object == nullptr) {
    check(addend == 0, 311);
    CodeDef::genLong(0);
    return;
  }
  CodeDef::genFixup(object, addend, kFixupOffset32);
}

void JavaDesc::emitDescOffsetSlot(fe::IRObject* object, int32_t addend) {
  emitDescOffset32(object, addend);
  CodeDef::genLong(0);
  // The offset and its zero upper half fill one 8-byte slot, so ending on a multiple of 8 proves
  // that the slot also started on one.
  check(CodeDef::currentPos() % 8 == 0, 316);
}

// Null is written as 0, which no real reference can produce, because the merge insists on offsets
// above 0.
void JavaDesc::emitObjectRef(fe::IRObject* object, int32_t addend) {
  if (object == nullptr) {
    check(addend == 0, 321);
    CodeDef::genShort(0);
    return;
  }
  CodeDef::genFixup(object, addend, kFixupOffset16);
}

void JavaDesc::emitNullRefs(int32_t n) {
  for (int32_t i = 0; i < n; ++i) CodeDef::genShort(0);
}

void JavaDesc::emitRVA32(fe::IRObject* object) {
  if (object == nullptr) {
    CodeDef::genLong(0);
    return;
  }
  CodeDef::genFixup(object, 0, 15);
}

void JavaDesc::emitByteStringRef(const fe::Name& text) {
  if (text.isNone() || text.isEmpty()) {
    CodeDef::genLong(0);
    return;
  }
  TextSymbol* symbol = opAttrs::byteStringSymbol(fe::Name(), text);
  // Counts references, not distinct strings; a missing or empty text writes 0 and is not counted.
  ++st().byteStrings;
  CodeDef::genFixup(symbol, 0, 14);
}

int32_t JavaDesc::byteStringCount() {
  return st().byteStrings;
}

void JavaDesc::emitInt16(int32_t v) {
  check(v >= -32768 && v <= 32767, 326);
  CodeDef::genShort(v);
}

void JavaDesc::emitUInt16(int32_t v) {
  check(v >= 0 && v <= 0xffff, 331);
  CodeDef::genShort(v);
}

void JavaDesc::emitTypeRef(fe::IRType* type) {
  if (type == nullptr) {
    CodeDef::genShort(0);
    return;
  }
  int32_t dims = fe::pcO::arrayDims(type);
  fe::JClass* cls = fe::pcO::arrayElementClass(type);
  // A type without an element class of its own, such as a primitive, is looked up by its form
  // instead.
  if (cls == nullptr) cls = fe::pcO::classForForm(fe::pcO::arrayElementOf(type));
  check(cls != nullptr, 1905);
  // A placeholder class is the module's local type symbol, whose absent
  // descriptor the module writes.
  const bool placeholder = cls->stateBits18to24();
  if (placeholder) st().absentTypes = true;
  fe::IRObject* symbol = opAttrs::typeDescriptorSymbol(cls);
  // In memory a class of the request whose descriptor is written later has
  // no symbol yet: the kernel makes one now, which that write defines.
  if (!placeholder && fe::pcO::isJitToMem() && formMem::handler() != nullptr &&
      !formMem::hasSymbol(symbol)) {
    formMem::setSymbol(symbol, formMem::handler()->createGeneratedTypeDescSymbol());
  }
  // The element class's symbol is looked up, and in memory created, even for an array; only the
  // fixup then goes to the array symbol. Two dimensions over one class thus name one array symbol
  // with dims 2.
  if (dims > 0) symbol = opAttrs::arrayTypeSymbol(cls, cls->moduleObject(), dims);
  CodeDef::genFixup(symbol, 0, 9);
}

void JavaDesc::emitCodeRef(fe::IRObject* object) {
  // In memory a method of a class of the request written later (a
  // superclass's, inherited into the virtual table) has no symbol yet: the
  // kernel makes one now, which that class's write defines.
  if (fe::pcO::isJitToMem() && formMem::handler() != nullptr && object != nullptr &&
      !formMem::hasSymbol(object)) {
    formMem::setSymbol(object, formMem::handler()->createGeneratedSymbol());
  }
  // A 64-bit word in both modes: the kernel relocates code-table and
  // interface-table entries as 8-byte words.
  CodeDef::genFixup(object, 0, 5);
}

bool JavaDesc::absentTypesReferenced() {
  return st().absentTypes;
}

int32_t JavaDesc::absentMemberTotal() {
  return st().absentMembers;
}

void JavaDesc::emitInt32(int32_t v) {
  CodeDef::genLong(v);
}

void JavaDesc::emitZeroBytes(int32_t n) {
  for (int32_t i = 0; i < n; ++i) CodeDef::genByte(0);
}

fe::IRObject* JavaDesc::newDataObject() {
  DescState& s = st();
  // Without a section the object is made but put on no list, so no merge will place it.
  check(s.section != 2, 223);
  fe::IRObject* object = AnonymousDataObject::make();
  if (s.section == 0 || s.section == 1) {
    object->next = s.lists[s.section];
    s.lists[s.section] = object;
    ++s.counts[s.section];
  }
  return object;
}

fe::IRObject* JavaDesc::internSegment(CodeSegmentDef* segment, bool hasFixups) {
  DescState& s = st();
  if (s.section == kNoSection) u::Assert::failAt(kModule, 245);
  if (s.section != 0 && s.section != 1) u::Traps::caseTrap();
  for (fe::IRObject* o = s.lists[s.section]; o != nullptr; o = o->next) {
    CodeSegmentDef* own = CodeDef::codeSegmentOf(o);
    // Equal bytes are not enough to share a part. The fixup flag decides whether a table may be
    // widened and who may refer to it, and the alignment decides where it may land. On a match the
    // new segment stays unattached and the older object is returned, so callers must not alter the
    // result.
    if (flag(o, kFlagHasFixups) == hasFixups && own->alignment == segment->alignment &&
        CodeDef::segmentsEqual(own, segment)) {
      return o;
    }
  }
  fe::IRObject* object = newDataObject();
  CodeDef::attachCode(object, segment);
  if (hasFixups) object->setFlag(kFlagHasFixups);
  return object;
}

void JavaDesc::padSegmentTo(CodeSegmentDef* segment, int32_t pos) {
  check(pos >= segment->length, 4310);
  // Pushing makes genByte write into this segment, and popping gives the caller its current
  // segment back. A position equal to the length writes nothing.
  CodeDef::pushSegment(segment);
  while (segment->length < pos) CodeDef::genByte(0);
  CodeDef::popSegment();
}

void JavaDesc::mergeDataObjects(CodeSegmentDef* segment, fe::IRObject* symbol, fe::IRObject* list,
                                int32_t count) {
  if (count == 0) {
    check(list == nullptr, 4341);
    return;
  }
  std::vector<MergeEntry> entries;
  for (fe::IRObject* o = list; o != nullptr; o = o->next) {
    CodeSegmentDef* own = CodeDef::codeSegmentOf(o);
    check(own != nullptr, 4346);
    entries.push_back({0, own, o, alignmentClass(own)});
  }
  check(static_cast<int32_t>(entries.size()) == count, 4349);
  // Shell sort, largest alignment class first.
  int32_t n = count;
  // Equal classes can change places when the gap exceeds 1: with classes 1, 1, 4, 1, gap 2 swaps
  // the first and third, which leaves the first entry behind the second. Another sort, even a
  // stable one, could therefore give different offsets.
  for (int32_t gap = n / 2; gap > 0; gap /= 2) {
    for (int32_t i = gap; i < n; ++i) {
      for (int32_t j = i; j >= gap && entries[static_cast<size_t>(j - gap)].alignmentClass <
                                          entries[static_cast<size_t>(j)].alignmentClass;
           j -= gap) {
        std::swap(entries[static_cast<size_t>(j - gap)], entries[static_cast<size_t>(j)]);
      }
    }
  }
  padSegmentTo(segment, (segment->length + 3) & ~3);
  // appendSegment takes only the part and writes to the current segment, so the target has to be
  // current before the loop.
  CodeDef::setCurrent(segment);
  std::unordered_map<fe::IRObject*, int32_t> offsets;
  for (MergeEntry& e : entries) {
    // A part of 8-byte words lies 8-aligned in its class's turn.
    if (e.alignmentClass == 8 || e.segment->alignment == 8) {
      padSegmentTo(segment, (segment->length + 7) & ~7);
    }
    e.offset = segment->length;
    offsets[e.object] = e.offset;
    CodeDef::appendSegment(e.segment);
  }
  DescState& s = st();
  // Taken after the last append, since the span keeps the buffer pointer and capacity of this
  // moment.
  std::span<uint8_t> bytes(segment->data, static_cast<size_t>(segment->capacity));
  // The index advances only past a fixup that stays; after removeFixup the same slot is looked at
  // again. References to symbols outside this list are left as they are.
  for (int32_t i = 0; i < segment->fixupCount;) {
    FixupRecord& f = *segment->fixups[i];
    auto found = offsets.find(f.symbol);
    if (found == offsets.end()) {
      ++i;
      continue;
    }
    fe::IRObject* target = f.symbol;
    int32_t value = f.addend + found->second;
    check(value > 0, 4372);
    if (f.kind == kFixupOffset32) {
      // A 32-bit reference has no way to tell the reader that its target is wide, so it may only
      // name parts that are neither tables with fixups nor wide.
      check(!flag(target, kFlagHasFixups) && !flag(target, kFlagWide), 4377);
      check(CodeDef::get32(bytes, f.offset) == 0, 4378);
      CodeDef::put32(value, bytes, f.offset);
      CodeDef::removeFixup(i);
    } else if (f.kind == kFixupOffset16) {
      // Tables have to lie at even offsets, which leaves the low bit free to mark width: a wide
      // table at 0x120 is stored as 0x121, a narrow one as 0x120.
      if (flag(target, kFlagHasFixups)) check(value % 2 == 0, 4385);
      if (flag(target, kFlagWide)) {
        check(value % 2 == 0, 4387);
        ++value;  // the width bit
      }
      check(CodeDef::get16(bytes, f.offset) == 0, 4390);
      // 0x7fff is still stored directly. 0x8000 goes to the far table, and the first such
      // reference stores -4, the second -8. Each far reference takes an entry of its own, even
      // when two have the same target.
      if (value <= 0x7fff) {
        CodeDef::put16(value, bytes, f.offset);
      } else {
        // The table grows as the metadata needs it; -4k must stay a 16-bit
        // value, which ends it at kFarOffsetLimit entries.
        if (static_cast<int32_t>(s.farOffsets.size()) >= kFarOffsetLimit) {
          u::Traps::indexOutOfBounds(kFarOffsetLimit, kFarOffsetLimit);
        }
        s.farOffsets.push_back(static_cast<uint32_t>(value));
        int32_t k = static_cast<int32_t>(s.farOffsets.size());
        CodeDef::put16(-4 * k, bytes, f.offset);
      }
      CodeDef::removeFixup(i);
    } else {
      // Other kinds still need their fixup, now against the merged symbol: addend 8 into a part
      // placed at 64 becomes symbol plus 72.
      f.symbol = symbol;
      f.addend += found->second;
      ++i;
    }
  }
}

void JavaDesc::widenOffsetTables() {
  DescState& s = st();
  // Sums the header, rounded up as the merge does, and the raw part lengths without padding. If
  // padding alone carries the total past 0x7fff, the tables stay narrow and the merge uses far
  // offsets for what lies beyond.
  int32_t size = s.segments[1] == nullptr ? 0 : (s.segments[1]->length + 3) & ~3;
  for (fe::IRObject* o = s.lists[1]; o != nullptr; o = o->next) {
    size += CodeDef::codeSegmentOf(o)->length;
  }
  if (size <= 0x7fff) return;
  for (fe::IRObject* o = s.lists[1]; o != nullptr; o = o->next) {
    // Tables already wide are skipped, so a second call changes nothing for them.
    if (!flag(o, kFlagHasFixups) || flag(o, kFlagWide)) continue;
    CodeSegmentDef* old = CodeDef::codeSegmentOf(o);
    check(old->length % 2 == 0, 4092);
    int32_t n = old->length / 2;
    // An entry without a fixup is a 0 (an item with nothing to refer to, as
    // a method without parameters): it stays 0.
    check(old->fixupCount <= n, 4094);
    // Sorts the targets by entry, since fixups need not come in offset order. A 6-byte table with
    // fixups at 0 and 4 gives A, null, B, and is rewritten as 12 bytes: A, 0, B.
    std::vector<fe::IRObject*> targets(static_cast<size_t>(n), nullptr);
    for (int32_t i = 0; i < old->fixupCount; ++i) {
      const FixupRecord& f = *old->fixups[i];
      check(f.kind == kFixupOffset16, 4097);
      check(f.addend == 0, 4099);
      check(f.symbol != nullptr, 4101);
      check(f.offset % 2 == 0 && targets[static_cast<size_t>(f.offset / 2)] == nullptr, 4103);
      targets[static_cast<size_t>(f.offset / 2)] = f.symbol;
    }
    std::span<uint8_t> bytes(old->data, static_cast<size_t>(old->capacity));
    for (int32_t k = 0; k < n; ++k) {
      if (targets[static_cast<size_t>(k)] == nullptr)
        check(CodeDef::get16(bytes, 2 * k) == 0, 4105);
    }
    CodeDef::newSegment();
    for (fe::IRObject* target : targets) emitDescOffset32(target, 0);
    CodeSegmentDef* wide = CodeDef::closeSegment();
    CodeDef::detachCode(o);
    // Only the segment is exchanged. The object stays the same, so references to it from other
    // parts remain valid.
    CodeDef::attachCode(o, wide);
    o->setFlag(kFlagWide);
  }
}

CodeSegmentDef* JavaDesc::emitFarOffsetTable() {
  DescState& s = st();
  if (s.farOffsets.empty()) return nullptr;
  CodeDef::newSegment();
  // Reversed so that entry k starts 4k bytes before the table's end, matching the stored -4k. With
  // three entries the first recorded one lies at byte 8 of 12, reached by -4.
  for (auto it = s.farOffsets.rbegin(); it != s.farOffsets.rend(); ++it) {
    CodeDef::genLong(static_cast<int32_t>(*it));
  }
  return CodeDef::closeSegment();
}

int32_t JavaDesc::farOffsetCount() {
  return static_cast<int32_t>(st().farOffsets.size());
}

void JavaDescEmitter::emitByte(uint8_t value) {
  CodeDef::genByte(value);
}

int32_t JavaDescEmitter::absentMemberCount(fe::JClass* cls) {
  return opAttrs::localTypeSymbol(cls)->memberCount();
}

uint8_t JavaDescEmitter::absentMemberTag(fe::JClass* cls, int32_t i) {
  const LocalTypeSymbol* symbol = opAttrs::localTypeSymbol(cls);
  check(i >= 0 && i < symbol->memberCount(), 4790);
  return symbol->members[static_cast<size_t>(i)].tag;
}

void JavaDescEmitter::addAbsentMembers(int32_t count) {
  st().absentMembers += count;
}

fe::IRObject* SegmentBuilder::build(const std::function<void()>& fill, bool hasFixups) {
  CodeDef::newSegment();
  fill();
  return JavaDesc::internSegment(CodeDef::closeSegment(), hasFixups);
}

fe::IRObject* SegmentBuilder::buildWords(const std::function<void()>& fill) {
  CodeDef::newSegmentAlign8();
  fill();
  return JavaDesc::internSegment(CodeDef::closeSegment(), false);
}

fe::IRObject* SegmentBuilder::buildCounted(const std::function<void()>& fill) {
  CodeDef::newSegment();
  fill();
  CodeSegmentDef* segment = CodeDef::closeSegment();
  // A table whose entries are all null has no fixups, so it is not flagged and never widened. In
  // section 1 a flagged narrow table may hold only 16-bit references with addend 0, as widening
  // checks.
  return JavaDesc::internSegment(segment, segment->fixupCount > 0);
}

}  // namespace qjit::be
