/*
 * Builds one piece of machine code from bytes and records: writes go to the end of a growing
 * buffer, while labels, fixups and short jumps live in pools and are listed by pointer. Once the
 * labels are bound, transformShortJumps widens the jumps that do not reach, and resolveFixups then
 * patches fields whose label lies in this segment or retargets them to the symbol of the label's
 * segment. Widening must come first, because resolving changes the field contents that widening
 * reads as addends. append moves bytes and records into another segment, and reset readies a
 * segment for new code.
 */
#include "assembler/bytes/Segment.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "assembler/AsmError.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::assembler::bytes {

// --- labels, fixups and short jumps -------------------------------------

SegmentLabel::~SegmentLabel() = default;

// Called by append with the joined segment's old length: a label at 5 moved behind 20 bytes ends
// at 25. An unbound label only changes owner and can be bound in the joined segment later.
void SegmentLabel::moveTo(Segment* s, int32_t offset) {
  setOwner(s);
  if (isBound()) shift(offset);
}

std::string SegmentLabel::toString() const {
  return isBound() ? "Label@" + std::to_string(position()) : std::string("Label@unbound");
}

int64_t Fixup::getAddend() const {
  const Segment& s = *segment_;
  // The cases are width ordinals. FixupKind yields only BYTE, DWORD or QWORD, so the default is
  // the eight-byte field.
  switch (kind_.width().ordinal()) {
    case 1:
      return s.getByte(sourceOffset());
    case 3:
      return s.getDWord(sourceOffset());
    default:
      return s.getQWord(sourceOffset());
  }
}

// Adds to the field in place, since the field itself holds the addend. A byte field fails when the
// sum leaves -128..127, while the wider ones wrap.
void Fixup::incAddend(int64_t delta) {
  Segment& s = *segment_;
  switch (kind_.width().ordinal()) {
    case 1:
      s.patchByte(sourceOffset(), static_cast<int32_t>(delta));
      break;
    case 3:
      s.patchDWord(sourceOffset(), static_cast<int32_t>(delta));
      break;
    default:
      s.patchQWord(sourceOffset(), delta);
      break;
  }
}

// Leaves the field's content alone; a caller that moves the reference to another base must adjust
// the addend as well, as tryResolveFixup does.
Symbol* Fixup::changeTargetTo(Symbol* s) {
  Symbol* previous = target_;
  target_ = s;
  return previous;
}

std::span<const FixupKind> FixupKind::values() {
  static constexpr FixupKind all[] = {ADDR32,     ADDR64,    OFFS32,     CODE_OFFS32,
                                      CODE_OFFS8, TDINDEX32, STRINGREF32};
  return all;
}

FixupKind FixupKind::valueOf(std::string_view name) {
  for (FixupKind k : values()) {
    if (k.name() == name) return k;
  }
  throw std::invalid_argument("No constant Fixup.Kind." + std::string(name));
}

// Keeps pointers to the label and fixup rather than positions, so the jump follows its code when
// those records are moved.
ShortJump::ShortJump(SegmentLabel* opcodeLabel, Fixup* fixup, int longOpcode)
    : opcodePos_(opcodeLabel), fixup_(fixup), longOpcode_(longOpcode) {
  QKRN_DEBUG_ASSERT(SegmentLabel::from(fixup->target()) != nullptr);
  QKRN_DEBUG_ASSERT(fixup->kind() == FixupKind::CODE_OFFS8);
}

// --- the segment -----------------------------------------------------------

using memory::rtalloc::RuntimeAllocator;

void Segment::BufferRelease::operator()(uint8_t* p) const noexcept {
  RuntimeAllocator::checkedInstance.release(p);
}

Segment::Buffer Segment::newBuffer(int64_t size) {
  // A zero capacity still requests one byte, so bytes_ is non-null for a live segment; reset takes
  // a null bytes_ to mean the buffer was given up.
  uint64_t bytes = static_cast<uint64_t>(size > 0 ? size : 1);
  void* p = RuntimeAllocator::checkedInstance.allocate(bytes);
  if (p == nullptr) QKRN_OUT_OF_MEMORY("allocation of %d bytes failed", static_cast<int>(bytes));
  return Buffer(static_cast<uint8_t*>(p));
}

