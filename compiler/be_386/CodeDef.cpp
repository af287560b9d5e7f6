/*
 * Builds code and data as growable byte segments with tables of fixups, sites and marks beside the
 * bytes. A caller opens a segment, which goes on a stack and becomes the target of the gen and add
 * calls that take no segment, then closes it and attaches it to an IR object or appends it to
 * another segment. The current segment and the stack sit in one static state that empties itself
 * when the arena's generation changes. Table offsets count from the segment's start, so appending
 * shifts them by the length already present. Once the module is built, a registered object format
 * writes it.
 */
#include "compiler/be_386/CodeDef.h"

#include <bit>
#include <cstring>
#include <new>
#include <typeinfo>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/MemUtilModule.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/NumUtil.h"
#include "compiler/base/ObjList.h"
#include "compiler/base/RequestArena.h"
#include "compiler/be_386/CodeGenOptions.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/NumValue.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/IrDumpInit.h"
#include "compiler/u/Registry.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/CodeDef";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

fe::RequestArena& arena() {
  return fe::RequestArena::current();
}

// One open segment. The field previous is whatever was current before the push, which need not be
// the segment of the cell below, because setCurrent and clearState change the current segment
// without touching the stack.
struct SegmentStackCell {
  CodeSegmentDef* segment = nullptr;
  CodeSegmentDef* previous = nullptr;
  SegmentStackCell* next = nullptr;
};

struct CodeDefState {
  CodeSegmentDef* current = nullptr;
  SegmentStackCell* top = nullptr;
  uint32_t generation = 0;  // of the request that opened the state
  bool initialised = false;
};

// The functions here reach the state through this call, so pointers into an ended request's arena
// are dropped before anyone uses them. The initialised flag is kept across requests, since init
// does its work once.
CodeDefState& st() {
  static CodeDefState s;
  // Segments of an ended request are gone: a new request starts empty.
  uint32_t generation = arena().generation();
  if (s.generation != generation) {
    s.current = nullptr;
    s.top = nullptr;
    s.generation = generation;
  }
  return s;
}

CodeSegmentDef& currentSegment() {
  CodeSegmentDef* segment = st().current;
  check(segment != nullptr, 540);
  return *segment;
}

// Makes room for n more bytes: a new array holds at least twice the length,
// the length plus n, and 32 bytes, so that an adopted short array grows too.
void ensureRoom(CodeSegmentDef& segment, int32_t n) {
  // The sum and the doubling are done in 64 bits, so a length near INT32_MAX reaches the check
  // below instead of wrapping. An adopted array of 20 bytes that needs 4 more grows to 40, and a
  // length of 100 that needs 150 more gets exactly 250.
  int64_t needed = static_cast<int64_t>(segment.length) + n;
  if (segment.data != nullptr && needed <= segment.capacity) return;
  int64_t capacity = 2 * static_cast<int64_t>(segment.length);
  if (capacity < needed) capacity = needed;
  if (capacity < 32) capacity = 32;
  check(capacity <= INT32_MAX, 546);
  auto* data = static_cast<uint8_t*>(arena().allocate(static_cast<size_t>(capacity), 1));
  std::memset(data, 0, static_cast<size_t>(capacity));
  if (segment.data != nullptr && segment.length > 0) {
    std::memcpy(data, segment.data, static_cast<size_t>(segment.length));
  }
  // The old array stays allocated in the arena but no longer belongs to the segment, so a pointer
  // to data taken before an emission must be fetched again after it.
  segment.data = data;
  segment.capacity = static_cast<int32_t>(capacity);
}

// The span runs to the capacity, not to the length. A segment without data has capacity 0, so its
// span is empty and a patch at any position fails the range check.
std::span<uint8_t> whole(CodeSegmentDef& segment) {
  return {segment.data, static_cast<size_t>(segment.capacity)};
}

