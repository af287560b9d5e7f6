// The typed, instruction-level interface of the assembler: one operation per
// mnemonic and operand shape, each handing its instruction and operands,
// unchanged and in order, to the emitter. The same calls give machine code
// through a ByteEmitter or a listing through a TextEmitter. The mnemonics that
// are reserved words in C++ carry a trailing underscore: and_, or_, xor_, not_.
#pragma once

#include <cstdint>
#include <string_view>

#include "assembler/Emitter.h"
#include "assembler/md/instructions/FPUInstruction.h"
#include "assembler/md/instructions/GeneralPurposeInstruction.h"
#include "assembler/md/instructions/SSEInstruction.h"
#include "runtime/common/Export.h"

namespace qkrn::assembler {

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

  explicit Assembler(Emitter* emitter);
  virtual ~Assembler();
  Assembler(const Assembler&) = delete;
  Assembler& operator=(const Assembler&) = delete;

  virtual Emitter* getEmitter() const { return emitter_; }
  int32_t getCurrentPosition() { return emitter_->getCurrentPosition(); }
  Width addressWidth() const { return emitter_->addressWidth(); }

  // Labels.
  Label* newLabel() { return emitter_->newLabel(nullptr); }
  Label* newLabel(const char* name) { return emitter_->newLabel(name); }
  Label* newBoundLabel() { return newBoundLabel(nullptr, getCurrentPosition()); }
  Label* newBoundLabel(int32_t position) { return newBoundLabel(nullptr, position); }
  Label* newBoundLabel(const char* name) { return newBoundLabel(name, getCurrentPosition()); }
  Label* newBoundLabel(const char* name, int32_t position) {
    return emitter_->newBoundLabel(name, position);
  }
  void bind(Label* label) { bind(label, getCurrentPosition()); }
  void bind(Label* label, int32_t position) { emitter_->bind(label, position); }

  // Data, layout and comments.
  void db(int32_t value) { emitter_->db(value); }
  void dw(int32_t value) { emitter_->dw(value); }
  void dd(int32_t value) { emitter_->dd(value); }
  void dd(const Number& value) { emitter_->dd(value); }
  void dq(int64_t value) { emitter_->dq(value); }
  void dq(const Number& value) { emitter_->dq(value); }
  void data(const Number& value) { emitter_->data(value); }
  void align(Width width) { emitter_->align(width); }
  void comment(std::string_view text) { emitter_->comment(text); }

