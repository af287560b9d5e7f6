#include "compiler/be_386/components/OperationEmitter.h"

#include <bit>
#include <string>

#include "assembler/bytes/Segment.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/FrameLayout.h"
#include "compiler/be_386/components/RegisterRoles.h"
#include "compiler/be_386/components/RuntimeCheckEmitter.h"
#include "compiler/be_386/components/ScratchScope.h"
#include "compiler/fe_jbc/ConstantPoolView.h"
#include "compiler/u/BytecodeLabels.h"

namespace qjit::be386 {

using fe_jbc::ConversionOpcode;
using qkrn::assembler::Width;
using qkrn::assembler::md::CC;
using qkrn::assembler::md::FPURegister;
using qkrn::assembler::md::Immediate;
using qkrn::assembler::md::Number;
using qkrn::assembler::md::Register;
using qkrn::assembler::md::Register32;
using qkrn::assembler::md::Register8;
using qkrn::assembler::md::XMM;
using Op = ArithmeticOp;

namespace {

constexpr const char* kModule = "src/be_386/components/OperationEmitter";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

const CC& conditionOf(fe_jbc::BranchCondition c) {
  const CC* cc = fe_jbc::toMachineCondition(c);
  if (cc == nullptr) u::ErrorUtil::shouldNotReachHere();
  return *cc;
}

// The registers of the operations below, by what they hold. Nothing stays
// in a register from one instruction to the next; each operation acquires
// those it uses from a scratch scope, so two that are in use at the same
// time cannot be one register.
//
// The one value an operation pops, works on and pushes back (a negation, a
// narrowing, a conversion, an increment, a constant that push cannot take
// as an immediate), the value ifeq and its kin test, and the value a
// floating result goes through on its way to an 8-byte slot.
constexpr GPR kValue = GPR::RAX;
// A slot that is dropped while no value is held: a value popped for
// nothing, a long's filler word.
constexpr GPR kDropped = GPR::RAX;
// A slot dropped while the value is held, in kValue or the result
// register.
constexpr GPR kDroppedBesideValue = regs::kInstructionScratch;
// l2i drops the long's filler word here, its value being in kValue.
constexpr GPR kNarrowedFiller = GPR::RDX;
// The words the stack shuffles lift off the operand stack, kWord1 the top.
constexpr GPR kWord1 = GPR::RAX;
constexpr GPR kWord2 = GPR::RCX;
constexpr GPR kWord3 = GPR::RDX;
constexpr GPR kWord4 = regs::kInstructionScratch;
// An int or long operation's left operand, where an int result is built,
// and its right operand, which is a shift's count: shl, sar and shr take
// their count in cl.
constexpr GPR kLeft = GPR::RAX;
constexpr GPR kRight = GPR::RCX;
constexpr GPR kShiftCount = GPR::RCX;
static_assert(kShiftCount == kRight, "a shift's count is its right operand");
// idiv divides rdx:rax: the dividend is loaded into the low half and cdq or
// cqo extends its sign into the high half; the quotient comes back in the
// low half and the remainder in the high half.
constexpr GPR kDividendLow = GPR::RAX;
constexpr GPR kDividendHigh = GPR::RDX;
constexpr GPR kQuotient = kDividendLow;
constexpr GPR kRemainder = kDividendHigh;
// if_icmp and if_acmp: the second operand, popped first, and the first.
constexpr GPR kCompareRight = GPR::RAX;
constexpr GPR kCompareLeft = GPR::RCX;
// lcmp builds its -1, 0 or 1 here, after the operands' slots were dropped
// into it.
constexpr GPR kCompareResult = GPR::RAX;
// The register a poll loads the trap page's address into.
constexpr GPR kPollScratch = GPR::RAX;
// tableswitch: the key, then its index into the table; the table's
// address, whose register serves the poll before it.
constexpr GPR kSwitchKey = GPR::RAX;
constexpr GPR kSwitchTable = regs::kInstructionScratch;
// monitorenter and monitorexit: the lock, passed to the runtime, and its
// slot, dropped after the call.
constexpr GPR kLock = regs::kInstructionScratch;
constexpr GPR kDroppedLock = GPR::RDX;
// athrow: the exception, passed to the runtime.
constexpr GPR kThrown = GPR::RAX;
// A constant cached in a per-class slot, read where the runtime answers
// the slot's first use.
constexpr GPR kCachedConstant = regs::kResult;
// The address of a floating sign mask that is not addressed directly.
constexpr GPR kMaskAddress = GPR::RAX;
// fnstsw stores the x87 status word only to ax; the remainder loop tests
// its condition bit in ah.
constexpr GPR kStatusWord = GPR::RAX;
// A floating compare: the flags word, pushed by pushf and tested in its
// low byte, and the two halves of the -1, 0 or 1 built from it (the result
// is kGreater - kLess); the operands' slots are dropped into kGreater
// before it is built.
constexpr GPR kFlags = GPR::RAX;
constexpr GPR kGreater = regs::kInstructionScratch;
constexpr GPR kLess = GPR::RCX;
// The operand and the result of the floating operations.
constexpr XMM kFloating = XMM::XMM0;

// Pops a slot that nothing holds.
void dropWord(CodeEmitter& e) {
  ScratchScope scratch(e.scratchRegisters());
  e.popWord(scratch.acquire(kDropped));
}

// Drops `count` values of `kind` that nothing holds.
void dropValues(CodeEmitter& e, TypeKind kind, int32_t count) {
  ScratchScope scratch(e.scratchRegisters());
  e.drop(kind, count, scratch.acquire(kDropped));
}

}  // namespace

RuntimeCheckEmitter& OperationEmitter::runtimeChecks() const {
  check(runtimeCheckEmitter() != nullptr, __LINE__);
  return *runtimeCheckEmitter();
}

void OperationEmitter::setConstantPool(fe_jbc::ConstantPoolView* pool,
                                       const StringLiterals* strings) {
  pool_ = pool;
  strings_ = strings;
}

CodeEmitter& OperationEmitter::codeEmitter() const {
  check(CodeGenComponent::codeEmitter() != nullptr, __LINE__);
  return *CodeGenComponent::codeEmitter();
}

CallLowering& OperationEmitter::callLowering() const {
  check(CodeGenComponent::callLowering() != nullptr, __LINE__);
  return *CodeGenComponent::callLowering();
}

qkrn::assembler::Label* OperationEmitter::labelOf(int32_t offset) const {
  u::BytecodeLabels* labels = record() != nullptr ? record()->labels() : nullptr;
  check(labels != nullptr, __LINE__);
  return labels->labelAt(offset);
}

void OperationEmitter::bindLabel(int32_t offset) {
  u::BytecodeLabels* labels = record() != nullptr ? record()->labels() : nullptr;
  check(labels != nullptr, __LINE__);
  labels->markHere(offset);
}

qkrn::assembler::md::AddrMode OperationEmitter::local(int32_t n) const {
  check(epilogueEmitter() != nullptr, __LINE__);
  return epilogueEmitter()->localOperand(n);
}

// ---------------------------------------------------- constants and locals

void OperationEmitter::nop() {
  codeEmitter().nop();
}

void OperationEmitter::pushFloat(float f) {
  pushInt(std::bit_cast<int32_t>(f));
}

void OperationEmitter::pushDouble(double d) {
  pushLong(std::bit_cast<int64_t>(d));
}

void OperationEmitter::loadLocal(int32_t n) {
  codeEmitter().push(local(n));
}

void OperationEmitter::storeLocal(int32_t n) {
  codeEmitter().Assembler::pop(local(n));
}

void OperationEmitter::increment(int32_t n, int32_t delta) {
  CodeEmitter& e = codeEmitter();
  ScratchScope scratch(e.scratchRegisters());
  const GPR value = scratch.acquire(kValue);
  AddrMode slot = local(n);
  e.mov(value.asReg32(), slot.as(Width::DWORD));
  e.add(value.asReg32(), delta);
  e.mov(slot.as(Width::QWORD), value);
}

void OperationEmitter::pop(int32_t opcode) {
  CodeEmitter& e = codeEmitter();
  if (opcode == kPop) {
    dropWord(e);
  } else if (opcode == kPop2) {
    dropWord(e);
    dropWord(e);
  } else {
    u::ErrorUtil::shouldNotReachHere();
  }
}

void OperationEmitter::dup(int32_t opcode) {
  CodeEmitter& e = codeEmitter();
  const int32_t ws = e.wordSize();
  // The words a shuffle lifts off the operand stack, w1 the top one.
  const GPR w1 = kWord1, w2 = kWord2, w3 = kWord3, w4 = kWord4;
  ScratchScope scratch(e.scratchRegisters());
  auto lift = [&](int32_t count) {
    const GPR words[] = {w1, w2, w3, w4};
    for (int32_t i = 0; i < count; ++i) e.popWord(scratch.acquire(words[i]));
  };
  switch (opcode) {
    case kDup:
      e.push(AddrMode::M(Width::QWORD, regs::kStack));
      return;
    case kDupX1:
      lift(2);
      e.push(w1);
      e.push(w2);
      e.push(w1);
      return;
    case kDupX2:
      lift(3);
      e.push(w1);
      e.push(w3);
      e.push(w2);
      e.push(w1);
      return;
    case kDup2:
      e.push(AddrMode::M(Width::QWORD, regs::kStack, ws));
      e.push(AddrMode::M(Width::QWORD, regs::kStack, ws));
      return;
    case kDup2X1:
      lift(3);
      e.push(w2);
      e.push(w1);
      e.push(w3);
      e.push(w2);
      e.push(w1);
      return;
    case kDup2X2:
      lift(4);
      e.push(w2);
      e.push(w1);
      e.push(w4);
      e.push(w3);
      e.push(w2);
      e.push(w1);
      return;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
}

void OperationEmitter::swap() {
  CodeEmitter& e = codeEmitter();
  ScratchScope scratch(e.scratchRegisters());
  const GPR w1 = scratch.acquire(kWord1);
  const GPR w2 = scratch.acquire(kWord2);
  e.popWord(w1);
  e.popWord(w2);
  e.push(w1);
  e.push(w2);
}

// -------------------------------------------------------------- integers

void OperationEmitter::intOp(int32_t op) {
  CodeEmitter& e = codeEmitter();
  ScratchScope scratch(e.scratchRegisters());
  switch (op) {
    case Op::NEG: {
      const GPR value = scratch.acquire(kValue);
      e.popWord(value);
      e.neg(value.asReg32());
      e.push(value);
      return;
    }
    case Op::DIV:
    case Op::REM:
      divide(TypeKind::INT, op);
      return;
    default:
      break;
  }
  const GPR right = scratch.acquire(kRight);
  const GPR left = scratch.acquire(kLeft);
  e.popWord(right);
  e.popWord(left);
  const Register32 l = left.asReg32(), r = right.asReg32();
  switch (op) {
    case Op::ADD:
      e.add(l, r);
      break;
    case Op::SUB:
      e.sub(l, r);
      break;
    case Op::MUL:
      e.imul(l, r);
      break;
    case Op::AND:
      e.and_(l, r);
      break;
    case Op::OR:
      e.or_(l, r);
      break;
    case Op::XOR:
      e.xor_(l, r);
      break;
    case Op::SHL:
      e.shl(l, kShiftCount.asReg8());
      break;
    case Op::SHR:
      e.sar(l, kShiftCount.asReg8());
      break;
    case Op::USHR:
      e.shr(l, kShiftCount.asReg8());
      break;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
  e.push(left);
}

void OperationEmitter::narrow(ConversionOpcode conversion) {
  check(fe_jbc::fromType(conversion) == TypeKind::INT, __LINE__);
  CodeEmitter& e = codeEmitter();
  ScratchScope scratch(e.scratchRegisters());
  const GPR value = scratch.acquire(kValue);
  e.popWord(value);
  switch (conversion) {
    case ConversionOpcode::I2B:
      e.movsx(value.asReg32(), value.asReg8());
      break;
    case ConversionOpcode::I2C:
      e.movzx(value.asReg32(), value.asReg16());
      break;
    case ConversionOpcode::I2S:
      e.movsx(value.asReg32(), value.asReg16());
      break;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
  e.push(value);
}

// -------------------------------------------------------------- branches

void OperationEmitter::backwardBranchPoll(int32_t next, int32_t target) {
  // The branch lies before `next`: a target below `next` is at or before the
  // branch, a branch to itself included, so every loop polls.
  if (target >= next) return;
  CodeEmitter& e = codeEmitter();
  ScratchScope scratch(e.scratchRegisters());
  e.gcPoll(scratch.acquire(kPollScratch), false);
}

void OperationEmitter::ifZero(fe_jbc::BranchCondition condition, int32_t next, int32_t target) {
  CodeEmitter& e = codeEmitter();
  backwardBranchPoll(next, target);
  ScratchScope scratch(e.scratchRegisters());
  const GPR value = scratch.acquire(kValue);
  e.popWord(value);
  e.test(value.asReg32(), value.asReg32());
  e.jcc(conditionOf(condition), labelOf(target));
}

void OperationEmitter::ifCompare(fe_jbc::BranchCondition condition, int32_t next, int32_t target,
                                 bool references) {
  CodeEmitter& e = codeEmitter();
  backwardBranchPoll(next, target);
  ScratchScope scratch(e.scratchRegisters());
  const GPR right = scratch.acquire(kCompareRight);
  const GPR left = scratch.acquire(kCompareLeft);
  e.popWord(right);
  e.popWord(left);
  if (references) {
    e.cmp(left, right);
  } else {
    e.cmp(left.asReg32(), right.asReg32());
  }
  e.jcc(conditionOf(condition), labelOf(target));
}

void OperationEmitter::goTo(int32_t next, int32_t target) {
  backwardBranchPoll(next, target);
  codeEmitter().jmp(labelOf(target));
}

void OperationEmitter::jsr(int32_t target) {
  codeEmitter().call(labelOf(target));
}

void OperationEmitter::ret(int32_t n) {
  codeEmitter().jmp(local(n));
}

void OperationEmitter::tableSwitch(int32_t defaultTarget, int32_t low, int32_t high,
                                   std::span<const int32_t> targets) {
  CodeEmitter& e = codeEmitter();
  check(record() != nullptr, __LINE__);
  const int64_t span = static_cast<int64_t>(high) - low;
  check(span >= 0 && static_cast<int64_t>(targets.size()) == span + 1, __LINE__);
  const int32_t wordBytes = e.addressWidth().nbytes();
  MethodDataTable& table = record()->newDataTable(
      static_cast<int32_t>(targets.size()) * wordBytes,
      // One name per table of the method, so that a listing defines each once.
      "SwitchTable" + std::to_string(record()->dataTables().size()));
  for (int32_t target : targets) {
    Immediate::emit(*table.segment, e.absoluteAddress(labelOf(target)));
  }
  ScratchScope scratch(e.scratchRegisters());
  const GPR base = scratch.acquire(kSwitchTable);
  const GPR key = scratch.acquire(kSwitchKey);
  e.gcPoll(base, false);
  e.popWord(key);
  if (low == 0) {
    e.mov(key.asReg32(), key.asReg32());
  } else {
    e.add(key.asReg32(), static_cast<int32_t>(0u - static_cast<uint32_t>(low)));
  }
  e.cmp(key.asReg32(), static_cast<int32_t>(static_cast<uint32_t>(span)));
  e.jcc(CC::A, labelOf(defaultTarget));
  e.tableJump(table.symbol.get(), base, key);
}

void OperationEmitter::lookupSwitch(int32_t defaultTarget, std::span<const int32_t> pairs) {
  CodeEmitter& e = codeEmitter();
  {
    ScratchScope scratch(e.scratchRegisters());
    e.gcPoll(scratch.acquire(kPollScratch), false);
  }
  check(pairs.size() % 2 == 0, __LINE__);
  ScratchScope scratch(e.scratchRegisters());
  const GPR key = scratch.acquire(kSwitchKey);
  e.popWord(key);
  for (size_t i = 0; i < pairs.size(); i += 2) {
    e.cmp(key.asReg32(), pairs[i]);
    e.jcc(CC::Z, labelOf(pairs[i + 1]));
  }
  e.jmp(labelOf(defaultTarget));
}

// ------------------------------------------------- monitors, throw, return

void OperationEmitter::monitorEnter() {
  CodeEmitter& e = codeEmitter();
  e.nullCheck(e.stackTop(TypeKind::CLASS));
  ScratchScope scratch(e.scratchRegisters());
  const GPR lock = scratch.acquire(kLock);
  e.mov(lock, AddrMode::M(Width::QWORD, regs::kStack));
  callLowering().callRuntime(RuntimeEntry::VR_MonitorEnter, {lock});
  e.popWord(scratch.acquire(kDroppedLock));
}

void OperationEmitter::monitorExit() {
  CodeEmitter& e = codeEmitter();
  e.nullCheck(e.stackTop(TypeKind::CLASS));
  ScratchScope scratch(e.scratchRegisters());
  const GPR lock = scratch.acquire(kLock);
  e.mov(lock, AddrMode::M(Width::QWORD, regs::kStack));
  callLowering().callRuntime(RuntimeEntry::VR_MonitorExit, {lock});
  e.popWord(scratch.acquire(kDroppedLock));
}

void OperationEmitter::athrow() {
  CodeEmitter& e = codeEmitter();
  ScratchScope scratch(e.scratchRegisters());
  const GPR thrown = scratch.acquire(kThrown);
  e.popWord(thrown);
  callLowering().callRuntime(RuntimeEntry::VR_Throw, {thrown});
}

void OperationEmitter::returnValue(TypeKind kind, bool isLast) {
  loadReturnValue(kind);
  if (!isLast) {
    check(epilogueEmitter() != nullptr && epilogueEmitter()->epilogLabel() != nullptr, __LINE__);
    codeEmitter().jmp(epilogueEmitter()->epilogLabel());
  }
}

void OperationEmitter::loadConstant(int32_t index) {
  check(pool_ != nullptr, __LINE__);
  CodeEmitter& e = codeEmitter();
  switch (pool_->tag(index)) {
    case fe_jbc::ConstantPoolTag::INTEGER:
      pushInt(pool_->intValue(index));
      return;
    case fe_jbc::ConstantPoolTag::FLOAT:
      pushFloat(pool_->floatValue(index));
      return;
    case fe_jbc::ConstantPoolTag::LONG:
      pushLong(pool_->longValue(index));
      return;
    case fe_jbc::ConstantPoolTag::DOUBLE:
      pushDouble(pool_->doubleValue(index));
      return;
    case fe_jbc::ConstantPoolTag::STRING: {
      check(strings_ != nullptr, __LINE__);
      const CallTarget& table = strings_->table();
      check(table.callTargetKind() == CallTargetKind::DIRECT, __LINE__);
      qkrn::assembler::Symbol* s = table.asmSymbol();
      check(s != nullptr, __LINE__);
      e.push(AddrMode::M(Width::QWORD, s, strings_->entryOf(index) * e.addressWidth().nbytes()));
      return;
    }
    case fe_jbc::ConstantPoolTag::CLASS:
      if (!isManaged(method().callingConvention())) {
        pushInt(0);
        return;
      }
      runtimeChecks().classConstant(index);
      return;
    case fe_jbc::ConstantPoolTag::METHOD_TYPE: {
      const CallTarget* cell = pool_->methodTypeCell(index);
      check(cell != nullptr, __LINE__);
      lazyConstant(*cell, RuntimeEntry::VR_ResolveMethodTypeConstant);
      return;
    }
    case fe_jbc::ConstantPoolTag::METHOD_HANDLE: {
      const CallTarget* cell = pool_->methodHandleCell(index);
      check(cell != nullptr, __LINE__);
      lazyConstant(*cell, RuntimeEntry::VR_ResolveMethodHandleConstant);
      return;
    }
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
}

void OperationEmitter::lazyConstant(const CallTarget& slot, RuntimeEntry entry) {
  CodeEmitter& e = codeEmitter();
  check(slot.callTargetKind() == CallTargetKind::DIRECT, __LINE__);
  qkrn::assembler::Symbol* s = slot.asmSymbol();
  check(s != nullptr, __LINE__);
  Label* have = e.newLabel("have");
  ScratchScope scratch(e.scratchRegisters());
  const GPR constant = scratch.acquire(kCachedConstant);
  e.mov(constant, AddrMode::M(Width::QWORD, s, 8));
  e.test(constant, constant);
  e.jcc(CC::NZ, have);
  check(callLowering().resultRegister() == constant, __LINE__);
  callLowering().callRuntime(entry, {&slot});
  e.bind(have);
  e.push(constant);
}

// ------------------------------------------------------ floating helpers

void OperationEmitter::floatingRemainder(TypeKind kind, GPR scratch) {
  CodeEmitter& e = codeEmitter();
  e.fld(e.stackSlot(kind, 0));
  e.fld(e.stackSlot(kind, 1));
  e.drop(kind, 1, scratch);
  Label* again = e.newBoundLabel();
  e.fprem();
  e.fnstsw(Register::Helpers::getReg16(scratch));
  e.test(Register::Helpers::getHighReg8(scratch), 4);
  e.jcc(CC::NZ, again);
  e.fstp(FPURegister::fromCode(1));
  e.fstp(e.stackTop(kind));
}

void OperationEmitter::compareResult(int32_t op, Register8 flags, GPR a, GPR b) {
  CodeEmitter& e = codeEmitter();
  e.xor_(a, a);
  e.xor_(b, b);
  if (op == Op::CMPL) {
    e.test(flags, 0x41);
    e.set(CC::Z, Register::Helpers::getReg8(a));
    e.test(flags, 1);
    e.set(CC::NZ, Register::Helpers::getReg8(b));
  } else if (op == Op::CMPG) {
    e.test(flags, 0x41);
    e.set(CC::P, Register::Helpers::getReg8(a));
    e.test(flags, 5);
    e.set(CC::NP, Register::Helpers::getReg8(b));
  } else {
    u::ErrorUtil::shouldNotReachHere();
  }
  e.sub(Register::Helpers::getReg32(a), Register::Helpers::getReg32(b));
  e.push(a);
}

// ------------------------------------------------------------- x86-64

void Amd64OperationEmitter::pushInt(int32_t v) {
  CodeEmitter& e = codeEmitter();
  if (v >= 0) {
    e.push(v);
  } else {
    // The upper half of the slot stays zero.
    ScratchScope scratch(e.scratchRegisters());
    const GPR value = scratch.acquire(kValue);
    e.mov(value.asReg32(), Number(v));
    e.push(value);
  }
}

void Amd64OperationEmitter::pushLong(int64_t v) {
  CodeEmitter& e = codeEmitter();
  ScratchScope scratch(e.scratchRegisters());
  const GPR value = scratch.acquire(kValue);
  e.mov(value, Number(v));
  e.pushFiller();
  e.push(value);
}

void Amd64OperationEmitter::loadWideLocal(int32_t n) {
  CodeEmitter& e = codeEmitter();
  e.pushFiller();
  e.push(local(n));
}

void Amd64OperationEmitter::storeWideLocal(int32_t n) {
  CodeEmitter& e = codeEmitter();
  e.Assembler::pop(local(n));
  dropWord(e);
}

void OperationEmitter::divide(TypeKind kind, int32_t op) {
  // The -1 divisor is taken apart: x / -1 is -x (the minimum value stays
  // itself) and x % -1 is 0, where idiv would fault.
  const bool wide = kind == TypeKind::LONG;
  CodeEmitter& e = codeEmitter();
  AddrMode divisor = e.stackTop(kind);
  e.divisorCheck(divisor);
  // The zero check calls the runtime; what follows is kept per operation.
  ByteTemplates::Key key;
  key.add(kDivisionRun);
  key.add(static_cast<int32_t>(kind));
  key.add(op);
  keptRun(key, [&] {
    ScratchScope scratch(e.scratchRegisters());
    const GPR low = scratch.acquire(kDividendLow);
    const GPR high = scratch.acquire(kDividendHigh);
    Label* divideLabel = e.newLabel();
    Label* done = e.newLabel();
    if (wide) {
      e.mov(low, e.stackSlot(kind, 1));
    } else {
      e.mov(low.asReg32(), e.stackSlot(kind, 1));
    }
    e.cmp(divisor, -1);
    e.jcc(CC::NE, divideLabel);
    if (wide) {
      e.neg(low);
    } else {
      e.neg(low.asReg32());
    }
    e.xor_(high.asReg32(), high.asReg32());
    e.jmp(done);
    e.bind(divideLabel);
    if (wide) {
      e.cqo();
    } else {
      e.cdq();
    }
    e.idiv(divisor);
    e.bind(done);
    // The divisor's slots go; the result replaces the dividend.
    const GPR result = op == Op::DIV ? kQuotient : kRemainder;
    const GPR dropped = op == Op::DIV ? kRemainder : kQuotient;
    e.popWord(dropped);
    if (wide) e.popWord(dropped);
    e.mov(e.stackTop(TypeKind::LONG), result);
  });
}

void Amd64OperationEmitter::longOp(int32_t op) {
  CodeEmitter& e = codeEmitter();
  AddrMode top = e.stackTop(TypeKind::LONG);
  switch (op) {
    case Op::NEG:
      e.neg(top);
      return;
    case Op::DIV:
    case Op::REM:
      divide(TypeKind::LONG, op);
      return;
    case Op::ADD:
    case Op::SUB:
    case Op::MUL:
    case Op::AND:
    case Op::OR:
    case Op::XOR:
    case Op::CMP:
    case Op::SHL:
    case Op::SHR:
    case Op::USHR:
      break;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
  // The right operand is popped (a shift's count is an INT, one slot; a
  // long's value lies on top of its filler word); the left one stays in
  // its slots.
  ScratchScope scratch(e.scratchRegisters());
  const GPR right = scratch.acquire(kRight);
  e.popWord(right);
  if (op != Op::SHL && op != Op::SHR && op != Op::USHR) dropWord(e);
  switch (op) {
    case Op::ADD:
      e.add(top, right);
      return;
    case Op::SUB:
      e.sub(top, right);
      return;
    case Op::AND:
      e.and_(top, right);
      return;
    case Op::OR:
      e.or_(top, right);
      return;
    case Op::XOR:
      e.xor_(top, right);
      return;
    case Op::MUL:
      e.imul(right, top);
      e.mov(top, right);
      return;
    case Op::SHL:
      e.shl(top, kShiftCount.asReg8());
      return;
    case Op::SHR:
      e.sar(top, kShiftCount.asReg8());
      return;
    case Op::USHR:
      e.shr(top, kShiftCount.asReg8());
      return;
    default: {
      // CMP: -1, 0 or 1 as an INT in place of the four slots.
      const GPR result = scratch.acquire(kCompareResult);
      Label* done = e.newLabel("done");
      e.cmp(top, right);
      e.popWord(result);
      e.popWord(result);
      e.mov(result.asReg32(), Number(-1));
      e.jcc(CC::L, done);
      e.set(CC::NE, result.asReg8());
      e.movzx(result.asReg32(), result.asReg8());
      e.bind(done);
      e.push(result);
      return;
    }
  }
}

void Amd64OperationEmitter::storeTop(TypeKind kind) {
  CodeEmitter& e = codeEmitter();
  if (kind == TypeKind::DOUBLE) {
    e.movsd(e.stackTop(TypeKind::DOUBLE), kFloating);
  } else {
    ScratchScope scratch(e.scratchRegisters());
    const GPR value = scratch.acquire(kValue);
    e.movd(value.asReg32(), kFloating);
    e.mov(e.stackTop(TypeKind::LONG), value);
  }
}

void Amd64OperationEmitter::floatOp(TypeKind kind, int32_t op) {
  check(isFloating(kind), __LINE__);
  CodeEmitter& e = codeEmitter();
  const bool wide = kind == TypeKind::DOUBLE;
  AddrMode left = e.stackSlot(kind, 1);
  AddrMode right = e.stackSlot(kind, 0);
  switch (op) {
    case Op::ADD:
    case Op::SUB:
    case Op::MUL:
    case Op::DIV: {
      e.loadXmm(kind, kFloating, left);
      switch (op) {
        case Op::ADD:
          wide ? e.addsd(kFloating, right) : e.addss(kFloating, right);
          break;
        case Op::SUB:
          wide ? e.subsd(kFloating, right) : e.subss(kFloating, right);
          break;
        case Op::MUL:
          wide ? e.mulsd(kFloating, right) : e.mulss(kFloating, right);
          break;
        default:
          wide ? e.divsd(kFloating, right) : e.divss(kFloating, right);
          break;
      }
      dropValues(e, kind, 1);
      storeTop(kind);
      return;
    }
    case Op::NEG: {
      e.loadXmm(kind, kFloating, e.stackTop(kind));
      const CallTarget& mask = e.environment().runtimeData(
          wide ? CodeGenEnvironment::kDoubleSignFlip : CodeGenEnvironment::kFloatSignFlip);
      {
        ScratchScope scratch(e.scratchRegisters());
        AddrMode flip = e.symbolOperand(mask, scratch.acquire(kMaskAddress)).as(Width::OWORD);
        wide ? e.xorpd(kFloating, flip) : e.xorps(kFloating, flip);
      }
      storeTop(kind);
      return;
    }
    case Op::REM: {
      {
        ScratchScope scratch(e.scratchRegisters());
        floatingRemainder(kind, scratch.acquire(kStatusWord));
      }
      if (!wide) {
        // The x87 store wrote four bytes: widen the slot in one store.
        ScratchScope scratch(e.scratchRegisters());
        const GPR value = scratch.acquire(kValue);
        e.mov(value.asReg32(), e.stackTop(TypeKind::INT));
        e.mov(e.stackTop(TypeKind::LONG), value);
      }
      return;
    }
    case Op::CMPL:
    case Op::CMPG: {
      ScratchScope scratch(e.scratchRegisters());
      const GPR flags = scratch.acquire(kFlags);
      const GPR greater = scratch.acquire(kGreater);
      const GPR less = scratch.acquire(kLess);
      e.loadXmm(kind, kFloating, left);
      e.compareXmm(kind, kFloating, right);
      e.pushf();
      e.popWord(flags);
      e.drop(kind, 2, greater);
      compareResult(op, flags.asReg8(), greater, less);
      return;
    }
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
}

void Amd64OperationEmitter::convertWord(ConversionOpcode conversion) {
  CodeEmitter& e = codeEmitter();
  ScratchScope scratch(e.scratchRegisters());
  const GPR value = scratch.acquire(kValue);
  if (conversion == ConversionOpcode::I2L) {
    e.popWord(value);
    e.movsxd(value, value.asReg32());
    e.pushFiller();
    e.push(value);
    return;
  }
  check(conversion == ConversionOpcode::L2I, __LINE__);
  e.popWord(value);
  e.popWord(scratch.acquire(kNarrowedFiller));
  e.mov(value.asReg32(), value.asReg32());
  e.push(value);
}

void Amd64OperationEmitter::adjustSlots(TypeKind from, TypeKind to, GPR scratch) {
  CodeEmitter& e = codeEmitter();
  if (slots(to) > slots(from)) {
    e.fillUnused(e.stackTop());
    e.reserve(1);
  } else if (slots(to) < slots(from)) {
    e.popWord(scratch);
  }
}

void Amd64OperationEmitter::convertFloating(ConversionOpcode conversion) {
  CodeEmitter& e = codeEmitter();
  const TypeKind from = fe_jbc::fromType(conversion);
  const TypeKind to = fe_jbc::toType(conversion);
  check(isFloating(from) || isFloating(to), __LINE__);
  if (isFloating(from) && (to == TypeKind::INT || to == TypeKind::LONG)) {
    // Java's saturating conversion: NaN gives 0, out-of-range values the
    // bound of their sign. The processor answers the minimum value for both,
    // so only that answer is looked at again.
    const bool longResult = to == TypeKind::LONG;
    ScratchScope scratch(e.scratchRegisters());
    const GPR value = scratch.acquire(kValue);
    const GPR dropped = scratch.acquire(kDroppedBesideValue);
    Register r = longResult ? Register(value) : Register(value.asReg32());
    AddrMode source = e.stackTop(from);
    Label* finish = e.newLabel("finish");
    Label* notNaN = e.newLabel("notNaN");
    e.convert(from, to, r, source);
    e.cmp(r, 1);
    e.jcc(CC::NO, finish);
    e.loadXmm(from, kFloating, source);
    e.push(0);
    e.compareXmm(from, kFloating, e.stackTop(from));
    e.popWord(dropped);
    e.jcc(CC::PO, notNaN);
    e.mov(r, Number(0));
    e.jmp(finish);
    e.bind(notNaN);
    e.jcc(CC::C, finish);
    if (longResult) {
      e.mov(value, Number(static_cast<int64_t>(INT64_MAX)));
    } else {
      e.mov(value.asReg32(), Number(INT32_MAX));
    }
    e.bind(finish);
    adjustSlots(from, to, dropped);
    // One 8-byte store: an INT result is already zero-extended in its
    // register.
    e.mov(e.stackTop(TypeKind::LONG), value);
    return;
  }
  if (!isFloating(to)) u::ErrorUtil::shouldNotReachHere();
  e.convert(from, to, kFloating, e.stackTop(from));
  {
    ScratchScope scratch(e.scratchRegisters());
    adjustSlots(from, to, scratch.acquire(kDroppedBesideValue));
  }
  storeTop(to);
}

void Amd64OperationEmitter::loadReturnValue(TypeKind kind) {
  CodeEmitter& e = codeEmitter();
  ScratchScope scratch(e.scratchRegisters());
  switch (kind) {
    case TypeKind::INT:
      e.popWord(scratch.acquire(regs::kResult));
      return;
    case TypeKind::LONG:
      e.popWord(scratch.acquire(regs::kResult));
      e.popWord(scratch.acquire(kDroppedBesideValue));
      return;
    case TypeKind::FLOAT:
    case TypeKind::DOUBLE:
      e.loadXmm(kind, regs::kFloatResult, e.stackTop(kind));
      dropValues(e, kind, 1);
      return;
    case TypeKind::CLASS:
      if (method().returnsLongInterface()) {
        u::ErrorUtil::notImplemented(kTargetFlagsNames.name(TargetFlags::AMD64_LONGINTERFACES));
      }
      e.popWord(scratch.acquire(regs::kResult));
      return;
    case TypeKind::VOID:
      return;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
}

}  // namespace qjit::be386