// Appends n bytes of a little-endian value through the byte-array stores.
void emit(int32_t n, uint64_t value, int line) {
  CodeSegmentDef& segment = currentSegment();
  ensureRoom(segment, n);
  check(static_cast<int64_t>(segment.length) + n <= segment.capacity, line);
  // The lowest byte goes first: the 4-byte value 0x11223344 is stored as 44 33 22 11.
  for (int32_t i = 0; i < n; ++i) {
    segment.data[segment.length + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  segment.length += n;
}

// The sign test comes first, because a negative position converted to size_t would become huge.
// Adding in size_t also keeps a position near INT32_MAX from overflowing.
void checkRange(std::span<const uint8_t> bytes, int32_t pos, int32_t n, int line) {
  check(pos >= 0 && static_cast<size_t>(pos) + static_cast<size_t>(n) <= bytes.size(), line);
}

// The attachment cells of an object, by tag.
fe::IRExtCell* findCell(fe::IRObject* object, int8_t tag) {
  // Only the first attachment needs a type test: cells link to cells.
  for (auto* cell = dynamic_cast<fe::IRExtCell*>(object->ext()); cell != nullptr;
       cell = cell->next) {
    if (cell->tag == tag) return cell;
  }
  return nullptr;
}

// The new cell goes to the front, so of two cells with one tag findCell answers the later, and
// removing that one uncovers the earlier.
void addCell(fe::IRObject* object, fe::IRExtCell* cell, int8_t tag) {
  cell->tag = tag;
  cell->next = dynamic_cast<fe::IRExtCell*>(object->ext());
  object->setExt(cell);
}

// Takes off at most one cell, the first with the tag, and changes nothing when there is none. A
// match at the head moves the object's own ext; a match further on is bridged through the cell
// before it.
void removeCell(fe::IRObject* object, int8_t tag) {
  fe::IRExtCell* previous = nullptr;
  for (auto* cell = dynamic_cast<fe::IRExtCell*>(object->ext()); cell != nullptr;
       cell = cell->next) {
    if (cell->tag != tag) {
      previous = cell;
      continue;
    }
    if (previous == nullptr) {
      object->setExt(cell->next);
    } else {
      previous->next = cell->next;
    }
    cell->tag = 0;  // free to be attached again
    cell->next = nullptr;
    return;
  }
}

// Null means that nothing hangs under the tag. A cell of another type under it is trapped and not
// treated as absent.
CodeSegmentDef* segmentCell(fe::IRObject* object, int8_t tag) {
  fe::IRExtCell* cell = findCell(object, tag);
  if (cell == nullptr) return nullptr;
  // The segment type is final: its exact type is the cast's test, without
  // the walk of a general cast.
  if (typeid(*cell) != typeid(CodeSegmentDef)) u::Traps::guardTrap();
  return static_cast<CodeSegmentDef*>(cell);
}

// A segment is the attachment cell itself, so it can hang on one object under
// one tag only: a second attachment would rewrite its link.
bool unattached(const CodeSegmentDef* segment) {
  return segment->tag == 0 && segment->next == nullptr;
}

// Chains match when they have the same count and each pair is either one object or two with the
// same ownerNumber, so distinct objects can still match. A null entry matches only another null,
// and a missing chain does not match an empty one.
bool sameInlineContext(const fe::ObjList* a, const fe::ObjList* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->count() != b->count()) return false;
  for (int32_t i = 0; i < a->count(); ++i) {
    auto* x = static_cast<fe::IRObject*>(a->at(i));
    auto* y = static_cast<fe::IRObject*>(b->at(i));
    if (x == y) continue;
    if (x == nullptr || y == nullptr || x->ownerNumber != y->ownerNumber) return false;
  }
  return true;
}

}  // namespace

CodeSite& CodeSite::assign(CodeSite& dst, const CodeSite& src) {
  dst = src;
  return dst;
}

void CodeDef::init() {
  CodeDefState& s = st();
  if (s.initialised) return;
  // Set before the other modules are initialised, so a call that comes back here through one of
  // them returns at once.
  s.initialised = true;
  // The modules this one uses, in their order (the code generator's options,
  // opAttrs and ir join with their modules).
  u::MemUtilModule::init();
  u::NumUtil::init();
  u::Registry::init();
  u::CompilerEnv::init();
  u::IrDumpInit::init();
  fe::NameTable::init();
  fe::pcO::init();
  fe::pcK::init();
  // This is the key that writeObjectFile passes to its lookup.
  u::Registry::declareKey("objFormat");
  s.current = nullptr;
  s.top = nullptr;
}

// Unlike reset, this leaves the stack of open segments alone. A popSegment while a segment is open
// then fails its check until setCurrent has put the top segment back.
void CodeDef::clearState() {
  st().current = nullptr;
}

void CodeDef::reset() {
  st().current = nullptr;
  st().top = nullptr;
}

// Only allocates the record. Nothing is emitted into it until pushSegment or setCurrent makes it
// current.
CodeSegmentDef* CodeDef::newSegmentRecord() {
  return arena().make<CodeSegmentDef>();
}

void CodeDef::newSegment() {
  pushSegment(newSegmentRecord());
}

void CodeDef::newSegmentAlign8() {
  newSegment();
  st().current->alignment = 8;
}