Segment::Segment() : Segment(DEFAULT_INITIAL_CAPACITY) {}

Segment::Segment(int32_t capacity) {
  if (capacity < 0) AsmError::error("Negative segment capacity");
  bytes_ = newBuffer(capacity);
  capacity_ = capacity;
}

namespace {

// The pool new records go into, made on first use (inline: every label and
// fixup passes here).
template <typename T>
[[gnu::always_inline]] inline RecordPool<T>& poolOf(
    std::vector<std::unique_ptr<RecordPool<T>>>& pools) {
  if (pools.empty()) pools.push_back(std::make_unique<RecordPool<T>>());
  // The front pool is the segment's own or the first one adopted; append adds pools behind it and
  // reset keeps just this one.
  return *pools.front();
}

}  // namespace

Segment::Segment(Symbol* s) : Segment() {
  bind(s);
}

Segment::~Segment() = default;

void Segment::usedAfterAppend() {
  AsmError::error("Segment is used after it was appended");
}

// Makes room for n more bytes, at least doubling: with capacity 32 and length 30, four more bytes
// give 64, a hundred more give 130. It also guards the inline writers: append leaves length and
// capacity at zero, so their room test fails and they arrive at the checkAlive here.
void Segment::ensureCapacity(int32_t n) {
  checkAlive();
  // Computed in 64 bits, so a sum past the limit is reported instead of overflowing.
  int64_t needed = static_cast<int64_t>(length_) + n;
  if (needed <= capacity_) return;
  if (needed > MAX_LENGTH) AsmError::error("Segment exceeds 2147483647 bytes");
  int64_t grown = std::min<int64_t>(std::max<int64_t>(needed, 2 * int64_t{capacity_}), MAX_LENGTH);
  Buffer bigger = newBuffer(grown);
  std::memcpy(bigger.get(), bytes_.get(), static_cast<size_t>(length_));
  bytes_ = std::move(bigger);
  capacity_ = static_cast<int32_t>(grown);
}

void Segment::outsideWrittenBytes(int32_t p) {
  AsmError::error("Position " + std::to_string(p) + " is outside the written bytes");
}

void Segment::addWord(int32_t w) {
  QKRN_DEBUG_ASSERT(w >= 0 && w <= 65535);
  ensureCapacity(2);
  bytes_[length_++] = static_cast<uint8_t>(w);
  bytes_[length_++] = static_cast<uint8_t>(w >> 8);
}

void Segment::addQWord(int64_t q) {
  addDWord(static_cast<int32_t>(q));
  addDWord(static_cast<int32_t>(static_cast<uint64_t>(q) >> 32));
}

// The source must not lie in this segment's own buffer, because growing releases that buffer
// before the copy.
void Segment::addBytes(std::span<const uint8_t> bs) {
  // An empty span may carry no address: nothing to copy.
  if (bs.empty()) {
    checkAlive();
    return;
  }
  // A size past the limit would wrap in the narrowing below.
  if (bs.size() > static_cast<size_t>(MAX_LENGTH)) {
    AsmError::error("Segment exceeds 2147483647 bytes");
  }
  ensureCapacity(static_cast<int32_t>(bs.size()));
  std::memcpy(bytes_.get() + length_, bs.data(), bs.size());
  length_ += static_cast<int32_t>(bs.size());
}

// Takes an opcode above 0xFF whose upper bytes are the escape: 0x0FAF is written as 0F AF,
// 0x0F38F6 as 0F 38 F6.
void Segment::addEscapedOpcode(int32_t op) {
  int32_t escape = op >> 8;
  QKRN_DEBUG_ASSERT(escape == 0x0F || escape == 0x0F38 || escape == 0x0F3A);
  if (escape > 0xFF) addByte(escape >> 8);
  addByte(escape & 0xFF);
  addByte(op & 0xFF);
}

// Sign-extends, so a stored 0xFF reads as -1 here and as 255 from getUByte. Displacement fields
// depend on the signed reading.
int32_t Segment::getByte(int32_t p) const {
  checkRange(p, 1);
  return static_cast<int8_t>(bytes_[p]);
}

int32_t Segment::getUByte(int32_t p) const {
  checkRange(p, 1);
  return bytes_[p];
}

