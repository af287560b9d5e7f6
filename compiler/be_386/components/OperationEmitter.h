// Machine code for the operand-stack instructions that the bytecode visitor
// hands over one at a time: constants, locals, stack shuffles, integer, long,
// float and double arithmetic and compares, conversions, branches (with a
// poll on every branch to the same or an earlier offset), switches,
// subroutines, monitors, athrow and the return value. The operand stack stays
// on the machine stack as the code emitter defines it; rax, rcx, rdx, rbx and
// xmm0 are scratch; nothing stays in a register between two instructions.
//
// Every write of an operand-stack slot or a local is one 8-byte store of the
// zero-extended value, so that later 8-byte reads of the slot are forwarded
// from the store. Integer and long division compare the divisor with -1
// before `idiv`: the quotient is then the negated dividend (the minimum value
// stays itself) and the remainder 0, without the processor's divide fault.
#pragma once

#include <cstdint>
#include <span>

#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/fe_jbc/BytecodeVocabulary.h"

namespace qjit::fe_jbc {
class ConstantPoolView;
}

namespace qjit::be386 {

class CallLowering;
class RuntimeCheckEmitter;

// The string-literal table of the class being compiled: the table's symbol
// (a DIRECT symbol) and the entry of a String constant.
class StringLiterals {
 public:
  virtual ~StringLiterals() = default;
  virtual const CallTarget& table() const = 0;
  virtual int32_t entryOf(int32_t cpIndex) const = 0;
};

class OperationEmitter : public CodeGenComponent {
 public:
  using GPR = qkrn::assembler::md::GPR;
  using AddrMode = qkrn::assembler::md::AddrMode;
  using Label = qkrn::assembler::Label;

  // The bytecode opcodes of the stack shuffles.
  static constexpr int32_t kPop = 0x57, kPop2 = 0x58, kDup = 0x59, kDupX1 = 0x5a, kDupX2 = 0x5b,
                           kDup2 = 0x5c, kDup2X1 = 0x5d, kDup2X2 = 0x5e;

  using CodeGenComponent::CodeGenComponent;

  // The class being compiled: its constant pool and string literals.
  void setConstantPool(fe_jbc::ConstantPoolView* pool, const StringLiterals* strings);

  CodeEmitter& codeEmitter() const;
  CallLowering& callLowering() const;
  // The emitter of class-constant loads (and the other class references).
  RuntimeCheckEmitter& runtimeChecks() const;

  // Labels of bytecode offsets (the method record's label map).
  Label* labelOf(int32_t offset) const;
  void bindLabel(int32_t offset);

  void nop();
  void pushFloat(float f);
  void pushDouble(double d);
  void loadLocal(int32_t n);
  void storeLocal(int32_t n);
  void increment(int32_t n, int32_t delta);
  void pop(int32_t opcode);
  void dup(int32_t opcode);
  void swap();
  void intOp(int32_t op);
  void narrow(fe_jbc::ConversionOpcode conversion);
  // Branches get the offset of the instruction that follows them (`next`).
  void ifZero(fe_jbc::BranchCondition condition, int32_t next, int32_t target);
  // `references` for if_acmp: the whole words are compared.
  void ifCompare(fe_jbc::BranchCondition condition, int32_t next, int32_t target, bool references);
  void goTo(int32_t next, int32_t target);
  void jsr(int32_t target);
  void ret(int32_t n);
  void tableSwitch(int32_t defaultTarget, int32_t low, int32_t high,
                   std::span<const int32_t> targets);
  // `pairs` holds key and target alternately, in class-file order.
  void lookupSwitch(int32_t defaultTarget, std::span<const int32_t> pairs);
  void monitorEnter();
  void monitorExit();
  void athrow();
  void loadConstant(int32_t index);
  // Pushes the object a per-class cache slot holds in its second word,
  // calling `entry` with the slot's address first while it is 0.
  void lazyConstant(const CallTarget& slot, RuntimeEntry entry);
  // `isLast`: the common epilogue follows directly, so no jump is emitted.
  void returnValue(TypeKind kind, bool isLast);
  // A poll when the target is at or before the branch (target < next).
  void backwardBranchPoll(int32_t next, int32_t target);

  // The kinds of kept runs, the first number of their keys.
  enum KeptRun : int32_t {
    kConversionRun = 1,
    kArithmeticRun,
    kLoadRun,
    kWideLoadRun,
    kStoreRun,
    kWideStoreRun,
    kIncrementRun,
    kDivisionRun,
  };
  // Emits `emitRun()`, an operation whose code depends on nothing but `key`
  // and the emitter's features (no frame slot, constant or label from
  // outside it), from the kept copy of its first run after that.
  template <typename EmitRun>
  void keptRun(const ByteTemplates::Key& key, EmitRun&& emitRun) {
    keptRuns_.emitWithSymbols(codeEmitter(), key, {}, emitRun);
  }

  // Target operations.
  virtual void pushLong(int64_t v) = 0;
  virtual void convertFloating(fe_jbc::ConversionOpcode conversion) = 0;
  virtual void loadReturnValue(TypeKind kind) = 0;
  virtual void floatOp(TypeKind kind, int32_t op) = 0;
  virtual void convertWord(fe_jbc::ConversionOpcode conversion) = 0;
  virtual void loadWideLocal(int32_t n) = 0;
  virtual void storeWideLocal(int32_t n) = 0;
  virtual void pushInt(int32_t v) = 0;
  virtual void longOp(int32_t op) = 0;

 protected:
  AddrMode local(int32_t n) const;
  // The floating remainder on the x87 unit, `scratch` receiving the status.
  void floatingRemainder(TypeKind kind, GPR scratch);
  // The -1, 0 or 1 of a floating compare from the condition bits in `flags`.
  void compareResult(int32_t op, qkrn::assembler::md::Register8 flags, GPR a, GPR b);
  // Integer and long division and remainder (`kind` INT or LONG).
  void divide(TypeKind kind, int32_t op);

 private:
  fe_jbc::ConstantPoolView* pool_ = nullptr;
  const StringLiterals* strings_ = nullptr;
  // Arithmetic and conversions (a few dozen kinds) and the accesses of
  // locals, by frame offset.
  ByteTemplates keptRuns_{1024};
};

class Amd64OperationEmitter final : public OperationEmitter {
 public:
  explicit Amd64OperationEmitter(const CodeGenEnvironment& environment)
      : OperationEmitter(environment, u::Architecture::AMD64) {}

  void pushLong(int64_t v) override;
  void convertFloating(fe_jbc::ConversionOpcode conversion) override;
  void loadReturnValue(TypeKind kind) override;
  void floatOp(TypeKind kind, int32_t op) override;
  void convertWord(fe_jbc::ConversionOpcode conversion) override;
  void loadWideLocal(int32_t n) override;
  void storeWideLocal(int32_t n) override;
  void pushInt(int32_t v) override;
  void longOp(int32_t op) override;

 private:
  // Moves the operand-stack depth from one kind's slots to another's.
  void adjustSlots(TypeKind from, TypeKind to, GPR scratch);
  // Writes xmm0 as the stack top of `kind`: 8 bytes, a FLOAT zero-extended.
  void storeTop(TypeKind kind);
};

}  // namespace qjit::be386