// Opening a segment inside another suspends the outer one: it keeps its bytes and tables, and
// after the pop emission goes on at its old length.
void CodeDef::pushSegment(CodeSegmentDef* segment) {
  CodeDefState& s = st();
  auto* cell = arena().make<SegmentStackCell>();
  cell->segment = segment;
  cell->previous = s.current;
  cell->next = s.top;
  s.top = cell;
  s.current = segment;
}

void CodeDef::popSegment() {
  CodeDefState& s = st();
  check(s.top != nullptr, 435);
  // Segments close in the reverse order of opening. A setCurrent still in force at this point
  // fails here, before the wrong segment is taken off.
  check(s.top->segment == s.current, 436);
  s.current = s.top->previous;
  s.top = s.top->next;
}

CodeSegmentDef* CodeDef::closeSegment() {
  // Read before the pop, which replaces the current segment with the outer one.
  CodeSegmentDef* closed = st().current;
  popSegment();
  return closed;
}

// Makes no stack cell, so a caller that switches away from an open segment has to switch back
// before popping it.
void CodeDef::setCurrent(CodeSegmentDef* segment) {
  st().current = segment;
}

CodeSegmentDef* CodeDef::current() {
  return st().current;
}

int32_t CodeDef::currentPos() {
  return currentSegment().length;
}

int32_t CodeDef::stackDepth() {
  int32_t depth = 0;
  for (SegmentStackCell* c = st().top; c != nullptr; c = c->next) ++depth;
  return depth;
}

void CodeDef::setAlignment(CodeSegmentDef* segment, int32_t alignment) {
  segment->alignment = alignment;
}

void CodeDef::setHandlerFlag(CodeSegmentDef* segment, uint8_t flag) {
  segment->handlerFlag = flag;
}

void CodeDef::adoptData(std::span<const uint8_t> bytes, int32_t n) {
  CodeSegmentDef& segment = currentSegment();
  // The adopted array replaces data outright, so bytes emitted earlier would be lost.
  check(segment.length == 0, 796);
  check(n >= 0 && static_cast<size_t>(n) <= bytes.size(), 797);
  // A copy: the caller's array stays the caller's, and the copy can grow.
  int32_t capacity = n > 0 ? n : 1;
  auto* data = static_cast<uint8_t*>(arena().allocate(static_cast<size_t>(capacity), 1));
  if (n > 0) std::memcpy(data, bytes.data(), static_cast<size_t>(n));
  segment.data = data;
  // The capacity fits exactly, so the next emission reallocates: 10 adopted bytes move to an array
  // of 32. With n of 0 one byte is still allocated, which leaves data non-null.
  segment.capacity = capacity;
  segment.length = n;
}

// The text "ab" gives 61 62 00 when narrow and 61 00 62 00 00 00 when wide. The narrow form keeps
// only the low byte of a unit, so 0x0142 is stored as 42. The caller's own segment is current
// again on return.
CodeSegmentDef* CodeDef::stringSegment(std::u16string_view text, bool wide) {
  newSegment();
  for (char16_t c : text) {
    if (wide) {
      genShort(c);
    } else {
      genChar(c);
    }
  }
  if (wide) {
    genShort(0);
  } else {
    genByte(0);
  }
  return closeSegment();
}

// Takes only 0 to 255 and does not mask. A negative byte such as -1 must be reduced by the caller
// first, as genIntConst does with & 0xFF.
void CodeDef::genByte(int32_t v) {
  check(v >= 0 && v <= 255, 580);
  emit(1, static_cast<uint64_t>(v), 546);
}

void CodeDef::genBytes(std::span<const uint8_t> bytes) {
  // Returns before asking for the current segment, so an empty span is accepted even when none is
  // open.
  if (bytes.empty()) return;
  CodeSegmentDef& segment = currentSegment();
  // Tested before the size is narrowed to 32 bits, since a larger size would be cut and pass the
  // later checks.
  check(bytes.size() <= static_cast<size_t>(INT32_MAX - segment.length), 546);
  const auto n = static_cast<int32_t>(bytes.size());
  ensureRoom(segment, n);
  check(static_cast<int64_t>(segment.length) + n <= segment.capacity, 546);
  std::memcpy(segment.data + segment.length, bytes.data(), bytes.size());
  segment.length += n;
}

// Keeps the low 16 bits without a range check, unlike genByte: -2 is written as FE FF, the same as
// 0xFFFE.
void CodeDef::genShort(int32_t v) {
  emit(2, static_cast<uint64_t>(static_cast<uint32_t>(v) & 0xFFFFu), 602);
}