int32_t Segment::getWord(int32_t p) const {
  return static_cast<int16_t>(getUWord(p));
}

int32_t Segment::getUWord(int32_t p) const {
  checkRange(p, 2);
  return bytes_[p] | (bytes_[p + 1] << 8);
}

int32_t Segment::getDWord(int32_t p) const {
  checkRange(p, 4);
  const uint8_t* b = bytes_.get() + p;
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) |
                              (static_cast<uint32_t>(b[3]) << 24));
}

int64_t Segment::getQWord(int32_t p) const {
  checkRange(p, 8);
  return static_cast<int64_t>(
      static_cast<uint64_t>(static_cast<uint32_t>(getDWord(p))) |
      (static_cast<uint64_t>(static_cast<uint32_t>(getDWord(p + 4))) << 32));
}

void Segment::setByte(int32_t p, int32_t v) {
  QKRN_DEBUG_ASSERT(v >= 0 && v <= 255);
  checkRange(p, 1);
  bytes_[p] = static_cast<uint8_t>(v);
}

void Segment::setWord(int32_t p, int32_t v) {
  QKRN_DEBUG_ASSERT(v >= 0 && v <= 65535);
  checkRange(p, 2);
  bytes_[p] = static_cast<uint8_t>(v);
  bytes_[p + 1] = static_cast<uint8_t>(v >> 8);
}

void Segment::setDWord(int32_t p, int32_t v) {
  checkRange(p, 4);
  uint32_t u = static_cast<uint32_t>(v);
  uint8_t* b = bytes_.get() + p;
  b[0] = static_cast<uint8_t>(u);
  b[1] = static_cast<uint8_t>(u >> 8);
  b[2] = static_cast<uint8_t>(u >> 16);
  b[3] = static_cast<uint8_t>(u >> 24);
}

void Segment::setQWord(int32_t p, int64_t v) {
  checkRange(p, 8);
  setDWord(p, static_cast<int32_t>(v));
  setDWord(p + 4, static_cast<int32_t>(static_cast<uint64_t>(v) >> 32));
}

void Segment::patchByte(int32_t p, int32_t delta) {
  int64_t value = static_cast<int64_t>(getByte(p)) + delta;
  if (value < -128 || value > 127) AsmError::error("BYTE value exceeds bounds");
  // setByte takes 0..255, so a negative result is masked to its bit pattern: -1 becomes 255.
  setByte(p, static_cast<int32_t>(value) & 0xFF);
}

// Adds as unsigned so that the sum wraps instead of being a signed overflow; patchQWord does the
// same.
void Segment::patchDWord(int32_t p, int32_t delta) {
  setDWord(p,
           static_cast<int32_t>(static_cast<uint32_t>(getDWord(p)) + static_cast<uint32_t>(delta)));
}

void Segment::patchQWord(int32_t p, int64_t delta) {
  setQWord(p,
           static_cast<int64_t>(static_cast<uint64_t>(getQWord(p)) + static_cast<uint64_t>(delta)));
}

int32_t Segment::getAlignment() const {
  return alignment_;
}
void Segment::setAlignment(int32_t alignment) {
  alignment_ = alignment;
}

// The label starts unbound. The pool holds the record and labels_ holds its pointer, which lets
// sorting and appending reorder or move the list without changing the label's address.
Segment::Label* Segment::newLabel() {
  checkAlive();
  Label* l = &poolOf(labelPools_).emplace_back(this, Label::Passkey());
  labels_.push_back(l);
  return l;
}

Segment::Label* Segment::newBoundLabel() {
  return newBoundLabel(length_);
}

Segment::Label* Segment::newBoundLabel(int32_t position) {
  Label* l = newLabel();
  bindLabel(l, position);
  return l;
}

// Only the owning segment may bind a label. After an append the labels belong to the joined
// segment, so they must be bound there.
void Segment::bindLabel(Label* l, int32_t position) {
  checkAlive();
  if (l->segment() != this) AsmError::error("Cannot bind label created at another segment");
  l->bind(position);
}

int32_t Segment::getLabelPosition(assembler::Label* l) const {
  checkAlive();
  return assembler::Label::owned(l, Symbol::LabelKind::SEGMENT, this)->position();
}

