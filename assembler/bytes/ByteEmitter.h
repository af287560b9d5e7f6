// The emitter that writes x86 and x86-64 machine code into a code segment.
// Instructions handed to `emit` go to the instruction's format, which calls
// back one of the encoding primitives below; the most frequent instructions
// are encoded directly when their operands have the usual sizes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "assembler/Emitter.h"
#include "assembler/bytes/Segment.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::bytes {

class QKRN_EXPORT ByteEmitter : public Emitter {
 public:
  // The operand width of instructions whose operand size the mode fixes.
  static constexpr Width FIXED_WIDTH = Width::ZERO;
  static constexpr int REX_BASE = 0x40;

  explicit ByteEmitter(md::Feature::Set features, int32_t defaultSegmentSize = 32);
  ~ByteEmitter() override;

  // A new segment, owned by this emitter until tearDown or releaseSegment.
  void setUp(Symbol* s) override;
  using Emitter::setUp;
  // Continues writing at the end of a segment the caller owns.
  void setUp(Segment* s);
  // Forgets the segment. One the emitter made is emptied and reused by the
  // next setUp (or freed when its buffer grew large).
  void tearDown() override;
  Segment* getSegment() const { return seg_; }
  // Hands the segment that setUp(Symbol) made to the caller.
  std::unique_ptr<Segment> releaseSegment();

  void align(Width w) override;
  void bind(Label* l, int32_t position) override;
  void comment(std::string_view text) override;
  void data(const Number& value) override;
  void db(int32_t value) override;
  void dd(int32_t value) override;
  void dd(const Number& value) override;
  void dq(int64_t value) override;
  void dq(const Number& value) override;
  void dw(int32_t value) override;
  void emit(const Instruction& i) override;
  void emit(const Instruction& i, const Operand& a1) override;
  void emit(const Instruction& i, const Operand& a1, const Operand& a2) override;
  void emit(const Instruction& i, const Operand& a1, const Operand& a2, const Operand& a3) override;
  void emit(const Instruction& i, std::span<const Operand> args) override;
  int32_t getCurrentPosition() override;
  int32_t getLabelPosition(Label* l) override;
  Label* newLabel(const char* name) override;

  // Direct encodings of the frequent instructions.
  void call(Symbol* target) override;
  void call(const AddrMode& target) override;
  void call(Register target) override;
  void cmp(const AddrMode& a, int32_t imm) override;
  void cmp(const AddrMode& a, Register r) override;
  void cmp(Register r, int32_t imm) override;
  void cmp(Register r, const AddrMode& a) override;
  void cmp(Register r1, Register r2) override;
  void jcc(CC cc, Symbol* target) override;
  void jmp(Symbol* target) override;
  void lea(GPR r, const AddrMode& a) override;
  void mov(const AddrMode& a, Register r) override;
  void mov(Register r, const AddrMode& a) override;
  void mov(Register r1, Register r2) override;
  void pop(const AddrMode& a) override;
  void pop(GPR r) override;
  void push(int32_t imm) override;
  void push(const AddrMode& a) override;
  void push(GPR r) override;
  void push(const Number& imm) override;
  void ret(int32_t popBytes) override;

  // Encoding primitives.
  void formatB(int32_t b);
  void formatB(int32_t b1, int32_t b2);
  void formatB(std::span<const uint8_t> bytes);
  void formatB_I(int32_t op, const Number& imm, Width w);
  void formatS(int32_t op, Width w);
  void formatS_I(int32_t op, const Number& imm, Width w);
  void formatSR(int32_t op, Register r, Width w);
  void formatSR_I64(int32_t op, Register r, Width w, const Number& imm);
  void formatME(int32_t op, int ext, const AddrMode& m, Width w);
  void formatME_I(int32_t op, int ext, const AddrMode& m, Width w, const Number& imm, bool byteImm);
  void formatMR(int32_t op, Register r, const AddrMode& m, Width w);
  void formatMR_I(int32_t op, Register r, const AddrMode& m, Width w, const Number& imm,
                  bool byteImm);
  void formatJ_Fixup(int32_t op, Symbol* target);
  void formatJ_Fixup(int32_t shortOp, int32_t longOp, Symbol* target);

 private:
  Segment& seg() {
    if (seg_ == nullptr) notSetUp();
    return *seg_;
  }
  [[noreturn]] static void notSetUp();
  // The bytes of one instruction up to its immediate, gathered and written
  // to the segment at once; a symbol displacement is written with its fixup.
  struct Encoding {
    uint8_t bytes[Segment::kFewBytes] = {};
    int32_t n = 0;
    Symbol* symbol = nullptr;
    FixupKind symbolKind = FixupKind::OFFS32;
    int32_t symbolDisp = 0;
    void add(int32_t b) { bytes[n++] = static_cast<uint8_t>(b); }
    void addDWord(int32_t d) {
      const uint32_t u = static_cast<uint32_t>(d);
      add(u & 0xFF), add((u >> 8) & 0xFF), add((u >> 16) & 0xFF), add(u >> 24);
    }
    // One to three bytes, most significant first.
    void addOpcode(int32_t op);
  };

  bool usualAddressSize(const AddrMode& m) const;
  void prefixes(Encoding& e, const Register* r, const AddrMode* m, Width w) const;
  void modRM(Encoding& e, int g, const AddrMode& m, int immBytes) const;
  void write(const Encoding& e);
  // Writes the usual shapes at once (x86-64, one-byte opcode, 32- or 64-bit
  // or fixed width, a 32- or 64-bit register or [base + disp] operand);
  // false for any other shape, which the general path writes.
  bool plainModRM(int32_t op, int reg, const AddrMode& m, Width w);
  void group1(int ext, int accOpcode, const AddrMode& m, int32_t imm);
  bool tryArithmetic(const Instruction& i, std::span<const Operand> args);
  bool tryMoveImmediate(const Instruction& i, std::span<const Operand> args);
  bool tryScalarMove(const Instruction& i, std::span<const Operand> args);

  // The largest buffer a torn-down segment may keep for reuse.
  static constexpr int32_t kSpareCapacity = 64 * 1024;

  int32_t defaultSegmentSize_;
  Segment* seg_ = nullptr;
  std::unique_ptr<Segment> owned_;
  // The last torn-down segment, emptied, for the next setUp(Symbol).
  std::unique_ptr<Segment> spare_;
};

}  // namespace qkrn::assembler::bytes