void CodeDef::genLong(int32_t v) {
  emit(4, static_cast<uint64_t>(static_cast<uint32_t>(v)), 620);
}

void CodeDef::genChar(char16_t c) {
  genByte(c & 0xFF);
}

// Stores the bit pattern and does not convert the value, so minus zero keeps its sign bit. 1.0f is
// written as 00 00 80 3F.
void CodeDef::genFloatBits(float x) {
  genLong(std::bit_cast<int32_t>(x));
}

void CodeDef::genDoubleBits(double x) {
  emit(8, std::bit_cast<uint64_t>(x), 642);
}

// A value of class 2 at size 8 goes out as two words, low word first. Every other case is reduced
// to one 32-bit value, so size 8 with another class ends in the default failure. Small sizes keep
// the low bits: 300 at size 1 is written as 2C.
void CodeDef::genIntConst(const fe::NumValue& value, int32_t valueClass, int32_t size) {
  if (valueClass == 2 && size == 8) {
    // At most 64 significant bits: the top word only extends the sign.
    check(value.word(2) == (value.word(1) >> 31), 1194);
    genLong(value.word(0));
    genLong(value.word(1));
    return;
  }
  int32_t v = valueClass == 2 ? value.lowWord() : value.intValue();
  switch (size) {
    case 1:
      genByte(v & 0xFF);
      return;
    case 2:
      genShort(v);
      return;
    case 4:
      genLong(v);
      return;
    default:
      u::Assert::failWithCode(size, kModule, 1210);
  }
}

void CodeDef::genReal(const fe::NumValue& value, int32_t size) {
  double x = value.realValue();
  switch (size) {
    case 4:
      // The double is rounded to the nearest float under the default rounding mode before its bits
      // are taken: 0.1 is written as CD CC CC 3D.
      genFloatBits(static_cast<float>(x));
      return;
    case 8:
      genDoubleBits(x);
      return;
    default:
      u::Traps::caseTrap();
  }
}

// The put functions overwrite bytes already in the array. They neither grow it nor change a
// segment's length, and a position that leaves too few bytes fails the check.
void CodeDef::put16(int32_t v, std::span<uint8_t> bytes, int32_t pos) {
  checkRange(bytes, pos, 2, 602);
  bytes[static_cast<size_t>(pos)] = static_cast<uint8_t>(v);
  bytes[static_cast<size_t>(pos) + 1] = static_cast<uint8_t>(v >> 8);
}