// A segment takes one symbol until reset clears it. Once set, fixups elsewhere that point at this
// segment's labels can be retargeted to it.
void Segment::bind(Symbol* s) {
  checkAlive();
  QKRN_DEBUG_ASSERT(symbol_ == nullptr);
  symbol_ = s;
}

bool Segment::isBound() const {
  return symbol_ != nullptr;
}

Symbol* Segment::getSymbol() const {
  QKRN_DEBUG_ASSERT(symbol_ != nullptr);
  return symbol_;
}

// Records the current end as the field's position, so it must be called before the field's bytes,
// which hold the addend, are written.
Fixup* Segment::addFixup(Fixup::Kind kind, Symbol* target) {
  checkAlive();
  return addFixupFrom(kind, length_, target);
}

Fixup* Segment::addFixupAt(Fixup::Kind kind, Symbol* target, int32_t position) {
  // The whole field must lie in the written bytes: in a 20-byte segment an ADDR64 field can start
  // at 12 at the latest.
  checkRange(position, kind.width().nbytes());
  return addFixupFrom(kind, position, target);
}

Fixup* Segment::addFixupFrom(Fixup::Kind kind, int32_t position, Symbol* target) {
  Fixup* f = &poolOf(fixupPools_).emplace_back(kind, this, position, target);
  fixups_.push_back(f);
  return f;
}

std::vector<Fixup*>& Segment::getFixups() {
  checkAlive();
  return fixups_;
}

// Jumps must be added in code order, as convertLongJumps copies the code between them in a single
// forward pass.
void Segment::addShortJump(Label* opcodeLabel, Fixup* fixup, int32_t longOpcode) {
  checkAlive();
  shortJumps_.push_back(&poolOf(jumpPools_).emplace_back(opcodeLabel, fixup, longOpcode));
}

// Returns true only when the field got its final value. A target that is not a segment label stays
// as it is, even in strict mode; strict only turns an unbound label, or a label in a segment
// without a symbol, into an error.
bool Segment::tryResolveFixup(Fixup* f, bool strict) {
  checkAlive();
  Symbol* target = f->target();
  QKRN_DEBUG_ASSERT(target == nullptr || target->labelKind() != Symbol::LabelKind::TEXT);
  Label* label = Label::from(target);
  if (label == nullptr) return false;
  if (!label->isBound()) {
    if (strict) AsmError::error("While strict resolving all fixups to Label must be resolved");
    return false;
  }
  if (f->kind().isRelative() && label->segment() == this) {
    // The distance is added to the addend in the field: a label at 40, a field at 11 and an addend
    // of -4 leave 25. A byte field fails here if the sum does not fit.
    int32_t delta = label->position() - f->sourceOffset();
    if (f->kind().width() == Width::BYTE) {
      patchByte(f->sourceOffset(), delta);
    } else {
      patchDWord(f->sourceOffset(), delta);
    }
    return true;
  }
  Segment* owner = label->segment();
  if (!owner->isBound()) {
    if (strict) AsmError::error("While strict resolving all fixups to Label must be resolved");
    return false;
  }
  Symbol* segmentSymbol = owner->getSymbol();
  QKRN_DEBUG_ASSERT(Label::from(segmentSymbol) == nullptr);
  // Expresses the label as segment start plus position: a reference to a label at 32 with addend 4
  // becomes one to the segment's symbol with addend 36. The fixup stays listed, since that
  // symbol's address is still open.
  f->changeTargetTo(segmentSymbol);
  f->incAddend(label->position());
  return false;
}

// Compacts the list in place and keeps the order of the open fixups. Finished ones leave the list,
// but their records stay in the pool until it is cleared or destroyed.
void Segment::resolveFixups(bool strict) {
  checkAlive();
  size_t kept = 0;
  for (size_t i = 0; i < fixups_.size(); ++i) {
    Fixup* f = fixups_[i];
    if (!tryResolveFixup(f, strict)) fixups_[kept++] = f;
  }
  fixups_.resize(kept);
}

void Segment::sortLabels() {
  for (Label* l : labels_) l->position();  // an unbound label fails here
  std::stable_sort(labels_.begin(), labels_.end(),
                   [](const Label* a, const Label* b) { return a->position() < b->position(); });
}