  // General-purpose instructions.
  void adc(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::ADC, a1, imm2);
  }
  void adc(const AddrMode& a1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::ADC, a1, r2);
  }
  void adc(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::ADC, r1, imm2); }
  void adc(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::ADC, r1, a2);
  }
  void adc(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::ADC, r1, r2); }
  void add(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::ADD, a1, imm2);
  }
  void add(const AddrMode& a1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::ADD, a1, r2);
  }
  void add(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::ADD, r1, imm2); }
  void add(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::ADD, r1, a2);
  }
  void add(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::ADD, r1, r2); }
  void and_(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::AND, a1, imm2);
  }
  void and_(const AddrMode& a1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::AND, a1, r2);
  }
  void and_(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::AND, r1, imm2); }
  void and_(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::AND, r1, a2);
  }
  void and_(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::AND, r1, r2); }
  void or_(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::OR, a1, imm2);
  }
  void or_(const AddrMode& a1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::OR, a1, r2);
  }
  void or_(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::OR, r1, imm2); }
  void or_(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::OR, r1, a2);
  }
  void or_(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::OR, r1, r2); }
  void sbb(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::SBB, a1, imm2);
  }
  void sbb(const AddrMode& a1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::SBB, a1, r2);
  }
  void sbb(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::SBB, r1, imm2); }
  void sbb(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::SBB, r1, a2);
  }
  void sbb(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::SBB, r1, r2); }
  void sub(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::SUB, a1, imm2);
  }
  void sub(const AddrMode& a1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::SUB, a1, r2);
  }
  void sub(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::SUB, r1, imm2); }
  void sub(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::SUB, r1, a2);
  }
  void sub(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::SUB, r1, r2); }
  void test(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::TEST, a1, imm2);
  }
  void test(const AddrMode& a1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::TEST, a1, r2);
  }
  void test(Register r1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::TEST, r1, imm2);
  }
  void test(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::TEST, r1, a2);
  }
  void test(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::TEST, r1, r2); }
  void xor_(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::XOR, a1, imm2);
  }
  void xor_(const AddrMode& a1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::XOR, a1, r2);
  }
  void xor_(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::XOR, r1, imm2); }
  void xor_(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::XOR, r1, a2);
  }
  void xor_(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::XOR, r1, r2); }
  void cmp(const AddrMode& a1, int32_t imm2) { emitter_->cmp(a1, imm2); }
  void cmp(const AddrMode& a1, Register r2) { emitter_->cmp(a1, r2); }
  void cmp(Register r1, int32_t imm2) { emitter_->cmp(r1, imm2); }
  void cmp(Register r1, const AddrMode& a2) { emitter_->cmp(r1, a2); }
  void cmp(Register r1, Register r2) { emitter_->cmp(r1, r2); }
  void cmp(const AddrMode& a1, const Number& n2) {
    emitter_->emit(GeneralPurposeInstruction::CMP, a1, n2);
  }
  void cmp(Register r1, const Number& n2) {
    emitter_->emit(GeneralPurposeInstruction::CMP, r1, n2);
  }
  void mov(const AddrMode& a1, Register r2) { emitter_->mov(a1, r2); }
  void mov(Register r1, const AddrMode& a2) { emitter_->mov(r1, a2); }
  void mov(Register r1, Register r2) { emitter_->mov(r1, r2); }
  void mov(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::MOV, a1, imm2);
  }
  void mov(const AddrMode& a1, const Number& n2) {
    emitter_->emit(GeneralPurposeInstruction::MOV, a1, n2);
  }
  void mov(Register r1, const Number& n2) {
    emitter_->emit(GeneralPurposeInstruction::MOV, r1, n2);
  }
  void bt(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::BT, a1, imm2);
  }
  void bt(const AddrMode& a1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::BT, a1, r2);
  }
  void bt(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::BT, r1, imm2); }
  void bt(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::BT, r1, r2); }
  void btc(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::BTC, a1, imm2);
  }
  void btc(const AddrMode& a1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::BTC, a1, r2);
  }
  void btc(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::BTC, r1, imm2); }
  void btc(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::BTC, r1, r2); }
  void btr(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::BTR, a1, imm2);
  }
  void btr(const AddrMode& a1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::BTR, a1, r2);
  }
  void btr(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::BTR, r1, imm2); }
  void btr(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::BTR, r1, r2); }
  void bts(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::BTS, a1, imm2);
  }
  void bts(const AddrMode& a1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::BTS, a1, r2);
  }
  void bts(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::BTS, r1, imm2); }
  void bts(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::BTS, r1, r2); }
  void rcl(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::RCL, a1, imm2);
  }
  void rcl(const AddrMode& a1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::RCL, a1, count2);
  }
  void rcl(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::RCL, r1, imm2); }
  void rcl(Register r1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::RCL, r1, count2);
  }
  void rcr(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::RCR, a1, imm2);
  }
  void rcr(const AddrMode& a1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::RCR, a1, count2);
  }
  void rcr(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::RCR, r1, imm2); }
  void rcr(Register r1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::RCR, r1, count2);
  }
  void rol(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::ROL, a1, imm2);
  }
  void rol(const AddrMode& a1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::ROL, a1, count2);
  }
  void rol(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::ROL, r1, imm2); }
  void rol(Register r1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::ROL, r1, count2);
  }
  void ror(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::ROR, a1, imm2);
  }
  void ror(const AddrMode& a1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::ROR, a1, count2);
  }
  void ror(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::ROR, r1, imm2); }
  void ror(Register r1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::ROR, r1, count2);
  }
  void sar(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::SAR, a1, imm2);
  }
  void sar(const AddrMode& a1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::SAR, a1, count2);
  }
  void sar(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::SAR, r1, imm2); }
  void sar(Register r1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::SAR, r1, count2);
  }
  void shl(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::SHL, a1, imm2);
  }
  void shl(const AddrMode& a1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::SHL, a1, count2);
  }
  void shl(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::SHL, r1, imm2); }
  void shl(Register r1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::SHL, r1, count2);
  }
  void shr(const AddrMode& a1, int32_t imm2) {
    emitter_->emit(GeneralPurposeInstruction::SHR, a1, imm2);
  }
  void shr(const AddrMode& a1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::SHR, a1, count2);
  }
  void shr(Register r1, int32_t imm2) { emitter_->emit(GeneralPurposeInstruction::SHR, r1, imm2); }
  void shr(Register r1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::SHR, r1, count2);
  }
  void shld(const AddrMode& a1, Register r2, int32_t imm3) {
    emitter_->emit(GeneralPurposeInstruction::SHLD, a1, r2, imm3);
  }
  void shld(const AddrMode& a1, Register r2, Register8 count3) {
    emitter_->emit(GeneralPurposeInstruction::SHLD, a1, r2, count3);
  }
  void shld(Register r1, Register r2, int32_t imm3) {
    emitter_->emit(GeneralPurposeInstruction::SHLD, r1, r2, imm3);
  }
  void shld(Register r1, Register r2, Register8 count3) {
    emitter_->emit(GeneralPurposeInstruction::SHLD, r1, r2, count3);
  }
  void shrd(const AddrMode& a1, Register r2, int32_t imm3) {
    emitter_->emit(GeneralPurposeInstruction::SHRD, a1, r2, imm3);
  }
  void shrd(const AddrMode& a1, Register r2, Register8 count3) {
    emitter_->emit(GeneralPurposeInstruction::SHRD, a1, r2, count3);
  }
  void shrd(Register r1, Register r2, int32_t imm3) {
    emitter_->emit(GeneralPurposeInstruction::SHRD, r1, r2, imm3);
  }
  void shrd(Register r1, Register r2, Register8 count3) {
    emitter_->emit(GeneralPurposeInstruction::SHRD, r1, r2, count3);
  }
  void div(const AddrMode& a1) { emitter_->emit(GeneralPurposeInstruction::DIV, a1); }
  void div(Register r1) { emitter_->emit(GeneralPurposeInstruction::DIV, r1); }
  void idiv(const AddrMode& a1) { emitter_->emit(GeneralPurposeInstruction::IDIV, a1); }
  void idiv(Register r1) { emitter_->emit(GeneralPurposeInstruction::IDIV, r1); }
  void mul(const AddrMode& a1) { emitter_->emit(GeneralPurposeInstruction::MUL, a1); }
  void mul(Register r1) { emitter_->emit(GeneralPurposeInstruction::MUL, r1); }
  void neg(const AddrMode& a1) { emitter_->emit(GeneralPurposeInstruction::NEG, a1); }
  void neg(Register r1) { emitter_->emit(GeneralPurposeInstruction::NEG, r1); }
  void not_(const AddrMode& a1) { emitter_->emit(GeneralPurposeInstruction::NOT, a1); }
  void not_(Register r1) { emitter_->emit(GeneralPurposeInstruction::NOT, r1); }
  void imul(const AddrMode& a1) { emitter_->emit(GeneralPurposeInstruction::IMUL, a1); }
  void imul(Register r1) { emitter_->emit(GeneralPurposeInstruction::IMUL, r1); }
  void imul(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::IMUL, r1, a2);
  }
  void imul(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::IMUL, r1, r2); }
  void imul(Register r1, const AddrMode& a2, int32_t imm3) {
    emitter_->emit(GeneralPurposeInstruction::IMUL, r1, a2, imm3);
  }
  void imul(Register r1, Register r2, int32_t imm3) {
    emitter_->emit(GeneralPurposeInstruction::IMUL, r1, r2, imm3);
  }
  void bsf(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::BSF, r1, a2);
  }
  void bsf(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::BSF, r1, r2); }
  void bsr(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::BSR, r1, a2);
  }
  void bsr(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::BSR, r1, r2); }
  void movsx(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::MOVSX, r1, a2);
  }
  void movsx(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::MOVSX, r1, r2); }
  void movsxd(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::MOVSXD, r1, a2);
  }
  void movsxd(Register r1, Register r2) {
    emitter_->emit(GeneralPurposeInstruction::MOVSXD, r1, r2);
  }
  void movzx(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::MOVZX, r1, a2);
  }
  void movzx(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::MOVZX, r1, r2); }
  void lea(GPR g1, const AddrMode& a2) { emitter_->lea(g1, a2); }
  void lea(Register r1, const AddrMode& a2) {
    emitter_->emit(GeneralPurposeInstruction::LEA, r1, a2);
  }
  void xchg(Register r1, Register r2) { emitter_->emit(GeneralPurposeInstruction::XCHG, r1, r2); }
  void bswap(Register r1) { emitter_->emit(GeneralPurposeInstruction::BSWAP, r1); }
  void cmov(CC cc1, Register r2, const AddrMode& a3) {
    emitter_->emit(GeneralPurposeInstruction::CMOV, cc1, r2, a3);
  }
  void cmov(CC cc1, Register r2, Register r3) {
    emitter_->emit(GeneralPurposeInstruction::CMOV, cc1, r2, r3);
  }
  void set(CC cc1, const AddrMode& a2) { emitter_->emit(GeneralPurposeInstruction::SET, cc1, a2); }
  void set(CC cc1, Register8 count2) {
    emitter_->emit(GeneralPurposeInstruction::SET, cc1, count2);
  }
  void jcc(CC cc1, Symbol* target2) { emitter_->jcc(cc1, target2); }
  void jmp(Symbol* target1) { emitter_->jmp(target1); }
  void jmp(const AddrMode& a1) { emitter_->emit(GeneralPurposeInstruction::JMP, a1); }
  void jmp(Register r1) { emitter_->emit(GeneralPurposeInstruction::JMP, r1); }
  void call(Symbol* target1) { emitter_->call(target1); }
  void call(const AddrMode& a1) { emitter_->call(a1); }
  void call(Register r1) { emitter_->call(r1); }
  void push(int32_t imm1) { emitter_->push(imm1); }
  void push(const AddrMode& a1) { emitter_->push(a1); }
  void push(GPR g1) { emitter_->push(g1); }
  void push(const Number& n1) { emitter_->push(n1); }
  void pop(const AddrMode& a1) { emitter_->pop(a1); }
  void pop(GPR g1) { emitter_->pop(g1); }
  void ret(int32_t popBytes) { emitter_->ret(popBytes); }
  void cbw() { emitter_->emit(GeneralPurposeInstruction::CBW); }
  void cwde() { emitter_->emit(GeneralPurposeInstruction::CWDE); }
  void cdqe() { emitter_->emit(GeneralPurposeInstruction::CDQE); }
  void cwd() { emitter_->emit(GeneralPurposeInstruction::CWD); }
  void cdq() { emitter_->emit(GeneralPurposeInstruction::CDQ); }
  void cqo() { emitter_->emit(GeneralPurposeInstruction::CQO); }
  void movsb() { emitter_->emit(GeneralPurposeInstruction::MOVSB); }
  void movsw() { emitter_->emit(GeneralPurposeInstruction::MOVSW); }
  void movsd() { emitter_->emit(GeneralPurposeInstruction::MOVSD); }
  void movsq() { emitter_->emit(GeneralPurposeInstruction::MOVSQ); }
  void nop() { emitter_->emit(GeneralPurposeInstruction::NOP); }
  void pushf() { emitter_->emit(GeneralPurposeInstruction::PUSHF); }
  virtual void lock() { emitter_->emit(GeneralPurposeInstruction::LOCK); }
  virtual void rep() { emitter_->emit(GeneralPurposeInstruction::REP); }

  // x87 instructions.
  void f2xm1() { emitter_->emit(FPUInstruction::F2XM1); }
  void fabs() { emitter_->emit(FPUInstruction::FABS); }
  void fchs() { emitter_->emit(FPUInstruction::FCHS); }
  void fcompp() { emitter_->emit(FPUInstruction::FCOMPP); }
  void fcos() { emitter_->emit(FPUInstruction::FCOS); }
  void fld1() { emitter_->emit(FPUInstruction::FLD1); }
  void fldl2e() { emitter_->emit(FPUInstruction::FLDL2E); }
  void fldl2t() { emitter_->emit(FPUInstruction::FLDL2T); }
  void fldlg2() { emitter_->emit(FPUInstruction::FLDLG2); }
  void fldln2() { emitter_->emit(FPUInstruction::FLDLN2); }
  void fldpi() { emitter_->emit(FPUInstruction::FLDPI); }
  void fldz() { emitter_->emit(FPUInstruction::FLDZ); }
  void fpatan() { emitter_->emit(FPUInstruction::FPATAN); }
  void fprem() { emitter_->emit(FPUInstruction::FPREM); }
  void fprem1() { emitter_->emit(FPUInstruction::FPREM1); }
  void fptan() { emitter_->emit(FPUInstruction::FPTAN); }
  void frndint() { emitter_->emit(FPUInstruction::FRNDINT); }
  void fscale() { emitter_->emit(FPUInstruction::FSCALE); }
  void fsin() { emitter_->emit(FPUInstruction::FSIN); }
  void fsincos() { emitter_->emit(FPUInstruction::FSINCOS); }
  void fsqrt() { emitter_->emit(FPUInstruction::FSQRT); }
  void ftst() { emitter_->emit(FPUInstruction::FTST); }
  void fucompp() { emitter_->emit(FPUInstruction::FUCOMPP); }
  void fxam() { emitter_->emit(FPUInstruction::FXAM); }
  void fxtract() { emitter_->emit(FPUInstruction::FXTRACT); }
  void fyl2x() { emitter_->emit(FPUInstruction::FYL2X); }
  void fyl2xp1() { emitter_->emit(FPUInstruction::FYL2XP1); }
  void fadd(const AddrMode& a1) { emitter_->emit(FPUInstruction::FADD, a1); }
  void fadd(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FADD, f1, f2); }
  void fdiv(const AddrMode& a1) { emitter_->emit(FPUInstruction::FDIV, a1); }
  void fdiv(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FDIV, f1, f2); }
  void fdivr(const AddrMode& a1) { emitter_->emit(FPUInstruction::FDIVR, a1); }
  void fdivr(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FDIVR, f1, f2); }
  void fmul(const AddrMode& a1) { emitter_->emit(FPUInstruction::FMUL, a1); }
  void fmul(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FMUL, f1, f2); }
  void fsub(const AddrMode& a1) { emitter_->emit(FPUInstruction::FSUB, a1); }
  void fsub(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FSUB, f1, f2); }
  void fsubr(const AddrMode& a1) { emitter_->emit(FPUInstruction::FSUBR, a1); }
  void fsubr(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FSUBR, f1, f2); }
  void faddp() { emitter_->emit(FPUInstruction::FADDP); }
  void faddp(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FADDP, f1, f2); }
  void fdivp() { emitter_->emit(FPUInstruction::FDIVP); }
  void fdivp(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FDIVP, f1, f2); }
  void fdivrp() { emitter_->emit(FPUInstruction::FDIVRP); }
  void fdivrp(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FDIVRP, f1, f2); }
  void fmulp() { emitter_->emit(FPUInstruction::FMULP); }
  void fmulp(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FMULP, f1, f2); }
  void fsubp() { emitter_->emit(FPUInstruction::FSUBP); }
  void fsubp(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FSUBP, f1, f2); }
  void fsubrp() { emitter_->emit(FPUInstruction::FSUBRP); }
  void fsubrp(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FSUBRP, f1, f2); }
  void fcom() { emitter_->emit(FPUInstruction::FCOM); }
  void fcom(const AddrMode& a1) { emitter_->emit(FPUInstruction::FCOM, a1); }
  void fcom(FPURegister f1) { emitter_->emit(FPUInstruction::FCOM, f1); }
  void fcomp() { emitter_->emit(FPUInstruction::FCOMP); }
  void fcomp(const AddrMode& a1) { emitter_->emit(FPUInstruction::FCOMP, a1); }
  void fcomp(FPURegister f1) { emitter_->emit(FPUInstruction::FCOMP, f1); }
  void fucom() { emitter_->emit(FPUInstruction::FUCOM); }
  void fucom(FPURegister f1) { emitter_->emit(FPUInstruction::FUCOM, f1); }
  void fucomp() { emitter_->emit(FPUInstruction::FUCOMP); }
  void fucomp(FPURegister f1) { emitter_->emit(FPUInstruction::FUCOMP, f1); }
  void fxch() { emitter_->emit(FPUInstruction::FXCH); }
  void fxch(FPURegister f1) { emitter_->emit(FPUInstruction::FXCH, f1); }
  void fcomi(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FCOMI, f1, f2); }
  void fcomip(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FCOMIP, f1, f2); }
  void fucomi(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FUCOMI, f1, f2); }
  void fucomip(FPURegister f1, FPURegister f2) { emitter_->emit(FPUInstruction::FUCOMIP, f1, f2); }
  void fld(const AddrMode& a1) { emitter_->emit(FPUInstruction::FLD, a1); }
  void fld(FPURegister f1) { emitter_->emit(FPUInstruction::FLD, f1); }
  void fst(const AddrMode& a1) { emitter_->emit(FPUInstruction::FST, a1); }
  void fst(FPURegister f1) { emitter_->emit(FPUInstruction::FST, f1); }
  void fstp(const AddrMode& a1) { emitter_->emit(FPUInstruction::FSTP, a1); }
  void fstp(FPURegister f1) { emitter_->emit(FPUInstruction::FSTP, f1); }
  void fiadd(const AddrMode& a1) { emitter_->emit(FPUInstruction::FIADD, a1); }
  void ficom(const AddrMode& a1) { emitter_->emit(FPUInstruction::FICOM, a1); }
  void ficomp(const AddrMode& a1) { emitter_->emit(FPUInstruction::FICOMP, a1); }
  void fidiv(const AddrMode& a1) { emitter_->emit(FPUInstruction::FIDIV, a1); }
  void fidivr(const AddrMode& a1) { emitter_->emit(FPUInstruction::FIDIVR, a1); }
  void fild(const AddrMode& a1) { emitter_->emit(FPUInstruction::FILD, a1); }
  void fimul(const AddrMode& a1) { emitter_->emit(FPUInstruction::FIMUL, a1); }
  void fist(const AddrMode& a1) { emitter_->emit(FPUInstruction::FIST, a1); }
  void fistp(const AddrMode& a1) { emitter_->emit(FPUInstruction::FISTP, a1); }
  void fisttp(const AddrMode& a1) { emitter_->emit(FPUInstruction::FISTTP, a1); }
  void fisub(const AddrMode& a1) { emitter_->emit(FPUInstruction::FISUB, a1); }
  void fisubr(const AddrMode& a1) { emitter_->emit(FPUInstruction::FISUBR, a1); }
  void fldcw(const AddrMode& a1) { emitter_->emit(FPUInstruction::FLDCW, a1); }
  void fnstcw(const AddrMode& a1) { emitter_->emit(FPUInstruction::FNSTCW, a1); }
  void fnstsw(Register16 r1) { emitter_->emit(FPUInstruction::FNSTSW, r1); }
  void fcmov(FPUCC cc1, FPURegister f2, FPURegister f3) {
    emitter_->emit(FPUInstruction::FCMOV, cc1, f2, f3);
  }

  // SSE instructions.
  void addsd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::ADDSD, x1, a2); }
  void addsd(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::ADDSD, x1, x2); }
  void addss(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::ADDSS, x1, a2); }
  void addss(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::ADDSS, x1, x2); }
  void andpd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::ANDPD, x1, a2); }
  void andpd(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::ANDPD, x1, x2); }
  void andps(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::ANDPS, x1, a2); }
  void andps(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::ANDPS, x1, x2); }
  void comisd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::COMISD, x1, a2); }
  void comisd(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::COMISD, x1, x2); }
  void comiss(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::COMISS, x1, a2); }
  void comiss(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::COMISS, x1, x2); }
  void cvtsd2ss(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::CVTSD2SS, x1, a2); }
  void cvtsd2ss(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::CVTSD2SS, x1, x2); }
  void cvtss2sd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::CVTSS2SD, x1, a2); }
  void cvtss2sd(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::CVTSS2SD, x1, x2); }
  void divsd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::DIVSD, x1, a2); }
  void divsd(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::DIVSD, x1, x2); }
  void divss(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::DIVSS, x1, a2); }
  void divss(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::DIVSS, x1, x2); }
  void mulsd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::MULSD, x1, a2); }
  void mulsd(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::MULSD, x1, x2); }
  void mulss(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::MULSS, x1, a2); }
  void mulss(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::MULSS, x1, x2); }
  void sqrtsd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::SQRTSD, x1, a2); }
  void sqrtsd(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::SQRTSD, x1, x2); }
  void sqrtss(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::SQRTSS, x1, a2); }
  void sqrtss(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::SQRTSS, x1, x2); }
  void subsd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::SUBSD, x1, a2); }
  void subsd(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::SUBSD, x1, x2); }
  void subss(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::SUBSS, x1, a2); }
  void subss(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::SUBSS, x1, x2); }
  void ucomisd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::UCOMISD, x1, a2); }
  void ucomisd(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::UCOMISD, x1, x2); }
  void ucomiss(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::UCOMISS, x1, a2); }
  void ucomiss(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::UCOMISS, x1, x2); }
  void xorpd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::XORPD, x1, a2); }
  void xorpd(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::XORPD, x1, x2); }
  void xorps(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::XORPS, x1, a2); }
  void xorps(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::XORPS, x1, x2); }
  void cvtsi2sd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::CVTSI2SD, x1, a2); }
  void cvtsi2sd(XMM x1, Register r2) { emitter_->emit(SSEInstruction::CVTSI2SD, x1, r2); }
  void cvtsi2ss(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::CVTSI2SS, x1, a2); }
  void cvtsi2ss(XMM x1, Register r2) { emitter_->emit(SSEInstruction::CVTSI2SS, x1, r2); }
  void cvttsd2si(Register r1, const AddrMode& a2) {
    emitter_->emit(SSEInstruction::CVTTSD2SI, r1, a2);
  }
  void cvttsd2si(Register r1, XMM x2) { emitter_->emit(SSEInstruction::CVTTSD2SI, r1, x2); }
  void cvttss2si(Register r1, const AddrMode& a2) {
    emitter_->emit(SSEInstruction::CVTTSS2SI, r1, a2);
  }
  void cvttss2si(Register r1, XMM x2) { emitter_->emit(SSEInstruction::CVTTSS2SI, r1, x2); }
  void movapd(const AddrMode& a1, XMM x2) { emitter_->emit(SSEInstruction::MOVAPD, a1, x2); }
  void movapd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::MOVAPD, x1, a2); }
  void movapd(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::MOVAPD, x1, x2); }
  void movaps(const AddrMode& a1, XMM x2) { emitter_->emit(SSEInstruction::MOVAPS, a1, x2); }
  void movaps(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::MOVAPS, x1, a2); }
  void movaps(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::MOVAPS, x1, x2); }
  void movsd(const AddrMode& a1, XMM x2) { emitter_->emit(SSEInstruction::MOVSD, a1, x2); }
  void movsd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::MOVSD, x1, a2); }
  void movsd(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::MOVSD, x1, x2); }
  void movss(const AddrMode& a1, XMM x2) { emitter_->emit(SSEInstruction::MOVSS, a1, x2); }
  void movss(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::MOVSS, x1, a2); }
  void movss(XMM x1, XMM x2) { emitter_->emit(SSEInstruction::MOVSS, x1, x2); }
  void movd(const AddrMode& a1, XMM x2) { emitter_->emit(SSEInstruction::MOVD, a1, x2); }
  void movd(Register r1, XMM x2) { emitter_->emit(SSEInstruction::MOVD, r1, x2); }
  void movd(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::MOVD, x1, a2); }
  void movd(XMM x1, Register r2) { emitter_->emit(SSEInstruction::MOVD, x1, r2); }
  void movq(const AddrMode& a1, XMM x2) { emitter_->emit(SSEInstruction::MOVQ, a1, x2); }
  void movq(Register r1, XMM x2) { emitter_->emit(SSEInstruction::MOVQ, r1, x2); }
  void movq(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::MOVQ, x1, a2); }
  void movq(XMM x1, Register r2) { emitter_->emit(SSEInstruction::MOVQ, x1, r2); }
  void movdqu(const AddrMode& a1, XMM x2) { emitter_->emit(SSEInstruction::MOVDQU, a1, x2); }
  void movdqu(XMM x1, const AddrMode& a2) { emitter_->emit(SSEInstruction::MOVDQU, x1, a2); }
  void mfence() { emitter_->emit(SSEInstruction::MFENCE); }

 private:
  Emitter* emitter_;
};

}  // namespace qkrn::assembler
