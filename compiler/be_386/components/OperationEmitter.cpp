#include "compiler/be_386/components/OperationEmitter.h"

#include <bit>
#include <string>

#include "assembler/bytes/Segment.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/FrameLayout.h"
#include "compiler/be_386/components/RuntimeCheckEmitter.h"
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
using qkrn::assembler::md::Register16;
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

constexpr GPR RAX = GPR::RAX, RCX = GPR::RCX, RDX = GPR::RDX, RBX = GPR::RBX, RSP = GPR::RSP;
const Register32 EAX = Register32::EAX, ECX = Register32::ECX, EDX = Register32::EDX;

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
  AddrMode slot = local(n);
  e.mov(EAX, slot.as(Width::DWORD));
  e.add(EAX, delta);
  e.mov(slot.as(Width::QWORD), RAX);
}

void OperationEmitter::pop(int32_t opcode) {
  CodeEmitter& e = codeEmitter();
  if (opcode == kPop) {
    e.popWord(RAX);
  } else if (opcode == kPop2) {
    e.popWord(RAX);
    e.popWord(RAX);
  } else {
    u::ErrorUtil::shouldNotReachHere();
  }
}

void OperationEmitter::dup(int32_t opcode) {
  CodeEmitter& e = codeEmitter();
  const int32_t ws = e.wordSize();
  switch (opcode) {
    case kDup:
      e.push(AddrMode::M(Width::QWORD, RSP));
      return;
    case kDupX1:
      e.popWord(RAX);
      e.popWord(RCX);
      e.push(RAX);
      e.push(RCX);
      e.push(RAX);
      return;
    case kDupX2:
      e.popWord(RAX);
      e.popWord(RCX);
      e.popWord(RDX);
      e.push(RAX);
      e.push(RDX);
      e.push(RCX);
      e.push(RAX);
      return;
    case kDup2:
      e.push(AddrMode::M(Width::QWORD, RSP, ws));
      e.push(AddrMode::M(Width::QWORD, RSP, ws));
      return;
    case kDup2X1:
      e.popWord(RAX);
      e.popWord(RCX);
      e.popWord(RDX);
      e.push(RCX);
      e.push(RAX);
      e.push(RDX);
      e.push(RCX);
      e.push(RAX);
      return;
    case kDup2X2:
      e.popWord(RAX);
      e.popWord(RCX);
      e.popWord(RDX);
      e.popWord(RBX);
      e.push(RCX);
      e.push(RAX);
      e.push(RBX);
      e.push(RDX);
      e.push(RCX);
      e.push(RAX);
      return;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
}

void OperationEmitter::swap() {
  CodeEmitter& e = codeEmitter();
  e.popWord(RAX);
  e.popWord(RCX);
  e.push(RAX);
  e.push(RCX);
}

// -------------------------------------------------------------- integers

void OperationEmitter::intOp(int32_t op) {
  CodeEmitter& e = codeEmitter();
  switch (op) {
    case Op::NEG:
      e.popWord(RAX);
      e.neg(EAX);
      e.push(RAX);
      return;
    case Op::DIV:
    case Op::REM:
      divide(TypeKind::INT, op);
      return;
    default:
      break;
  }
  e.popWord(RCX);
  e.popWord(RAX);
  switch (op) {
    case Op::ADD:
      e.add(EAX, ECX);
      break;
    case Op::SUB:
      e.sub(EAX, ECX);
      break;
    case Op::MUL:
      e.imul(EAX, ECX);
      break;
    case Op::AND:
      e.and_(EAX, ECX);
      break;
    case Op::OR:
      e.or_(EAX, ECX);
      break;
    case Op::XOR:
      e.xor_(EAX, ECX);
      break;
    case Op::SHL:
      e.shl(EAX, Register8::CL);
      break;
    case Op::SHR:
      e.sar(EAX, Register8::CL);
      break;
    case Op::USHR:
      e.shr(EAX, Register8::CL);
      break;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
  e.push(RAX);
}

void OperationEmitter::narrow(ConversionOpcode conversion) {
  check(fe_jbc::fromType(conversion) == TypeKind::INT, __LINE__);
  CodeEmitter& e = codeEmitter();
  e.popWord(RAX);
  switch (conversion) {
    case ConversionOpcode::I2B:
      e.movsx(EAX, Register8::AL);
      break;
    case ConversionOpcode::I2C:
      e.movzx(EAX, Register16::AX);
      break;
    case ConversionOpcode::I2S:
      e.movsx(EAX, Register16::AX);
      break;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
  e.push(RAX);
}

// -------------------------------------------------------------- branches

void OperationEmitter::backwardBranchPoll(int32_t next, int32_t target) {
  // The branch lies before `next`: a target below `next` is at or before the
  // branch, a branch to itself included, so every loop polls.
  if (target < next) codeEmitter().gcPoll(RAX, false);
}

void OperationEmitter::ifZero(fe_jbc::BranchCondition condition, int32_t next, int32_t target) {
  CodeEmitter& e = codeEmitter();
  backwardBranchPoll(next, target);
  e.popWord(RAX);
  e.test(EAX, EAX);
  e.jcc(conditionOf(condition), labelOf(target));
}

void OperationEmitter::ifCompare(fe_jbc::BranchCondition condition, int32_t next, int32_t target,
                                 bool references) {
  CodeEmitter& e = codeEmitter();
  backwardBranchPoll(next, target);
  e.popWord(RAX);
  e.popWord(RCX);
  if (references) {
    e.cmp(RCX, RAX);
  } else {
    e.cmp(ECX, EAX);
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
  e.gcPoll(RBX, false);
  e.popWord(RAX);
  if (low == 0) {
    e.mov(EAX, EAX);
  } else {
    e.add(EAX, static_cast<int32_t>(0u - static_cast<uint32_t>(low)));
  }
  e.cmp(EAX, static_cast<int32_t>(static_cast<uint32_t>(span)));
  e.jcc(CC::A, labelOf(defaultTarget));
  e.tableJump(table.symbol.get(), RBX, RAX);
}

void OperationEmitter::lookupSwitch(int32_t defaultTarget, std::span<const int32_t> pairs) {
  CodeEmitter& e = codeEmitter();
  e.gcPoll(RAX, false);
  check(pairs.size() % 2 == 0, __LINE__);
  e.popWord(RAX);
  for (size_t i = 0; i < pairs.size(); i += 2) {
    e.cmp(EAX, pairs[i]);
    e.jcc(CC::Z, labelOf(pairs[i + 1]));
  }
  e.jmp(labelOf(defaultTarget));
}

// ------------------------------------------------- monitors, throw, return

void OperationEmitter::monitorEnter() {
  CodeEmitter& e = codeEmitter();
  e.nullCheck(e.stackTop(TypeKind::CLASS));
  e.mov(RBX, AddrMode::M(Width::QWORD, RSP));
  callLowering().callRuntime(RuntimeEntry::VR_MonitorEnter, {RBX});
  e.popWord(RDX);
}

void OperationEmitter::monitorExit() {
  CodeEmitter& e = codeEmitter();
  e.nullCheck(e.stackTop(TypeKind::CLASS));
  e.mov(RBX, AddrMode::M(Width::QWORD, RSP));
  callLowering().callRuntime(RuntimeEntry::VR_MonitorExit, {RBX});
  e.popWord(RDX);
}

void OperationEmitter::athrow() {
  codeEmitter().popWord(RAX);
  callLowering().callRuntime(RuntimeEntry::VR_Throw, {RAX});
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
    case fe_jbc::ConstantPoolTag::METHOD_TYPE:
      u::ErrorUtil::notImplemented("VR_ResolveMethodTypeConstant");
    case fe_jbc::ConstantPoolTag::METHOD_HANDLE:
      u::ErrorUtil::notImplemented("VR_ResolveMethodHandleConstant");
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
  e.mov(RAX, AddrMode::M(Width::QWORD, s, 8));
  e.test(RAX, RAX);
  e.jcc(CC::NZ, have);
  check(callLowering().resultRegister() == RAX, __LINE__);
  callLowering().callRuntime(entry, {&slot});
  e.bind(have);
  e.push(RAX);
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
    e.mov(EAX, Number(v));
    e.push(RAX);
  }
}

void Amd64OperationEmitter::pushLong(int64_t v) {
  CodeEmitter& e = codeEmitter();
  e.mov(RAX, Number(v));
  e.pushFiller();
  e.push(RAX);
}

void Amd64OperationEmitter::loadWideLocal(int32_t n) {
  CodeEmitter& e = codeEmitter();
  e.pushFiller();
  e.push(local(n));
}

void Amd64OperationEmitter::storeWideLocal(int32_t n) {
  CodeEmitter& e = codeEmitter();
  e.Assembler::pop(local(n));
  e.popWord(RAX);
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
    Label* divideLabel = e.newLabel();
    Label* done = e.newLabel();
    if (wide) {
      e.mov(RAX, e.stackSlot(kind, 1));
    } else {
      e.mov(EAX, e.stackSlot(kind, 1));
    }
    e.cmp(divisor, -1);
    e.jcc(CC::NE, divideLabel);
    if (wide) {
      e.neg(RAX);
    } else {
      e.neg(EAX);
    }
    e.xor_(EDX, EDX);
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
    const GPR result = op == Op::DIV ? RAX : RDX;
    const GPR dropped = op == Op::DIV ? RDX : RAX;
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
  e.popWord(RCX);
  if (op != Op::SHL && op != Op::SHR && op != Op::USHR) e.popWord(RAX);
  switch (op) {
    case Op::ADD:
      e.add(top, RCX);
      return;
    case Op::SUB:
      e.sub(top, RCX);
      return;
    case Op::AND:
      e.and_(top, RCX);
      return;
    case Op::OR:
      e.or_(top, RCX);
      return;
    case Op::XOR:
      e.xor_(top, RCX);
      return;
    case Op::MUL:
      e.imul(RCX, top);
      e.mov(top, RCX);
      return;
    case Op::SHL:
      e.shl(top, Register8::CL);
      return;
    case Op::SHR:
      e.sar(top, Register8::CL);
      return;
    case Op::USHR:
      e.shr(top, Register8::CL);
      return;
    default: {
      // CMP: -1, 0 or 1 as an INT in place of the four slots.
      Label* done = e.newLabel("done");
      e.cmp(top, RCX);
      e.popWord(RAX);
      e.popWord(RAX);
      e.mov(EAX, Number(-1));
      e.jcc(CC::L, done);
      e.set(CC::NE, Register8::AL);
      e.movzx(EAX, Register8::AL);
      e.bind(done);
      e.push(RAX);
      return;
    }
  }
}

void Amd64OperationEmitter::storeTop(TypeKind kind) {
  CodeEmitter& e = codeEmitter();
  if (kind == TypeKind::DOUBLE) {
    e.movsd(e.stackTop(TypeKind::DOUBLE), XMM::XMM0);
  } else {
    e.movd(EAX, XMM::XMM0);
    e.mov(e.stackTop(TypeKind::LONG), RAX);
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
    case Op::DIV:
      e.loadXmm(kind, XMM::XMM0, left);
      switch (op) {
        case Op::ADD:
          wide ? e.addsd(XMM::XMM0, right) : e.addss(XMM::XMM0, right);
          break;
        case Op::SUB:
          wide ? e.subsd(XMM::XMM0, right) : e.subss(XMM::XMM0, right);
          break;
        case Op::MUL:
          wide ? e.mulsd(XMM::XMM0, right) : e.mulss(XMM::XMM0, right);
          break;
        default:
          wide ? e.divsd(XMM::XMM0, right) : e.divss(XMM::XMM0, right);
          break;
      }
      e.drop(kind, 1, RAX);
      storeTop(kind);
      return;
    case Op::NEG: {
      e.loadXmm(kind, XMM::XMM0, e.stackTop(kind));
      const CallTarget& mask = e.environment().runtimeData(
          wide ? CodeGenEnvironment::kDoubleSignFlip : CodeGenEnvironment::kFloatSignFlip);
      AddrMode flip = e.symbolOperand(mask, RAX).as(Width::OWORD);
      wide ? e.xorpd(XMM::XMM0, flip) : e.xorps(XMM::XMM0, flip);
      storeTop(kind);
      return;
    }
    case Op::REM:
      floatingRemainder(kind, RAX);
      if (!wide) {
        // The x87 store wrote four bytes: widen the slot in one store.
        e.mov(EAX, e.stackTop(TypeKind::INT));
        e.mov(e.stackTop(TypeKind::LONG), RAX);
      }
      return;
    case Op::CMPL:
    case Op::CMPG:
      e.loadXmm(kind, XMM::XMM0, left);
      e.compareXmm(kind, XMM::XMM0, right);
      e.pushf();
      e.popWord(RAX);
      e.drop(kind, 2, RBX);
      compareResult(op, Register8::AL, RBX, RCX);
      return;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
}

void Amd64OperationEmitter::convertWord(ConversionOpcode conversion) {
  CodeEmitter& e = codeEmitter();
  if (conversion == ConversionOpcode::I2L) {
    e.popWord(RAX);
    e.movsxd(RAX, EAX);
    e.pushFiller();
    e.push(RAX);
    return;
  }
  check(conversion == ConversionOpcode::L2I, __LINE__);
  e.popWord(RAX);
  e.popWord(RDX);
  e.mov(EAX, EAX);
  e.push(RAX);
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
    Register r = longResult ? Register(RAX) : Register(EAX);
    AddrMode source = e.stackTop(from);
    Label* finish = e.newLabel("finish");
    Label* notNaN = e.newLabel("notNaN");
    e.convert(from, to, r, source);
    e.cmp(r, 1);
    e.jcc(CC::NO, finish);
    e.loadXmm(from, XMM::XMM0, source);
    e.push(0);
    e.compareXmm(from, XMM::XMM0, e.stackTop(from));
    e.popWord(RBX);
    e.jcc(CC::PO, notNaN);
    e.mov(r, Number(0));
    e.jmp(finish);
    e.bind(notNaN);
    e.jcc(CC::C, finish);
    if (longResult) {
      e.mov(RAX, Number(static_cast<int64_t>(INT64_MAX)));
    } else {
      e.mov(EAX, Number(INT32_MAX));
    }
    e.bind(finish);
    adjustSlots(from, to, RBX);
    // One 8-byte store: an INT result is already zero-extended in rax.
    e.mov(e.stackTop(TypeKind::LONG), RAX);
    return;
  }
  if (!isFloating(to)) u::ErrorUtil::shouldNotReachHere();
  e.convert(from, to, XMM::XMM0, e.stackTop(from));
  adjustSlots(from, to, RBX);
  storeTop(to);
}

void Amd64OperationEmitter::loadReturnValue(TypeKind kind) {
  CodeEmitter& e = codeEmitter();
  switch (kind) {
    case TypeKind::INT:
      e.popWord(RAX);
      return;
    case TypeKind::LONG:
      e.popWord(RAX);
      e.popWord(RBX);
      return;
    case TypeKind::FLOAT:
    case TypeKind::DOUBLE:
      e.loadXmm(kind, XMM::XMM0, e.stackTop(kind));
      e.drop(kind, 1, RAX);
      return;
    case TypeKind::CLASS:
      if (method().returnsLongInterface()) {
        u::ErrorUtil::notImplemented(kTargetFlagsNames.name(TargetFlags::AMD64_LONGINTERFACES));
      }
      e.popWord(RAX);
      return;
    case TypeKind::VOID:
      return;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
}

}  // namespace qjit::be386