// Widening one jump can push another out of reach, so the rounds repeat until every remaining
// short jump fits. Each further round removes at least one jump from shortJumps_, which ends the
// loop; a widened jump is never shortened again.
void Segment::transformShortJumps() {
  checkAlive();
  if (shortJumps_.empty()) return;
#ifndef NDEBUG
  for (size_t i = 0; i < shortJumps_.size(); ++i) {
    ShortJump* j = shortJumps_[i];
    QKRN_DEBUG_ASSERT(j->opcodePos()->isBound() && j->opcodePos()->segment() == this);
    QKRN_DEBUG_ASSERT(j->targetPos()->isBound() && j->targetPos()->segment() == this);
    QKRN_DEBUG_ASSERT(i == 0 ||
                      shortJumps_[i - 1]->opcodePos()->position() < j->opcodePos()->position());
  }
#endif
  std::vector<Fixup*> replaced;
  bool sorted = false;
  while (true) {
    std::vector<ShortJump*> longJumps;
    size_t kept = 0;
    for (ShortJump* j : shortJumps_) {
      // The addend makes the distance count from the end of the field: with the field at 11,
      // addend -1 and the target at 200 it is 200 - 11 - 1 = 188, which exceeds 127 and needs the
      // long form.
      int64_t displacement = static_cast<int64_t>(j->targetPos()->position()) -
                             j->fixup()->sourceOffset() + j->fixup()->getAddend();
      if (displacement < -128 || displacement > 127) {
        longJumps.push_back(j);
      } else {
        shortJumps_[kept++] = j;
      }
    }
    shortJumps_.resize(kept);
    if (longJumps.empty()) break;
    if (!sorted) {
      sortLabels();
      sorted = true;
    }
    convertLongJumps(longJumps, replaced);
  }
  // The narrow fixups must go, as wide ones now stand for the same jumps; resolving both would
  // patch a second, stale field position.
  std::unordered_set<Fixup*> gone(replaced.begin(), replaced.end());
  std::erase_if(fixups_, [&](Fixup* f) { return gone.count(f) != 0; });
}

// Rebuilds the buffer by copying the code between the given jumps and writing each in its long
// form, then moves labels and fixups to match. The jumps must be in ascending order, or a copy
// length would turn negative.
void Segment::convertLongJumps(const std::vector<ShortJump*>& longJumps,
                               std::vector<Fixup*>& replaced) {
  Buffer old = std::move(bytes_);
  int32_t oldLength = length_;
  int64_t newCapacity =
      static_cast<int64_t>(oldLength) + 4 * static_cast<int64_t>(longJumps.size());
  if (newCapacity > MAX_LENGTH) AsmError::error("Segment exceeds 2147483647 bytes");
  bytes_ = newBuffer(newCapacity);
  capacity_ = static_cast<int32_t>(newCapacity);
  length_ = 0;
  // Per lengthened jump, in code order: its field's old position, and how
  // far the bytes after that field move (the growth of this jump and of
  // every one before it).
  std::vector<int32_t> fields;
  std::vector<int32_t> moves;
  std::vector<int32_t> wideFields;
  fields.reserve(longJumps.size());
  moves.reserve(longJumps.size());
  wideFields.reserve(longJumps.size());
  int32_t source = 0;
  for (ShortJump* j : longJumps) {
    int32_t opPos = j->opcodePos()->position();
    int32_t fixPos = j->fixup()->sourceOffset();
    std::memcpy(bytes_.get() + length_, old.get() + source, static_cast<size_t>(opPos - source));
    length_ += opPos - source;
    addOpcode(j->longOpcode());
    wideFields.push_back(length_);
    QKRN_DEBUG_ASSERT(FixupKind::CODE_OFFS8.width().nbytes() == 1);
    int32_t oldField = static_cast<int8_t>(old[fixPos]);
    // Keeps the distance relative to the end of the now wider field: an addend of -1 becomes -1 +
    // 1 - 4 = -4.
    addDWord(oldField + FixupKind::CODE_OFFS8.width().nbytes() -
             FixupKind::CODE_OFFS32.width().nbytes());
    source = fixPos + 1;
    fields.push_back(fixPos);
    // For an opcode at 10 and a field at 11 widened to six bytes, the new length is 16 and the old
    // code resumes at 12, so what follows moves by 4.
    moves.push_back(length_ - source);
  }
  std::memcpy(bytes_.get() + length_, old.get() + source, static_cast<size_t>(oldLength - source));
  length_ += oldLength - source;
  // A position moves as far as the bytes of the last field before it.
  auto moveOf = [&](int32_t p) {
    // Counts the fields strictly before p. With that field at 11, a label at 12 moves to 16, while
    // one on the jump's opcode at 10 stays.
    auto before = std::lower_bound(fields.begin(), fields.end(), p) - fields.begin();
    return before == 0 ? 0 : moves[static_cast<size_t>(before - 1)];
  };
  for (Label* l : labels_) l->incrementPosition(moveOf(l->position()));
  for (Fixup* f : fixups_) f->offset_ += moveOf(f->offset_);
  for (size_t k = 0; k < longJumps.size(); ++k) {
    Fixup* narrow = longJumps[k]->fixup();
    // Added after the loop above, because wideFields already holds positions in the new buffer and
    // must not be moved in this round. Later rounds move these fixups with the rest.
    fixups_.push_back(
        &poolOf(fixupPools_)
             .emplace_back(FixupKind::CODE_OFFS32, this, wideFields[k], narrow->target()));
    replaced.push_back(narrow);
  }
}

