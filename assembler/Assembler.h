// The typed, instruction-level interface of the assembler: one operation per
// mnemonic and operand shape, each handing its instruction and operands,
// unchanged and in order, to the emitter. The same calls give machine code
// through a ByteEmitter or a listing through a TextEmitter. The mnemonics that
// are reserved words in C++ carry a trailing underscore: and_, or_, xor_, not_.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "assembler/Emitter.h"
#include "assembler/md/instructions/FPUInstruction.h"
#include "assembler/md/instructions/GeneralPurposeInstruction.h"
#include "assembler/md/instructions/SSEInstruction.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler {

// Keeps no state but the emitter pointer: positions, labels and output all belong to the emitter.
// Calls take one of two routes. Most instructions go through emitOperands, which wraps the
// arguments as md::Operand values and calls Emitter::emit. Labels, data, cmp, mov, lea, direct
// jumps, calls, push, pop and ret go to an emitter method of their own, apart from a few operand
// shapes of cmp, mov and lea. Operands follow Intel order, destination first.
class QKRN_EXPORT Assembler {
 public:
  using AddrMode = md::AddrMode;
  using CC = md::CC;
  using FPUCC = md::FPUCC;
  using FPURegister = md::FPURegister;
  using GPR = md::GPR;
  using Number = md::Number;
  using Register = md::Register;
  using Register16 = md::Register16;
  using Register8 = md::Register8;
  using XMM = md::XMM;
  using GeneralPurposeInstruction = md::instructions::GeneralPurposeInstruction;
  using FPUInstruction = md::instructions::FPUInstruction;
  using SSEInstruction = md::instructions::SSEInstruction;

  // Throws AsmError when the emitter is null. The pointer is stored as it is and never deleted
  // here, so the emitter must outlive every call made through this object.
  explicit Assembler(Emitter* emitter);
  virtual ~Assembler();
  // A copy would hold the same emitter pointer, and two objects would write into one stream.
  // Declaring these also removes the implicit moves, so an assembler stays where it was built.
  Assembler(const Assembler&) = delete;
  Assembler& operator=(const Assembler&) = delete;

  // The inline methods below read emitter_ directly, so an override changes what callers of
  // getEmitter receive, not where instructions go.
  virtual Emitter* getEmitter() const { return emitter_; }
  // Asked of the emitter on every call rather than cached, so instructions emitted on it by other
  // means are counted too.
  int32_t getCurrentPosition() { return emitter_->getCurrentPosition(); }
  Width addressWidth() const { return emitter_->addressWidth(); }

  // Labels.
  Label* newLabel() { return emitter_->newLabel(nullptr); }
  // A forward jump takes a label from here, passes it to the jump, and calls bind once the target
  // is reached.
  Label* newLabel(const char* name) { return emitter_->newLabel(name); }
  // The shorter overloads fill in a null name or the current position and end in the two-argument
  // form, the one place that calls the emitter.
  Label* newBoundLabel() { return newBoundLabel(nullptr, getCurrentPosition()); }
  // A literal 0 selects this overload, as an exact match for int, so newBoundLabel(0) means
  // position 0 and not a null name.
  Label* newBoundLabel(int32_t position) { return newBoundLabel(nullptr, position); }
  Label* newBoundLabel(const char* name) { return newBoundLabel(name, getCurrentPosition()); }
  Label* newBoundLabel(const char* name, int32_t position) {
    return emitter_->newBoundLabel(name, position);
  }
  // Reads the position at the time of the call: with the emitter at 40 this is bind(label, 40). It
  // must therefore come after the code that precedes the target.
  void bind(Label* label) { bind(label, getCurrentPosition()); }
  void bind(Label* label, int32_t position) { emitter_->bind(label, position); }

  // Data, layout and comments.
  void db(int32_t value) { emitter_->db(value); }
  // The parameter is wider than the word the mnemonic names, and it is handed on whole; no
  // narrowing or range check happens at this level.
  void dw(int32_t value) { emitter_->dw(value); }
  void dd(int32_t value) { emitter_->dd(value); }
  void dd(const Number& value) { emitter_->dd(value); }
  // An int argument is widened with its sign, so dq(-1) passes a value with all 64 bits set.
  void dq(int64_t value) { emitter_->dq(value); }
  void dq(const Number& value) { emitter_->dq(value); }
  void data(const Number& value) { emitter_->data(value); }
  void align(Width width) { emitter_->align(width); }
  void comment(std::string_view text) { emitter_->comment(text); }

