// One piece of machine code or data while it is assembled: a growable byte
// buffer, the labels that mark positions in it, the fixups that refer to
// symbols whose address is still open, and the short jumps that relaxation may
// lengthen.
//
// The segment owns its labels, fixups and short jumps; they keep their
// addresses for the segment's life, and `append` hands them to the joined
// segment. Every read, write and patch is checked against the written bytes in
// every build, as is any use of a segment after it has been appended.
//
// Relaxation (`transformShortJumps`) moves code but does not re-pad what
// `align` wrote before a lengthened jump: alignment holds only for code that
// no lengthened jump precedes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "assembler/Symbol.h"
#include "assembler/bytes/Fixup.h"
#include "assembler/bytes/RecordPool.h"
#include "assembler/bytes/SegmentLabel.h"
#include "assembler/bytes/ShortJump.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::bytes {

class QKRN_EXPORT Segment {
 public:
  using Label = SegmentLabel;
  static constexpr int32_t DEFAULT_INITIAL_CAPACITY = 32;
  static constexpr int32_t MAX_LENGTH = INT32_MAX;

  Segment();
  explicit Segment(int32_t capacity);
  explicit Segment(Symbol* s);
  virtual ~Segment();
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;

  // Writing, little-endian, at the end.
  void addByte(int32_t b) {
    QKRN_DEBUG_ASSERT(b >= 0 && b <= 255);
    if (length_ >= capacity_) ensureCapacity(1);
    bytes_[length_++] = static_cast<uint8_t>(b);
  }
  void addWord(int32_t w);
  void addDWord(int32_t d) {
    if (capacity_ - length_ < 4) ensureCapacity(4);
    uint32_t u = static_cast<uint32_t>(d);
    uint8_t* p = bytes_.get() + length_;
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
    length_ += 4;
  }
  void addQWord(int64_t q);
  void addBytes(std::span<const uint8_t> bs);
  // A few bytes (at most kFewBytes) at once: the encoder's parts of one
  // instruction. `b` holds kFewBytes readable bytes, of which the first `n`
  // are written: with room to spare the whole block is copied in one move
  // and only `n` of it counts as written.
  static constexpr int32_t kFewBytes = 16;
  void addFew(const uint8_t* b, int32_t n) {
    QKRN_DEBUG_ASSERT(n >= 0 && n <= kFewBytes);
    uint8_t* p;
    if (capacity_ - length_ >= kFewBytes) {
      p = bytes_.get() + length_;
      std::memcpy(p, b, kFewBytes);
    } else {
      ensureCapacity(n);
      p = bytes_.get() + length_;
      for (int32_t i = 0; i < n; ++i) p[i] = b[i];
    }
    length_ += n;
  }
  // An opcode of one to three bytes, most significant first.
  void addOpcode(int32_t op) {
    QKRN_DEBUG_ASSERT(op >= 0);
    if (op <= 0xFF) return addByte(op);
    addEscapedOpcode(op);
  }

  // Reading and patching inside the written bytes.
  int32_t getByte(int32_t p) const;
  int32_t getUByte(int32_t p) const;
  int32_t getWord(int32_t p) const;
  int32_t getUWord(int32_t p) const;
  int32_t getDWord(int32_t p) const;
  int64_t getQWord(int32_t p) const;
  void setByte(int32_t p, int32_t v);
  void setWord(int32_t p, int32_t v);
  void setDWord(int32_t p, int32_t v);
  void setQWord(int32_t p, int64_t v);
  // The signed byte plus delta must fit a signed byte ("BYTE value exceeds
  // bounds" otherwise).
  void patchByte(int32_t p, int32_t delta);
  void patchDWord(int32_t p, int32_t delta);
  void patchQWord(int32_t p, int64_t delta);

  int32_t length() const { return length_; }
  int32_t getCurrentPosition() const { return length_; }
  const uint8_t* getBytesPointer() const { return bytes_.get(); }
  std::span<const uint8_t> bytes() const { return {bytes_.get(), static_cast<size_t>(length_)}; }
  int32_t capacity() const { return capacity_; }
  virtual int32_t getAlignment() const;
  virtual void setAlignment(int32_t alignment);

  // Labels.
  virtual Label* newLabel();
  virtual Label* newBoundLabel();
  virtual Label* newBoundLabel(int32_t position);
  virtual void bindLabel(Label* l, int32_t position);
  virtual int32_t getLabelPosition(assembler::Label* l) const;
  const std::vector<Label*>& labels() const { return labels_; }

  // The symbol of the segment's start address once placed.
  virtual void bind(Symbol* s);
  virtual bool isBound() const;
  virtual Symbol* getSymbol() const;

  // Fixups and short jumps.
  virtual Fixup* addFixup(Fixup::Kind kind, Symbol* target);
  // A fixup whose field starts at `position` in the written bytes (copied
  // code whose fields are already there); the field must fit them.
  Fixup* addFixupAt(Fixup::Kind kind, Symbol* target, int32_t position);
  virtual std::vector<Fixup*>& getFixups();
  virtual void addShortJump(Label* opcodeLabel, Fixup* fixup, int32_t longOpcode);
  const std::vector<ShortJump*>& getShortJumps() const { return shortJumps_; }
  // True when the fixup is finished and may be dropped.
  virtual bool tryResolveFixup(Fixup* f, bool strict);
  virtual void resolveFixups(bool strict);
  virtual void transformShortJumps();
  virtual Segment* append(Segment* other);
  bool isAppended() const { return isAppended_; }

  // Empties the segment for new code: no bytes, labels, fixups or short
  // jumps, no symbol and no alignment; the buffer and the record storage are
  // kept for reuse. Every label, fixup and short jump the segment made before
  // is gone. A segment that was appended becomes usable again.
  void reset();

  virtual std::string toString() const;

 private:
  // Checked on every use; the failures are out of line.
  void checkAlive() const {
    if (isAppended_) [[unlikely]]
      usedAfterAppend();
  }
  [[noreturn]] static void usedAfterAppend();
  void addEscapedOpcode(int32_t op);
  // A fixup whose source label is made at `position`.
  Fixup* addFixupFrom(Fixup::Kind kind, int32_t position, Symbol* target);
  void ensureCapacity(int32_t n);
  void checkRange(int32_t p, int32_t n) const {
    checkAlive();
    if (p < 0 || static_cast<int64_t>(p) + n > length_) [[unlikely]]
      outsideWrittenBytes(p);
  }
  [[noreturn]] static void outsideWrittenBytes(int32_t p);
  void sortLabels();
  void convertLongJumps(const std::vector<ShortJump*>& longJumps, std::vector<Fixup*>& replaced);

  // The byte buffer lives on the kernel allocator; failure is fatal.
  struct BufferRelease {
    void operator()(uint8_t* p) const noexcept;
  };
  using Buffer = std::unique_ptr<uint8_t[], BufferRelease>;
  static Buffer newBuffer(int64_t size);

  Buffer bytes_;
  int32_t capacity_ = 0;
  int32_t length_ = 0;
  Symbol* symbol_ = nullptr;
  std::vector<Fixup*> fixups_;
  std::vector<Label*> labels_;
  std::vector<ShortJump*> shortJumps_;
  int32_t alignment_ = 0;
  bool isAppended_ = false;

  // Record storage at stable addresses; appending adopts the other's pools.
  std::vector<std::unique_ptr<RecordPool<Label>>> labelPools_;
  std::vector<std::unique_ptr<RecordPool<Fixup>>> fixupPools_;
  std::vector<std::unique_ptr<RecordPool<ShortJump>>> jumpPools_;
};

}  // namespace qkrn::assembler::bytes