void Segment::reset() {
  // The buffer is missing only after an append took this segment's content, so this is where it
  // gets a new one.
  if (bytes_ == nullptr) {
    bytes_ = newBuffer(DEFAULT_INITIAL_CAPACITY);
    capacity_ = DEFAULT_INITIAL_CAPACITY;
  }
  length_ = 0;
  symbol_ = nullptr;
  alignment_ = 0;
  isAppended_ = false;
  fixups_.clear();
  labels_.clear();
  shortJumps_.clear();
  // The first pool of each kind is the one new records go into: keep it,
  // emptied; pools adopted from appended segments go.
  auto keepFirst = [](auto& pools) {
    if (pools.empty()) return;
    // Dropping the adopted pools destroys their records, and clear then empties the kept one, so
    // no earlier record pointer may be used afterwards.
    pools.resize(1);
    pools.front()->clear();
  };
  keepFirst(labelPools_);
  keepFirst(fixupPools_);
  keepFirst(jumpPools_);
}

Segment* Segment::append(Segment* other) {
  checkAlive();
  other->checkAlive();
  QKRN_DEBUG_ASSERT(!other->isBound());
  if (other == this) AsmError::error("Cannot append a segment to itself");
  int32_t offset = length_;
  // Copied first: if the joined length is over the limit, this fails before any record has changed
  // owner. No padding is added between the two parts.
  addBytes(other->bytes());
  for (Label* l : other->labels_) {
    l->moveTo(this, offset);
    labels_.push_back(l);
  }
  for (Fixup* f : other->fixups_) {
    f->segment_ = this;
    f->offset_ += offset;
    fixups_.push_back(f);
  }
  // The other's jumps lie behind all of this segment's code, so adding them at the end keeps the
  // list in code order.
  shortJumps_.insert(shortJumps_.end(), other->shortJumps_.begin(), other->shortJumps_.end());
  // Moves ownership of the pools, not the records, so pointers to the other's labels, fixups and
  // jumps stay valid for as long as this segment keeps them.
  for (auto& pool : other->labelPools_) labelPools_.push_back(std::move(pool));
  for (auto& pool : other->fixupPools_) fixupPools_.push_back(std::move(pool));
  for (auto& pool : other->jumpPools_) jumpPools_.push_back(std::move(pool));
  other->isAppended_ = true;
  other->bytes_.reset();
  other->capacity_ = 0;
  other->length_ = 0;
  other->alignment_ = 0;
  other->symbol_ = nullptr;
  other->fixups_.clear();
  other->labels_.clear();
  other->shortJumps_.clear();
  other->labelPools_.clear();
  other->fixupPools_.clear();
  other->jumpPools_.clear();
  return this;
}

std::string Segment::toString() const {
  return "Segment";
}

}  // namespace qkrn::assembler::bytes