void CodeDef::put32(int32_t v, std::span<uint8_t> bytes, int32_t pos) {
  checkRange(bytes, pos, 4, 620);
  for (int i = 0; i < 4; ++i) {
    bytes[static_cast<size_t>(pos + i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  }
}

void CodeDef::put64(int64_t v, std::span<uint8_t> bytes, int32_t pos) {
  checkRange(bytes, pos, 8, 642);
  for (int i = 0; i < 8; ++i) {
    bytes[static_cast<size_t>(pos + i)] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
  }
}

int32_t CodeDef::get16(std::span<const uint8_t> bytes, int32_t pos) {
  checkRange(bytes, pos, 2, 602);
  auto low = bytes[static_cast<size_t>(pos)];
  auto high = bytes[static_cast<size_t>(pos) + 1];
  // The cast to int16_t extends the sign: FE FF reads as -2, while FF 00 reads as 255.
  return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

int32_t CodeDef::get32(std::span<const uint8_t> bytes, int32_t pos) {
  checkRange(bytes, pos, 4, 620);
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(bytes[static_cast<size_t>(pos + i)]) << (8 * i);
  return static_cast<int32_t>(v);
}

void CodeDef::add32At(CodeSegmentDef* segment, int32_t pos, int32_t delta) {
  checkRange(whole(*segment), pos, 4, 830);
  // Added as unsigned, so the sum wraps modulo 2^32 without signed overflow: 0x7FFFFFFF plus 1 is
  // stored as 0x80000000.
  uint32_t sum = static_cast<uint32_t>(get32(whole(*segment), pos)) + static_cast<uint32_t>(delta);
  put32(static_cast<int32_t>(sum), whole(*segment), pos);
}

void CodeDef::add64At(CodeSegmentDef* segment, int32_t pos, int64_t delta) {
  checkRange(whole(*segment), pos, 8, 814);
  std::span<uint8_t> bytes = whole(*segment);
  // The old value is gathered byte by byte, so the position needs no alignment, and in unsigned
  // form, so that the shifts and the sum wrap cleanly.
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i)
    v |= static_cast<uint64_t>(bytes[static_cast<size_t>(pos + i)]) << (8 * i);
  put64(static_cast<int64_t>(v + static_cast<uint64_t>(delta)), bytes, pos);
}

void CodeDef::attachCode(fe::IRObject* object, CodeSegmentDef* segment) {
  check(segment->length > 0, 460);
  // The segment itself becomes a cell of the object's list, so it must not hang anywhere else. To
  // give two objects the same code, linkCode is used.
  check(unattached(segment), 459);
  addCell(object, segment, kTagCode);
  object->setFlag(kFlagOwnSegment);
}

// Uses a tag of its own and sets no object flag, so an object can hold this segment beside its
// code segment, provided they are two separate records.
void CodeDef::attachSegment86(fe::IRObject* object, CodeSegmentDef* segment) {
  check(segment->length > 0, 330);
  check(unattached(segment), 329);
  addCell(object, segment, kTagSites);
}

CodeSegmentDef* CodeDef::codeSegmentOf(fe::IRObject* object) {
  return segmentCell(object, kTagCode);
}

CodeSegmentDef* CodeDef::segment86Of(fe::IRObject* object) {
  return segmentCell(object, kTagSites);
}

CodeSegmentDef* CodeDef::dataSegmentOf(fe::IRObject* object) {
  return segmentCell(object, kTagData);
}

// Shares the target's code through a link cell, as the segment can hang on one object only. The
// target must hold a code segment of its own; one that merely links to another object is refused.
// Because codeSegmentOf does not follow links, readers of shared code go through linkedObject.
void CodeDef::linkCode(fe::IRObject* object, fe::IRObject* target) {
  check(codeSegmentOf(target) != nullptr, 505);
  check(object->mode == fe::ob_cons, 508);
  check(target->mode == fe::ob_cons, 509);
  auto* link = arena().make<ObjectLinkExt>();
  link->target = target;
  addCell(object, link, kTagLink);
  object->setFlag(kFlagSharesSegment);
  target->setFlag(kFlagSegmentShared);
}

fe::IRObject* CodeDef::linkedObject(fe::IRObject* object) {
  if (!objFlag21(object)) return nullptr;
  auto* link = dynamic_cast<ObjectLinkExt*>(findCell(object, kTagLink));
  // The flag promises a link cell, so a set flag without one is an internal error and not a
  // missing link.
  check(link != nullptr, 497);
  return link->target;
}

bool CodeDef::objFlag21(fe::IRObject* object) {
  return (object->flags() & (1u << kFlagSharesSegment)) != 0;
}

bool CodeDef::objFlag22(fe::IRObject* object) {
  return (object->flags() & (1u << kFlagSegmentShared)) != 0;
}

// Either cell may be absent. A detached segment keeps its bytes and tables and can be attached
// again.
void CodeDef::detachCode(fe::IRObject* object) {
  removeCell(object, kTagCode);
  removeCell(object, kTagLink);
  object->clearFlag(kFlagOwnSegment);
}

void CodeDef::addFixupRecord(fe::IRObject* symbol, int32_t addend, int32_t offset, uint8_t kind) {
  CodeSegmentDef& segment = currentSegment();
  if (segment.fixups == nullptr) {
    check(segment.fixupCount == 0, 886);
    segment.fixups = static_cast<FixupRecord**>(arena().allocate(5 * sizeof(FixupRecord*)));
    segment.fixupSlots = 5;
  } else if (segment.fixupCount == segment.fixupSlots) {
    // The table is full here, so room for as many again doubles it: 5 records in 5 slots become 5
    // in 10. The table holds pointers, so the records themselves stay where they are.
    reserveFixups(segment.fixupSlots);  // doubles
  }
  auto* record = arena().make<FixupRecord>();
  record->addend = addend;
  record->symbol = symbol;
  record->offset = offset;
  record->kind = kind;
  segment.fixups[segment.fixupCount++] = record;
}

// The argument counts records beyond those already present, not the total: with 3 records, a
// reserve of 4 ensures 7 slots. A table that is large enough is left as it is.
void CodeDef::reserveFixups(int32_t n) {
  CodeSegmentDef& segment = currentSegment();
  check(n >= 0, 853);
  if (segment.fixups == nullptr) {
    check(segment.fixupCount == 0, 855);
    segment.fixups = static_cast<FixupRecord**>(
        arena().allocate(static_cast<size_t>(n > 0 ? n : 1) * sizeof(FixupRecord*)));
    segment.fixupSlots = n;
    return;
  }
  int64_t wanted = static_cast<int64_t>(segment.fixupCount) + n;
  if (segment.fixupSlots >= wanted) return;
  // Bounds the table's size in bytes, not only its slot count, by INT32_MAX.
  check(wanted <= INT32_MAX / static_cast<int64_t>(sizeof(FixupRecord*)), 856);
  auto** table = static_cast<FixupRecord**>(
      arena().allocate(static_cast<size_t>(wanted) * sizeof(FixupRecord*)));
  std::memcpy(table, segment.fixups,
              static_cast<size_t>(segment.fixupCount) * sizeof(FixupRecord*));
  segment.fixups = table;
  segment.fixupSlots = static_cast<int32_t>(wanted);
}

void CodeDef::removeFixup(int32_t i) {
  CodeSegmentDef& segment = currentSegment();
  check(i >= 0 && i < segment.fixupCount, 900);
  // The last record fills the gap, so order is not kept: removing 1 of 4 moves record 3 to index
  // 1. A loop that removes while it walks upward must look at the same index again.
  segment.fixups[i] = segment.fixups[segment.fixupCount - 1];
  segment.fixups[--segment.fixupCount] = nullptr;
}

// Gives the number of placeholder bytes that genFixup emits for the kind. genFixup checks which
// kinds may have sizes 2, 6 and 8, so a change here has to be matched there.
int32_t CodeDef::fixupSize(int32_t kind) {
  switch (kind) {
    case 0:
    case 1:
    case 2:
      return 4;
    case 3:
    case 4:
    case 5:
      return 8;
    case 6:
    case 7:
    case 8:
      return 4;
    case 9:
      return 2;
    case 10:
      return 4;
    case 11:
      return 2;
    case 12:
    case 13:
    case 14:
    case 15:
      return 4;
    case 16:
      return 6;
    default:
      u::Traps::caseTrap();
  }
}

// A kind outside 0 to 16 traps, as it does in fixupSize, and is not answered with false.
bool CodeDef::isAddressFixup(int32_t kind) {
  if (kind < 0 || kind > 16) u::Traps::caseTrap();
  return kind <= 7 || kind == 16;
}

int32_t CodeDef::kernelFixupKind(int32_t kind) {
  constexpr const char* kWriter = "src/be_386/formMem";
  if (kind < 0 || kind >= 17) u::Assert::failWithCode(kind, kWriter, 207);
  // Kinds 0 to 2 are 32-bit forms whose kernel kinds patch 64-bit words;
  // 8, 11, 12 and 16 never reach the kernel.
  static constexpr int8_t kKernelKinds[17] = {-1, -1, -1, 2,  2, 3, 0, 1, -1,
                                              5,  5,  -1, -1, 6, 7, 4, -1};
  // The range test above guards this index, and -1 marks a kind without a kernel form. Kind 5
  // becomes 3 and kind 15 becomes 4. Kinds 3 and 4 both become 2, so the mapping cannot be
  // reversed.
  int32_t kernel = kKernelKinds[kind];
  if (kernel < 0) u::Assert::failWithCode(kind, kWriter, 214);
  return kernel;
}

void CodeDef::genFixup(fe::IRObject* symbol, int32_t addend, uint8_t kind) {
  // Kind 13 is the one kind without a symbol; its addend alone says what is meant.
  if (kind == 13) {
    check(symbol == nullptr, 1026);
  } else {
    check(symbol != nullptr, 1028);
  }
  int32_t size = fixupSize(kind);  // a kind above 16 is a case trap
  // Recorded before the placeholder is emitted, while the position is still the placeholder's
  // start. At position 12, kind 3 records offset 12, fills bytes 12 to 19 with zeros and leaves
  // the position at 20.
  addFixupRecord(symbol, addend, currentPos(), kind);
  switch (size) {
    case 2:
      check(kind == 9 || kind == 11, 947);
      genShort(0);
      return;
    case 8:
      check(kind >= 3 && kind <= 5, 950);
      genLong(0);
      genLong(0);
      return;
    case 6:
      check(kind == 16, 954);
      genLong(0);
      genShort(0);
      return;
    default:
      check(size == 4, 958);
      genLong(0);
  }
}

void CodeDef::addSite(int32_t offs, int32_t frameSize, int32_t handlerNode, int32_t auxValue,
                      int32_t handlerOffs, const void* auxRef, uint8_t kind,
                      const u::SourcePos& pos, const fe::ObjList* inlineContext) {
  check(handlerNode > 0, 1104);
  // Only a boundary site may have neither a handler node nor a handler offset. The value for no
  // handler node is itself positive, so it passes the check above.
  check(!(handlerNode == CodeSite::kNoHandlerNode && handlerOffs == -1 &&
          kind != CodeSite::kBoundary),
        1105);
  CodeSegmentDef& segment = currentSegment();
  if (segment.sites == nullptr) {
    check(segment.siteCount == 0, 1126);
    segment.sites =
        static_cast<CodeSite*>(arena().allocate(5 * sizeof(CodeSite), alignof(CodeSite)));
    // The arena hands out raw memory, so each slot is constructed before a site is assigned to it.
    for (int i = 0; i < 5; ++i) new (&segment.sites[i]) CodeSite();
    segment.siteSlots = 5;
  } else if (segment.siteCount == segment.siteSlots) {
    int32_t slots = 2 * segment.siteSlots;
    auto* table = static_cast<CodeSite*>(
        arena().allocate(static_cast<size_t>(slots) * sizeof(CodeSite), alignof(CodeSite)));
    for (int32_t i = 0; i < slots; ++i) new (&table[i]) CodeSite();
    // Only the used slots are copied; the others keep their defaults until a later call fills
    // them. The slots grow from 5 to 10 to 20.
    for (int32_t i = 0; i < segment.siteCount; ++i) CodeSite::assign(table[i], segment.sites[i]);
    segment.sites = table;
    segment.siteSlots = slots;
  }
  CodeSite& site = segment.sites[segment.siteCount++];
  site.offs = offs;
  site.inline_ctx = inlineContext;
  site.pos = pos;
  site.auxRef = auxRef;
  site.frame_sz = frameSize;
  site.handlerNode = handlerNode;
  site.handler_offs = handlerOffs;
  site.auxValue = auxValue;
  site.kind = kind;
}

void CodeDef::addBoundarySites(int32_t n) {
  check(n >= 0, 1180);
  // Marks the first and last byte of n bytes, with n itself as the handler offset: for 100 bytes
  // the sites are at 0 and 99 and both carry 100.
  for (int32_t offs : {0, n - 1}) {
    addSite(offs, 0, CodeSite::kNoHandlerNode, -1, n, nullptr, CodeSite::kBoundary,
            u::TextPos::noPosition(), nullptr);
  }
}

// Marks stay in the order of the calls; nothing here sorts them by offset. The table grows like
// that of the sites.
void CodeDef::addMark(int32_t offset, const u::SourcePos& pos) {
  CodeSegmentDef& segment = currentSegment();
  if (segment.marks == nullptr) {
    check(segment.markCount == 0, 1056);
    segment.marks = static_cast<SrcMark*>(arena().allocate(5 * sizeof(SrcMark), alignof(SrcMark)));
    for (int i = 0; i < 5; ++i) new (&segment.marks[i]) SrcMark();
    segment.markSlots = 5;
  } else if (segment.markCount == segment.markSlots) {
    int32_t slots = 2 * segment.markSlots;
    auto* table = static_cast<SrcMark*>(
        arena().allocate(static_cast<size_t>(slots) * sizeof(SrcMark), alignof(SrcMark)));
    for (int32_t i = 0; i < slots; ++i) new (&table[i]) SrcMark();
    for (int32_t i = 0; i < segment.markCount; ++i) table[i] = segment.marks[i];
    segment.marks = table;
    segment.markSlots = slots;
  }
  segment.marks[segment.markCount++] = SrcMark{offset, pos};
}

void CodeDef::appendSegment(const CodeSegmentDef* source) {
  // Taken before anything is copied, because the position moves with each byte. With 40 bytes
  // present, a source fixup at offset 8 is recorded at 48.
  int32_t base = currentPos();
  // A segment appended to itself copies what it held before the call.
  int32_t length = source->length;
  int32_t fixups = source->fixupCount;
  int32_t marks = source->markCount;
  int32_t sites = source->siteCount;
  // The array pointer is read again for each byte, since in a self-append the segment may move to
  // a larger array during the loop.
  for (int32_t i = 0; i < length; ++i) genByte(source->data[i]);
  for (int32_t i = 0; i < fixups; ++i) {
    const FixupRecord& f = *source->fixups[i];
    addFixupRecord(f.symbol, f.addend, f.offset + base, f.kind);
  }
  for (int32_t i = 0; i < marks; ++i) {
    SrcMark m = source->marks[i];
    addMark(m.offset + base, m.pos);
  }
  for (int32_t i = 0; i < sites; ++i) {
    CodeSite s = source->sites[i];
    // The source's handler offset is not carried over; the copy gets -1. A site that is not a
    // boundary therefore needs a real handler node to pass the check in addSite.
    addSite(s.offs + base, s.frame_sz, s.handlerNode, s.auxValue, -1, s.auxRef, s.kind, s.pos,
            s.inline_ctx);
  }
}

// Compares fixups, sites and bytes. Marks, alignment and site positions take no part, so code from
// different source lines can be equal. Tables are compared index by index, so the same fixups in
// another order make the segments differ.
bool CodeDef::segmentsEqual(const CodeSegmentDef* a, const CodeSegmentDef* b) {
  if (a == b) return true;
  // A table that was reserved but left empty counts as different from no table.
  if ((a->fixups == nullptr) != (b->fixups == nullptr)) return false;
  if (a->fixups != nullptr) {
    if (a->fixupCount != b->fixupCount) return false;
    for (int32_t i = 0; i < a->fixupCount; ++i) {
      const FixupRecord& x = *a->fixups[i];
      const FixupRecord& y = *b->fixups[i];
      if (x.symbol != y.symbol || x.addend != y.addend || x.offset != y.offset ||
          x.kind != y.kind) {
        return false;
      }
    }
  }
  if ((a->sites == nullptr) != (b->sites == nullptr)) return false;
  if (a->sites != nullptr) {
    if (a->siteCount != b->siteCount) return false;
    for (int32_t i = 0; i < a->siteCount; ++i) {
      const CodeSite& x = a->sites[i];
      const CodeSite& y = b->sites[i];
      if (x.offs != y.offs || x.frame_sz != y.frame_sz || x.auxValue != y.auxValue ||
          x.handlerNode != y.handlerNode || x.handler_offs != y.handler_offs || x.kind != y.kind ||
          !sameInlineContext(x.inline_ctx, y.inline_ctx)) {
        return false;
      }
    }
  }
  if (a->length != b->length) return false;
  // Two empty segments are equal without a memcmp, as their data may be null.
  return a->length == 0 || std::memcmp(a->data, b->data, static_cast<size_t>(a->length)) == 0;
}

// Not pure virtual, so a format that lacks its own write still builds and fails here when it is
// run.
void ObjectFormat::write() {
  u::Assert::failAt(kModule, 1494);
}

namespace {

// Clears the same flag whichever sort of object is visited. The static clear passes over null and
// also serves clearWrittenMarks for objects that it fetches itself.
class WrittenMarkClearer final : public ModuleObjectVisitor {
 public:
  void visitMethodData(MethodDataSymbol* symbol) override { clear(symbol); }
  void visitArraySymbol(ArrayTypeSymbol* symbol) override { clear(symbol); }
  void visitSymbol(fe::IRObject* symbol) override { clear(symbol); }
  void visitClassObject(fe::IRObject* object) override { clear(object); }
  void visitMethod(fe::JMethod* method) override { clear(method); }
  void visitStaticField(fe::JStaticField* field) override { clear(field); }
  void visitModuleObject(fe::IRObject* object) override { clear(object); }

  static void clear(fe::IRObject* object) {
    if (object != nullptr) object->clearFlag(CodeDef::kFlagWritten);
  }
};

}  // namespace

void CodeDef::clearWrittenMarks() {
  // The segment objects are fetched by kind and cleared directly; the visitor then handles the
  // objects that opAttrs collects for the module.
  for (int32_t kind = 0; kind < opAttrs::kSegmentKinds; ++kind) {
    WrittenMarkClearer::clear(opAttrs::segment(kind));
  }
  WrittenMarkClearer clearer;
  opAttrs::collectModuleObjects(clearer);
}

void CodeDef::writeObjectFile() {
  u::NamedObject* chosen =
      u::Registry::lookup("OBJFMT", CodeGenOptions::objectFormat(), "objFormat");
  if (chosen == nullptr) {
    fe::JClass* cls = opAttrs::currentModule();
    // The error is placed at the module object's position when there is one; otherwise the current
    // position stays as it was. No format runs in this case.
    if (cls != nullptr && cls->moduleObject() != nullptr) {
      u::CompilerEnv::setCurrentPosition(cls->moduleObject()->pos);
    }
    u::CompilerEnv::error(501, {});
    return;
  }
  auto* format = dynamic_cast<ObjectFormat*>(chosen);
  // The lookup answers a general named object, so its type is checked before it is used as a
  // format.
  check(format != nullptr, 1527);
  // Runs before write, and its answer is not used here.
  format->prepare();
  format->write();
}

}  // namespace qjit::be
