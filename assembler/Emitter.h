// The emitter contract: an instruction with its operands is handed to the
// instruction's format, which checks the operands against the emitter's rules
// for widths and immediates and writes the instruction through the emitter.
// ByteEmitter writes machine code into a segment; TextEmitter writes a
// listing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "assembler/Symbol.h"
#include "assembler/Width.h"
#include "assembler/md/AddrMode.h"
#include "assembler/md/CC.h"
#include "assembler/md/Feature.h"
#include "assembler/md/Immediate.h"
#include "assembler/md/Instruction.h"
#include "assembler/md/Operand.h"
#include "assembler/md/Register.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler {

class QKRN_EXPORT Emitter {
 public:
  using AddrMode = md::AddrMode;
  using CC = md::CC;
  using GPR = md::GPR;
  using Instruction = md::Instruction;
  using Number = md::Number;
  using Operand = md::Operand;
  using Register = md::Register;

  // A position that no code can have: the position of an unbound label.
  static constexpr int32_t INVALID_POSITION = Label::INVALID_POSITION;

  explicit Emitter(md::Feature::Set features);
  virtual ~Emitter();
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  virtual void align(Width w) = 0;
  virtual void bind(Label* l, int32_t position) = 0;
  virtual void call(Symbol* target);
  virtual void call(const AddrMode& target);
  virtual void call(Register target);
  virtual void cmp(const AddrMode& a, int32_t imm);
  virtual void cmp(const AddrMode& a, Register r);
  virtual void cmp(Register r, int32_t imm);
  virtual void cmp(Register r, const AddrMode& a);
  virtual void cmp(Register r1, Register r2);
  virtual void comment(std::string_view text) = 0;
  virtual void data(const Number& value) = 0;
  virtual void db(int32_t value) = 0;
  virtual void dd(int32_t value) = 0;
  virtual void dd(const Number& value) = 0;
  virtual void dq(int64_t value) = 0;
  virtual void dq(const Number& value) = 0;
  virtual void dw(int32_t value) = 0;
  virtual void emit(const Instruction& i) = 0;
  virtual void emit(const Instruction& i, const Operand& a1) = 0;
  virtual void emit(const Instruction& i, const Operand& a1, const Operand& a2) = 0;
  virtual void emit(const Instruction& i, const Operand& a1, const Operand& a2,
                    const Operand& a3) = 0;
  // The same for operands already in one array (at most three).
  virtual void emit(const Instruction& i, std::span<const Operand> args);
  virtual int32_t getCurrentPosition() = 0;
  virtual int32_t getLabelPosition(Label* l) = 0;
  virtual void jcc(CC cc, Symbol* target);
  virtual void jmp(Symbol* target);
  virtual void lea(GPR r, const AddrMode& a);
  virtual void mov(const AddrMode& a, Register r);
  virtual void mov(Register r, const AddrMode& a);
  virtual void mov(Register r1, Register r2);
  // A new unbound label; a null name means none.
  virtual Label* newLabel(const char* name) = 0;
  virtual void pop(const AddrMode& a);
  virtual void pop(GPR r);
  virtual void push(int32_t imm);
  virtual void push(const AddrMode& a);
  virtual void push(GPR r);
  virtual void push(const Number& imm);
  virtual void ret(int32_t popBytes);
  virtual void setUp(Symbol* s) = 0;
  virtual void tearDown() = 0;
  // Fails with the "Instruction format does not match the arguments" message.
  [[noreturn]] virtual void unmatchedFormat(const Instruction& i, std::span<const Operand> args);
  // The class's simple name, then "[features: ", the feature set and "]".
  virtual std::string toString() const;

  void setUp() { setUp(nullptr); }
  Label* newBoundLabel(const char* name, int32_t position);

  md::Feature::Set features() const { return features_; }
  bool isAmd64() const { return amd64_; }
  bool supports(md::Feature f) const { return features_.contains(f); }
  Width addressWidth() const { return amd64_ ? Width::QWORD : Width::DWORD; }
  Width adjustWidth(Width w) const { return w == Width::ADDRESS_WIDE ? addressWidth() : w; }

  // Width rules.
  Width width(const AddrMode& a) const;
  Width width(Register r) const { return adjustWidth(r.width()); }
  Width width(Register r, const AddrMode& a) const;
  bool checkWidth(Register r1, Register r2) const;
  bool checkFixedWidth(const AddrMode& a, Width w, bool mustBeSized) const;
  bool checkFixedWidth(Register r, Width w) const;

  // Immediate rules: the width in which the immediate is to be encoded.
  Width checkImmSize(Width immSize, Width opWidth) const;
  Width checkImmSize(int64_t value, Width opWidth) const;
  Width checkImmSize(const Number& value, Width opWidth) const;

 private:
  md::Feature::Set features_;
  bool amd64_;
};

}  // namespace qkrn::assembler