  // General-purpose instructions.
  void adc(const AddrMode& a1, int32_t imm2) {
    // ADC adds the carry flag as well, which chains wide additions: for 0x00000000FFFFFFFF + 1 in
    // 32-bit halves, add gives a low half of 0 with carry 1, and adc makes the high half 1.
    // Nothing between the two may change the carry.
    emitOperands(GeneralPurposeInstruction::ADC, a1, imm2);
  }
  // The two-operand arithmetic instructions come in shapes with at most one memory operand,
  // because x86 has no encoding for two.
  void adc(const AddrMode& a1, Register r2) {
    emitOperands(GeneralPurposeInstruction::ADC, a1, r2);
  }
  // Immediates are signed 32-bit values. With a 64-bit operand x86-64 sign-extends them, so a
  // constant outside that range has to be put in a register first.
  void adc(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::ADC, r1, imm2); }
  void adc(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::ADC, r1, a2);
  }
  void adc(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::ADC, r1, r2); }
  void add(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::ADD, a1, imm2);
  }
  void add(const AddrMode& a1, Register r2) {
    emitOperands(GeneralPurposeInstruction::ADD, a1, r2);
  }
  void add(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::ADD, r1, imm2); }
  void add(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::ADD, r1, a2);
  }
  void add(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::ADD, r1, r2); }
  void and_(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::AND, a1, imm2);
  }
  void and_(const AddrMode& a1, Register r2) {
    emitOperands(GeneralPurposeInstruction::AND, a1, r2);
  }
  // Sign extension makes negative masks work at any width: and_(r, -8) clears the low three bits,
  // turning 29 into 24.
  void and_(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::AND, r1, imm2); }
  void and_(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::AND, r1, a2);
  }
  void and_(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::AND, r1, r2); }
  // OR, like AND and XOR, clears the carry and overflow flags, so it cannot stand between an add
  // and the adc that depends on it.
  void or_(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::OR, a1, imm2);
  }
  void or_(const AddrMode& a1, Register r2) { emitOperands(GeneralPurposeInstruction::OR, a1, r2); }
  void or_(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::OR, r1, imm2); }
  void or_(Register r1, const AddrMode& a2) { emitOperands(GeneralPurposeInstruction::OR, r1, a2); }
  void or_(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::OR, r1, r2); }
  // SBB also subtracts the carry flag, here a borrow: for 0x0000000100000000 - 1, sub leaves
  // 0xFFFFFFFF in the low half with a borrow, and sbb makes the high half 1 - 0 - 1 = 0.
  void sbb(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::SBB, a1, imm2);
  }
  void sbb(const AddrMode& a1, Register r2) {
    emitOperands(GeneralPurposeInstruction::SBB, a1, r2);
  }
  void sbb(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::SBB, r1, imm2); }
  void sbb(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::SBB, r1, a2);
  }
  void sbb(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::SBB, r1, r2); }
  void sub(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::SUB, a1, imm2);
  }
  void sub(const AddrMode& a1, Register r2) {
    emitOperands(GeneralPurposeInstruction::SUB, a1, r2);
  }
  void sub(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::SUB, r1, imm2); }
  void sub(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::SUB, r1, a2);
  }
  void sub(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::SUB, r1, r2); }
  // TEST computes the AND for the flags alone and stores nothing. Testing a register against
  // itself sets the zero flag exactly when it holds 0.
  void test(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::TEST, a1, imm2);
  }
  void test(const AddrMode& a1, Register r2) {
    emitOperands(GeneralPurposeInstruction::TEST, a1, r2);
  }
  void test(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::TEST, r1, imm2); }
  // TEST is symmetric and x86 encodes just one register-and-memory form, so this shape and the one
  // with memory first name the same machine operation.
  void test(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::TEST, r1, a2);
  }
  void test(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::TEST, r1, r2); }
  void xor_(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::XOR, a1, imm2);
  }
  void xor_(const AddrMode& a1, Register r2) {
    emitOperands(GeneralPurposeInstruction::XOR, a1, r2);
  }
  void xor_(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::XOR, r1, imm2); }
  void xor_(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::XOR, r1, a2);
  }
  // XOR of a register with itself gives zero but overwrites the flags, so it must not come between
  // a compare and the jump or set that reads it.
  void xor_(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::XOR, r1, r2); }
  // The shapes with an int32_t or a register go to the emitter's own cmp, while the two Number
  // shapes below arrive through emit. An emitter that treats compares specially has to cover both.
  void cmp(const AddrMode& a1, int32_t imm2) { emitter_->cmp(a1, imm2); }
  void cmp(const AddrMode& a1, Register r2) { emitter_->cmp(a1, r2); }
  // The flags are those of r1 - imm2, with r1 left unchanged: for 3 against 5 the subtraction
  // borrows, so a following "less" or "below" condition holds.
  void cmp(Register r1, int32_t imm2) { emitter_->cmp(r1, imm2); }
  void cmp(Register r1, const AddrMode& a2) { emitter_->cmp(r1, a2); }
  void cmp(Register r1, Register r2) { emitter_->cmp(r1, r2); }
  void cmp(const AddrMode& a1, const Number& n2) {
    emitOperands(GeneralPurposeInstruction::CMP, a1, n2);
  }
  void cmp(Register r1, const Number& n2) { emitOperands(GeneralPurposeInstruction::CMP, r1, n2); }
  // Moves between registers and memory use the emitter's own mov; moves of constants take the
  // general route. MOV leaves the flags alone.
  void mov(const AddrMode& a1, Register r2) { emitter_->mov(a1, r2); }
  void mov(Register r1, const AddrMode& a2) { emitter_->mov(r1, a2); }
  void mov(Register r1, Register r2) { emitter_->mov(r1, r2); }
  // For a 64-bit store x86-64 keeps just 32 immediate bits and sign-extends them, so a wider
  // constant needs a register.
  void mov(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::MOV, a1, imm2);
  }
  void mov(const AddrMode& a1, const Number& n2) {
    emitOperands(GeneralPurposeInstruction::MOV, a1, n2);
  }
  // A register takes its constant as a Number, since there is no int32_t overload for it. On
  // x86-64, MOV to a register is the form that can carry a full 64-bit immediate.
  void mov(Register r1, const Number& n2) { emitOperands(GeneralPurposeInstruction::MOV, r1, n2); }
  // Copies the chosen bit to the carry flag. An immediate index is taken modulo the operand size:
  // index 35 on a 32-bit operand tests bit 3 of that same operand.
  void bt(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::BT, a1, imm2);
  }
  // With memory and a register index, the index is not reduced: 35 on a 32-bit operand reaches the
  // next doubleword and tests its bit 3. The access can therefore fall outside the addressed
  // operand.
  void bt(const AddrMode& a1, Register r2) { emitOperands(GeneralPurposeInstruction::BT, a1, r2); }
  void bt(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::BT, r1, imm2); }
  void bt(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::BT, r1, r2); }
  // BTC, BTR and BTS put the old bit in the carry flag, then invert, clear or set it. For 0b1010
  // and bit 1, btc gives 0b1000 with carry 1.
  void btc(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::BTC, a1, imm2);
  }
  void btc(const AddrMode& a1, Register r2) {
    emitOperands(GeneralPurposeInstruction::BTC, a1, r2);
  }
  void btc(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::BTC, r1, imm2); }
  void btc(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::BTC, r1, r2); }
  void btr(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::BTR, a1, imm2);
  }
  void btr(const AddrMode& a1, Register r2) {
    emitOperands(GeneralPurposeInstruction::BTR, a1, r2);
  }
  void btr(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::BTR, r1, imm2); }
  void btr(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::BTR, r1, r2); }
  // The carry tells whether the bit was already set. For memory shared between threads this read
  // and write are atomic only with lock() emitted just before.
  void bts(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::BTS, a1, imm2);
  }
  void bts(const AddrMode& a1, Register r2) {
    emitOperands(GeneralPurposeInstruction::BTS, a1, r2);
  }
  void bts(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::BTS, r1, imm2); }
  void bts(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::BTS, r1, r2); }
  // RCL rotates through the carry, so an 8-bit operand turns as nine bits: 0x80 with carry 1,
  // rotated by 1, becomes 0x01 with carry 1.
  void rcl(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::RCL, a1, imm2);
  }
  // x86 takes a variable shift or rotate count from CL. The parameter type does not express this,
  // so the caller has to pass that register.
  void rcl(const AddrMode& a1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::RCL, a1, count2);
  }
  void rcl(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::RCL, r1, imm2); }
  void rcl(Register r1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::RCL, r1, count2);
  }
  // RCR brings the carry in at the top, which lets a wide value shift right by one: for
  // 0x0000000100000000, shr on the high half leaves 0 with carry 1, and rcr makes the low half
  // 0x80000000.
  void rcr(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::RCR, a1, imm2);
  }
  void rcr(const AddrMode& a1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::RCR, a1, count2);
  }
  void rcr(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::RCR, r1, imm2); }
  void rcr(Register r1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::RCR, r1, count2);
  }
  // ROL leaves the carry out of the rotation, unlike RCL: an 8-bit 0x81 rotated by 1 becomes 0x03.
  void rol(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::ROL, a1, imm2);
  }
  void rol(const AddrMode& a1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::ROL, a1, count2);
  }
  void rol(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::ROL, r1, imm2); }
  void rol(Register r1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::ROL, r1, count2);
  }
  void ror(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::ROR, a1, imm2);
  }
  void ror(const AddrMode& a1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::ROR, a1, count2);
  }
  void ror(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::ROR, r1, imm2); }
  void ror(Register r1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::ROR, r1, count2);
  }
  // SAR copies the sign bit in and so rounds toward minus infinity: -7 shifted by 1 gives -4,
  // where idiv by 2 gives -3.
  void sar(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::SAR, a1, imm2);
  }
  void sar(const AddrMode& a1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::SAR, a1, count2);
  }
  void sar(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::SAR, r1, imm2); }
  void sar(Register r1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::SAR, r1, count2);
  }
  // x86 masks the count to 5 bits, or 6 for 64-bit operands, so shifting a 32-bit value by 33
  // shifts it by 1 and does not clear it.
  void shl(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::SHL, a1, imm2);
  }
  void shl(const AddrMode& a1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::SHL, a1, count2);
  }
  void shl(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::SHL, r1, imm2); }
  void shl(Register r1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::SHL, r1, count2);
  }
  // SHR fills with zeros and suits unsigned values: 0xFFFFFFF9 shifted by 1 becomes 0x7FFFFFFC.
  void shr(const AddrMode& a1, int32_t imm2) {
    emitOperands(GeneralPurposeInstruction::SHR, a1, imm2);
  }
  void shr(const AddrMode& a1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::SHR, a1, count2);
  }
  void shr(Register r1, int32_t imm2) { emitOperands(GeneralPurposeInstruction::SHR, r1, imm2); }
  void shr(Register r1, Register8 count2) {
    emitOperands(GeneralPurposeInstruction::SHR, r1, count2);
  }
  // Shifts a1 left and fills it from the top bits of r2, which stays unchanged: 0x00000001 with
  // 0x80000000 and count 4 gives 0x00000018. For a double-width left shift, do the high half
  // first, while the low half still holds its bits.
  void shld(const AddrMode& a1, Register r2, int32_t imm3) {
    emitOperands(GeneralPurposeInstruction::SHLD, a1, r2, imm3);
  }
  void shld(const AddrMode& a1, Register r2, Register8 count3) {
    emitOperands(GeneralPurposeInstruction::SHLD, a1, r2, count3);
  }
  void shld(Register r1, Register r2, int32_t imm3) {
    emitOperands(GeneralPurposeInstruction::SHLD, r1, r2, imm3);
  }
  void shld(Register r1, Register r2, Register8 count3) {
    emitOperands(GeneralPurposeInstruction::SHLD, r1, r2, count3);
  }
  // The mirror of shld, filling from the low bits of r2: 0x00000010 with 0x00000001 and count 4
  // gives 0x10000001. In a double-width right shift the low half goes first.
  void shrd(const AddrMode& a1, Register r2, int32_t imm3) {
    emitOperands(GeneralPurposeInstruction::SHRD, a1, r2, imm3);
  }
  void shrd(const AddrMode& a1, Register r2, Register8 count3) {
    emitOperands(GeneralPurposeInstruction::SHRD, a1, r2, count3);
  }
  void shrd(Register r1, Register r2, int32_t imm3) {
    emitOperands(GeneralPurposeInstruction::SHRD, r1, r2, imm3);
  }
  void shrd(Register r1, Register r2, Register8 count3) {
    emitOperands(GeneralPurposeInstruction::SHRD, r1, r2, count3);
  }
  // The dividend is implicit, EDX:EAX for a 32-bit divisor, so EDX must be set beforehand, to zero
  // for a plain 32-bit value. The quotient lands in EAX and the remainder in EDX. A zero divisor
  // or a quotient that does not fit raises a divide error.
  void div(const AddrMode& a1) { emitOperands(GeneralPurposeInstruction::DIV, a1); }
  void div(Register r1) { emitOperands(GeneralPurposeInstruction::DIV, r1); }
  // The signed form needs the dividend sign-extended first, with cdq for 32 bits or cqo for 64. It
  // truncates toward zero: -7 by 2 gives -3, remainder -1. The smallest integer divided by -1
  // overflows and faults.
  void idiv(const AddrMode& a1) { emitOperands(GeneralPurposeInstruction::IDIV, a1); }
  void idiv(Register r1) { emitOperands(GeneralPurposeInstruction::IDIV, r1); }
  // Multiplies the accumulator and writes a double-width product, so EDX is overwritten in the
  // 32-bit case: 0x80000000 times 2 leaves EDX = 1 and EAX = 0.
  void mul(const AddrMode& a1) { emitOperands(GeneralPurposeInstruction::MUL, a1); }
  void mul(Register r1) { emitOperands(GeneralPurposeInstruction::MUL, r1); }
  void neg(const AddrMode& a1) { emitOperands(GeneralPurposeInstruction::NEG, a1); }
  void neg(Register r1) { emitOperands(GeneralPurposeInstruction::NEG, r1); }
  // NOT changes no flags, whereas NEG sets them from 0 minus the operand.
  void not_(const AddrMode& a1) { emitOperands(GeneralPurposeInstruction::NOT, a1); }
  void not_(Register r1) { emitOperands(GeneralPurposeInstruction::NOT, r1); }
  // The one-operand form writes the double-width product to the implicit register pair, as mul
  // does. The forms with a destination register keep only the low half and report lost bits in
  // carry and overflow.
  void imul(const AddrMode& a1) { emitOperands(GeneralPurposeInstruction::IMUL, a1); }
  void imul(Register r1) { emitOperands(GeneralPurposeInstruction::IMUL, r1); }
  void imul(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::IMUL, r1, a2);
  }
  void imul(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::IMUL, r1, r2); }
  void imul(Register r1, const AddrMode& a2, int32_t imm3) {
    emitOperands(GeneralPurposeInstruction::IMUL, r1, a2, imm3);
  }
  void imul(Register r1, Register r2, int32_t imm3) {
    emitOperands(GeneralPurposeInstruction::IMUL, r1, r2, imm3);
  }
  // Finds the lowest set bit: 40, which is 0b101000, gives 3. For a source of 0 the zero flag is
  // set and the destination holds no usable result, so test for that case.
  void bsf(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::BSF, r1, a2);
  }
  void bsf(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::BSF, r1, r2); }
  // Finds the highest set bit, counted from bit 0, so 40 gives 5. A zero source needs the same
  // care as with bsf.
  void bsr(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::BSR, r1, a2);
  }
  void bsr(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::BSR, r1, r2); }
  // Widens with the sign, so a byte 0x80 becomes 0xFFFFFF80 in 32 bits, where movzx gives
  // 0x00000080.
  void movsx(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::MOVSX, r1, a2);
  }
  void movsx(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::MOVSX, r1, r2); }
  // Sign-extends 32 bits to 64. The unsigned counterpart needs no instruction of its own, as
  // writing a 32-bit register on x86-64 clears its upper half.
  void movsxd(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::MOVSXD, r1, a2);
  }
  void movsxd(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::MOVSXD, r1, r2); }
  void movzx(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::MOVZX, r1, a2);
  }
  void movzx(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::MOVZX, r1, r2); }
  // An argument of static type GPR uses the emitter's own lea; one typed as Register takes the
  // general route below. LEA computes the address without touching memory or flags.
  void lea(GPR g1, const AddrMode& a2) { emitter_->lea(g1, a2); }
  void lea(Register r1, const AddrMode& a2) {
    emitOperands(GeneralPurposeInstruction::LEA, r1, a2);
  }
  void xchg(Register r1, Register r2) { emitOperands(GeneralPurposeInstruction::XCHG, r1, r2); }
  // Reverses the byte order, 0x12345678 becoming 0x78563412. The result is undefined for a 16-bit
  // register.
  void bswap(Register r1) { emitOperands(GeneralPurposeInstruction::BSWAP, r1); }
  // The memory operand is read even when the condition is false, so the address must be valid in
  // both cases.
  void cmov(CC cc1, Register r2, const AddrMode& a3) {
    emitOperands(GeneralPurposeInstruction::CMOV, cc1, r2, a3);
  }
  void cmov(CC cc1, Register r2, Register r3) {
    emitOperands(GeneralPurposeInstruction::CMOV, cc1, r2, r3);
  }
  void set(CC cc1, const AddrMode& a2) { emitOperands(GeneralPurposeInstruction::SET, cc1, a2); }
  // Despite its name, count2 is the destination: it receives 1 or 0. The rest of the full register
  // keeps its old bits, so widen the result before using it as an integer.
  void set(CC cc1, Register8 count2) { emitOperands(GeneralPurposeInstruction::SET, cc1, count2); }
  void jcc(CC cc1, Symbol* target2) { emitter_->jcc(cc1, target2); }
  void jmp(Symbol* target1) { emitter_->jmp(target1); }
  // Jumps to the address stored at a1, not to a1 itself. Indirect jumps take the general route,
  // while a jump to a Symbol has its own emitter method.
  void jmp(const AddrMode& a1) { emitOperands(GeneralPurposeInstruction::JMP, a1); }
  void jmp(Register r1) { emitOperands(GeneralPurposeInstruction::JMP, r1); }
  // Unlike jmp, all three shapes of call go to the emitter's own method.
  void call(Symbol* target1) { emitter_->call(target1); }
  void call(const AddrMode& a1) { emitter_->call(a1); }
  void call(Register r1) { emitter_->call(r1); }
  void push(int32_t imm1) { emitter_->push(imm1); }
  void push(const AddrMode& a1) { emitter_->push(a1); }
  void push(GPR g1) { emitter_->push(g1); }
  void push(const Number& n1) { emitter_->push(n1); }
  void pop(const AddrMode& a1) { emitter_->pop(a1); }
  void pop(GPR g1) { emitter_->pop(g1); }
  // RET removes the return address and then popBytes more bytes, for conventions where the callee
  // clears its arguments: three 4-byte arguments need ret(12). The machine field for this count is
  // 16 bits, unsigned.
  void ret(int32_t popBytes) { emitter_->ret(popBytes); }
  // CBW, CWDE and CDQE widen within the accumulator: AL to AX, AX to EAX, EAX to RAX.
  void cbw() { emitOperands(GeneralPurposeInstruction::CBW); }
  void cwde() { emitOperands(GeneralPurposeInstruction::CWDE); }
  void cdqe() { emitOperands(GeneralPurposeInstruction::CDQE); }
  // CWD, CDQ and CQO instead fill DX, EDX or RDX with the accumulator's sign, ready for idiv. They
  // overwrite whatever that register held.
  void cwd() { emitOperands(GeneralPurposeInstruction::CWD); }
  void cdq() { emitOperands(GeneralPurposeInstruction::CDQ); }
  void cqo() { emitOperands(GeneralPurposeInstruction::CQO); }
  void movsb() { emitOperands(GeneralPurposeInstruction::MOVSB); }
  void movsw() { emitOperands(GeneralPurposeInstruction::MOVSW); }
  // Without operands this is the string move of a doubleword, with implicit source and destination
  // index registers. The overloads with an XMM operand further down are the SSE scalar move.
  void movsd() { emitOperands(GeneralPurposeInstruction::MOVSD); }
  void movsq() { emitOperands(GeneralPurposeInstruction::MOVSQ); }
  void nop() { emitOperands(GeneralPurposeInstruction::NOP); }
  void pushf() { emitOperands(GeneralPurposeInstruction::PUSHF); }
  // A prefix applies to the instruction emitted next, so nothing may come in between. LOCK is
  // valid only with certain read-modify-write instructions that have a memory destination. The two
  // prefixes are virtual, so a derived class can intercept them; the other instruction methods
  // cannot be overridden.
  virtual void lock() { emitOperands(GeneralPurposeInstruction::LOCK); }
  // Repeats a following string move as often as the count register says; a count of 0 moves
  // nothing.
  virtual void rep() { emitOperands(GeneralPurposeInstruction::REP); }

  // x87 instructions.
  void f2xm1() { emitOperands(FPUInstruction::F2XM1); }
  void fabs() { emitOperands(FPUInstruction::FABS); }
  void fchs() { emitOperands(FPUInstruction::FCHS); }
  // Compares ST(0) with ST(1) and pops both. The result goes to the x87 status word, so a branch
  // on it needs fnstsw first.
  void fcompp() { emitOperands(FPUInstruction::FCOMPP); }
  void fcos() { emitOperands(FPUInstruction::FCOS); }
  // Loading a constant pushes it, so the eight-register x87 stack must have a free slot.
  void fld1() { emitOperands(FPUInstruction::FLD1); }
  void fldl2e() { emitOperands(FPUInstruction::FLDL2E); }
  void fldl2t() { emitOperands(FPUInstruction::FLDL2T); }
  void fldlg2() { emitOperands(FPUInstruction::FLDLG2); }
  void fldln2() { emitOperands(FPUInstruction::FLDLN2); }
  void fldpi() { emitOperands(FPUInstruction::FLDPI); }
  void fldz() { emitOperands(FPUInstruction::FLDZ); }
  void fpatan() { emitOperands(FPUInstruction::FPATAN); }
  // FPREM truncates the quotient and FPREM1 rounds it to nearest: for 5 and 3 they leave 2 and -1.
  // One step may reduce only partly; the C2 status bit then stays set and the instruction must be
  // repeated.
  void fprem() { emitOperands(FPUInstruction::FPREM); }
  void fprem1() { emitOperands(FPUInstruction::FPREM1); }
  // Leaves the tangent and then pushes 1.0 above it, which the caller has to pop.
  void fptan() { emitOperands(FPUInstruction::FPTAN); }
  void frndint() { emitOperands(FPUInstruction::FRNDINT); }
  void fscale() { emitOperands(FPUInstruction::FSCALE); }
  void fsin() { emitOperands(FPUInstruction::FSIN); }
  // Replaces ST(0) with the sine and pushes the cosine, so the cosine ends up on top.
  void fsincos() { emitOperands(FPUInstruction::FSINCOS); }
  void fsqrt() { emitOperands(FPUInstruction::FSQRT); }
  void ftst() { emitOperands(FPUInstruction::FTST); }
  void fucompp() { emitOperands(FPUInstruction::FUCOMPP); }
  void fxam() { emitOperands(FPUInstruction::FXAM); }
  void fxtract() { emitOperands(FPUInstruction::FXTRACT); }
  void fyl2x() { emitOperands(FPUInstruction::FYL2X); }
  void fyl2xp1() { emitOperands(FPUInstruction::FYL2XP1); }
  void fadd(const AddrMode& a1) { emitOperands(FPUInstruction::FADD, a1); }
  // In the two-register forms x87 requires one of the registers to be ST(0).
  void fadd(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FADD, f1, f2); }
  void fdiv(const AddrMode& a1) { emitOperands(FPUInstruction::FDIV, a1); }
  void fdiv(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FDIV, f1, f2); }
  // The reversed form swaps the operands: with ST(0) = 2 and 10 in memory, fdiv gives 0.2 and
  // fdivr gives 5.
  void fdivr(const AddrMode& a1) { emitOperands(FPUInstruction::FDIVR, a1); }
  void fdivr(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FDIVR, f1, f2); }
  void fmul(const AddrMode& a1) { emitOperands(FPUInstruction::FMUL, a1); }
  void fmul(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FMUL, f1, f2); }
  void fsub(const AddrMode& a1) { emitOperands(FPUInstruction::FSUB, a1); }
  void fsub(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FSUB, f1, f2); }
  void fsubr(const AddrMode& a1) { emitOperands(FPUInstruction::FSUBR, a1); }
  void fsubr(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FSUBR, f1, f2); }
  void faddp() { emitOperands(FPUInstruction::FADDP); }
  void faddp(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FADDP, f1, f2); }
  void fdivp() { emitOperands(FPUInstruction::FDIVP); }
  void fdivp(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FDIVP, f1, f2); }
  void fdivrp() { emitOperands(FPUInstruction::FDIVRP); }
  void fdivrp(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FDIVRP, f1, f2); }
  void fmulp() { emitOperands(FPUInstruction::FMULP); }
  void fmulp(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FMULP, f1, f2); }
  void fsubp() { emitOperands(FPUInstruction::FSUBP); }
  void fsubp(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FSUBP, f1, f2); }
  void fsubrp() { emitOperands(FPUInstruction::FSUBRP); }
  void fsubrp(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FSUBRP, f1, f2); }
  void fcom() { emitOperands(FPUInstruction::FCOM); }
  void fcom(const AddrMode& a1) { emitOperands(FPUInstruction::FCOM, a1); }
  void fcom(FPURegister f1) { emitOperands(FPUInstruction::FCOM, f1); }
  void fcomp() { emitOperands(FPUInstruction::FCOMP); }
  void fcomp(const AddrMode& a1) { emitOperands(FPUInstruction::FCOMP, a1); }
  void fcomp(FPURegister f1) { emitOperands(FPUInstruction::FCOMP, f1); }
  void fucom() { emitOperands(FPUInstruction::FUCOM); }
  void fucom(FPURegister f1) { emitOperands(FPUInstruction::FUCOM, f1); }
  void fucomp() { emitOperands(FPUInstruction::FUCOMP); }
  void fucomp(FPURegister f1) { emitOperands(FPUInstruction::FUCOMP, f1); }
  void fxch() { emitOperands(FPUInstruction::FXCH); }
  void fxch(FPURegister f1) { emitOperands(FPUInstruction::FXCH, f1); }
  // Writes the result straight to the zero, parity and carry flags, so no status word is needed.
  // If either operand is a NaN, all three are set; check parity before trusting "equal" or
  // "below".
  void fcomi(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FCOMI, f1, f2); }
  void fcomip(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FCOMIP, f1, f2); }
  void fucomi(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FUCOMI, f1, f2); }
  void fucomip(FPURegister f1, FPURegister f2) { emitOperands(FPUInstruction::FUCOMIP, f1, f2); }
  void fld(const AddrMode& a1) { emitOperands(FPUInstruction::FLD, a1); }
  void fld(FPURegister f1) { emitOperands(FPUInstruction::FLD, f1); }
  void fst(const AddrMode& a1) { emitOperands(FPUInstruction::FST, a1); }
  void fst(FPURegister f1) { emitOperands(FPUInstruction::FST, f1); }
  void fstp(const AddrMode& a1) { emitOperands(FPUInstruction::FSTP, a1); }
  // Stores, then pops. With ST(0) as its operand it simply discards the top of the stack.
  void fstp(FPURegister f1) { emitOperands(FPUInstruction::FSTP, f1); }
  void fiadd(const AddrMode& a1) { emitOperands(FPUInstruction::FIADD, a1); }
  void ficom(const AddrMode& a1) { emitOperands(FPUInstruction::FICOM, a1); }
  void ficomp(const AddrMode& a1) { emitOperands(FPUInstruction::FICOMP, a1); }
  void fidiv(const AddrMode& a1) { emitOperands(FPUInstruction::FIDIV, a1); }
  void fidivr(const AddrMode& a1) { emitOperands(FPUInstruction::FIDIVR, a1); }
  void fild(const AddrMode& a1) { emitOperands(FPUInstruction::FILD, a1); }
  void fimul(const AddrMode& a1) { emitOperands(FPUInstruction::FIMUL, a1); }
  void fist(const AddrMode& a1) { emitOperands(FPUInstruction::FIST, a1); }
  void fistp(const AddrMode& a1) { emitOperands(FPUInstruction::FISTP, a1); }
  // Truncates whatever the rounding mode is, whereas fist and fistp follow the control word.
  void fisttp(const AddrMode& a1) { emitOperands(FPUInstruction::FISTTP, a1); }
  void fisub(const AddrMode& a1) { emitOperands(FPUInstruction::FISUB, a1); }
  void fisubr(const AddrMode& a1) { emitOperands(FPUInstruction::FISUBR, a1); }
  // The control word holds rounding, precision and exception masks. Save it with fnstcw before a
  // change and load the saved value afterwards, or later x87 code runs with the new settings.
  void fldcw(const AddrMode& a1) { emitOperands(FPUInstruction::FLDCW, a1); }
  void fnstcw(const AddrMode& a1) { emitOperands(FPUInstruction::FNSTCW, a1); }
  void fnstsw(Register16 r1) { emitOperands(FPUInstruction::FNSTSW, r1); }
  // FCMOV tests the carry, zero and parity flags only, hence a condition type of its own. The
  // destination is ST(0).
  void fcmov(FPUCC cc1, FPURegister f2, FPURegister f3) {
    emitOperands(FPUInstruction::FCMOV, cc1, f2, f3);
  }

  // SSE instructions.
  void addsd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::ADDSD, x1, a2); }
  // Scalar arithmetic works on the low element; the upper bits of x1 are kept.
  void addsd(XMM x1, XMM x2) { emitOperands(SSEInstruction::ADDSD, x1, x2); }
  void addss(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::ADDSS, x1, a2); }
  void addss(XMM x1, XMM x2) { emitOperands(SSEInstruction::ADDSS, x1, x2); }
  // The packed logical instructions work on all 128 bits, so a memory operand must be 16 bytes
  // long and 16-byte aligned.
  void andpd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::ANDPD, x1, a2); }
  void andpd(XMM x1, XMM x2) { emitOperands(SSEInstruction::ANDPD, x1, x2); }
  void andps(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::ANDPS, x1, a2); }
  void andps(XMM x1, XMM x2) { emitOperands(SSEInstruction::ANDPS, x1, x2); }
  // Sets flags as an unsigned compare would, so use "above" and "below" conditions after it. A NaN
  // sets zero, parity and carry. The ucomi forms differ in raising the invalid exception for
  // signaling NaNs only.
  void comisd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::COMISD, x1, a2); }
  void comisd(XMM x1, XMM x2) { emitOperands(SSEInstruction::COMISD, x1, x2); }
  void comiss(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::COMISS, x1, a2); }
  void comiss(XMM x1, XMM x2) { emitOperands(SSEInstruction::COMISS, x1, x2); }
  void cvtsd2ss(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::CVTSD2SS, x1, a2); }
  void cvtsd2ss(XMM x1, XMM x2) { emitOperands(SSEInstruction::CVTSD2SS, x1, x2); }
  void cvtss2sd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::CVTSS2SD, x1, a2); }
  void cvtss2sd(XMM x1, XMM x2) { emitOperands(SSEInstruction::CVTSS2SD, x1, x2); }
  void divsd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::DIVSD, x1, a2); }
  void divsd(XMM x1, XMM x2) { emitOperands(SSEInstruction::DIVSD, x1, x2); }
  void divss(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::DIVSS, x1, a2); }
  void divss(XMM x1, XMM x2) { emitOperands(SSEInstruction::DIVSS, x1, x2); }
  void mulsd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::MULSD, x1, a2); }
  void mulsd(XMM x1, XMM x2) { emitOperands(SSEInstruction::MULSD, x1, x2); }
  void mulss(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::MULSS, x1, a2); }
  void mulss(XMM x1, XMM x2) { emitOperands(SSEInstruction::MULSS, x1, x2); }
  void sqrtsd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::SQRTSD, x1, a2); }
  void sqrtsd(XMM x1, XMM x2) { emitOperands(SSEInstruction::SQRTSD, x1, x2); }
  void sqrtss(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::SQRTSS, x1, a2); }
  void sqrtss(XMM x1, XMM x2) { emitOperands(SSEInstruction::SQRTSS, x1, x2); }
  void subsd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::SUBSD, x1, a2); }
  void subsd(XMM x1, XMM x2) { emitOperands(SSEInstruction::SUBSD, x1, x2); }
  void subss(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::SUBSS, x1, a2); }
  void subss(XMM x1, XMM x2) { emitOperands(SSEInstruction::SUBSS, x1, x2); }
  void ucomisd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::UCOMISD, x1, a2); }
  void ucomisd(XMM x1, XMM x2) { emitOperands(SSEInstruction::UCOMISD, x1, x2); }
  void ucomiss(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::UCOMISS, x1, a2); }
  void ucomiss(XMM x1, XMM x2) { emitOperands(SSEInstruction::UCOMISS, x1, x2); }
  void xorpd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::XORPD, x1, a2); }
  void xorpd(XMM x1, XMM x2) { emitOperands(SSEInstruction::XORPD, x1, x2); }
  void xorps(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::XORPS, x1, a2); }
  void xorps(XMM x1, XMM x2) { emitOperands(SSEInstruction::XORPS, x1, x2); }
  void cvtsi2sd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::CVTSI2SD, x1, a2); }
  void cvtsi2sd(XMM x1, Register r2) { emitOperands(SSEInstruction::CVTSI2SD, x1, r2); }
  void cvtsi2ss(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::CVTSI2SS, x1, a2); }
  void cvtsi2ss(XMM x1, Register r2) { emitOperands(SSEInstruction::CVTSI2SS, x1, r2); }
  // Truncates toward zero, so -2.7 gives -2. A NaN or a value out of range gives the integer with
  // only its top bit set, 0x80000000 in 32 bits.
  void cvttsd2si(Register r1, const AddrMode& a2) {
    emitOperands(SSEInstruction::CVTTSD2SI, r1, a2);
  }
  void cvttsd2si(Register r1, XMM x2) { emitOperands(SSEInstruction::CVTTSD2SI, r1, x2); }
  void cvttss2si(Register r1, const AddrMode& a2) {
    emitOperands(SSEInstruction::CVTTSS2SI, r1, a2);
  }
  void cvttss2si(Register r1, XMM x2) { emitOperands(SSEInstruction::CVTTSS2SI, r1, x2); }
  void movapd(const AddrMode& a1, XMM x2) { emitOperands(SSEInstruction::MOVAPD, a1, x2); }
  void movapd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::MOVAPD, x1, a2); }
  void movapd(XMM x1, XMM x2) { emitOperands(SSEInstruction::MOVAPD, x1, x2); }
  void movaps(const AddrMode& a1, XMM x2) { emitOperands(SSEInstruction::MOVAPS, a1, x2); }
  void movaps(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::MOVAPS, x1, a2); }
  void movaps(XMM x1, XMM x2) { emitOperands(SSEInstruction::MOVAPS, x1, x2); }
  void movsd(const AddrMode& a1, XMM x2) { emitOperands(SSEInstruction::MOVSD, a1, x2); }
  // Loading from memory clears the upper half of x1, while the register form below replaces just
  // the low 64 bits. To copy a whole register use movapd or movaps.
  void movsd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::MOVSD, x1, a2); }
  void movsd(XMM x1, XMM x2) { emitOperands(SSEInstruction::MOVSD, x1, x2); }
  void movss(const AddrMode& a1, XMM x2) { emitOperands(SSEInstruction::MOVSS, a1, x2); }
  void movss(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::MOVSS, x1, a2); }
  void movss(XMM x1, XMM x2) { emitOperands(SSEInstruction::MOVSS, x1, x2); }
  void movd(const AddrMode& a1, XMM x2) { emitOperands(SSEInstruction::MOVD, a1, x2); }
  void movd(Register r1, XMM x2) { emitOperands(SSEInstruction::MOVD, r1, x2); }
  void movd(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::MOVD, x1, a2); }
  void movd(XMM x1, Register r2) { emitOperands(SSEInstruction::MOVD, x1, r2); }
  void movq(const AddrMode& a1, XMM x2) { emitOperands(SSEInstruction::MOVQ, a1, x2); }
  void movq(Register r1, XMM x2) { emitOperands(SSEInstruction::MOVQ, r1, x2); }
  void movq(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::MOVQ, x1, a2); }
  void movq(XMM x1, Register r2) { emitOperands(SSEInstruction::MOVQ, x1, r2); }
  // Has no alignment requirement, unlike movapd and movaps, which fault on an address that is not
  // a multiple of 16.
  void movdqu(const AddrMode& a1, XMM x2) { emitOperands(SSEInstruction::MOVDQU, a1, x2); }
  void movdqu(XMM x1, const AddrMode& a2) { emitOperands(SSEInstruction::MOVDQU, x1, a2); }
  void mfence() { emitOperands(SSEInstruction::MFENCE); }

 private:
  // The operands are made in place, in one array, for the emitter.
  template <typename... Args>
  void emitOperands(const md::Instruction& i, const Args&... args) {
    // Decided at compile time, because an array of zero operands would not be valid C++.
    if constexpr (sizeof...(Args) == 0) {
      emitter_->emit(i);
    } else {
      // The braces build the operands from left to right. The array lives on the stack for this
      // call only, so an emitter that needs operands later has to copy them.
      const md::Operand operands[] = {md::Operand(args)...};
      emitter_->emit(i, std::span<const md::Operand>(operands));
    }
  }

  // Not owned, and never null once the constructor has returned.
  Emitter* emitter_;
};

}  // namespace qkrn::assembler
