/*
 * Each visit turns one decoded bytecode instruction into a call on the component that emits its
 * code, once that component is asserted to be there. Increments, conversions, arithmetic and loads
 * and stores of locals take a longer path: they build a key and pass it to `keptRun` with a lambda
 * that writes the run. The key must hold every number that changes the run's bytes, since a later
 * use with an equal key may get the kept bytes without the lambda being called. The switch visits
 * also check the length of their operand list before slicing it.
 */
#include "compiler/be_386/components/BytecodeCodeVisitor.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/components/BytecodeRecords.h"
#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/FrameLayout.h"
#include "compiler/be_386/components/OperationEmitter.h"
#include "compiler/be_386/components/RuntimeCheckEmitter.h"
#include "compiler/fe_jbc/BytecodeVocabulary.h"
#include "compiler/fe_jbc/Opcode.h"

namespace qjit::be386 {

// Conversions and arithmetic depend on their opcode alone, loads, stores
// and increments of locals on the local's frame offset (and the increment):
// each is written once through the assembler and copied afterwards.
using KeptRun = OperationEmitter::KeptRun;

using fe_jbc::BranchCondition;
using fe_jbc::ConversionOpcode;
using fe_jbc::FieldAccessKind;
using fe_jbc::InvokeKind;

// Most visits come through here, so the operation emitter must be in place before the walk over
// the bytecode starts.
OperationEmitter& BytecodeCodeVisitor::operations() const {
  u::Assert::checkBare(operationEmitter() != nullptr);
  return *operationEmitter();
}

RuntimeCheckEmitter& BytecodeCodeVisitor::checks() const {
  u::Assert::checkBare(runtimeCheckEmitter() != nullptr);
  return *runtimeCheckEmitter();
}

void BytecodeCodeVisitor::monitorEnter() {
  operations().monitorEnter();
}

// Has to come before the visit of the instruction at `position`, so that the label marks the start
// of that instruction's code.
void BytecodeCodeVisitor::beginInstruction(int32_t position) {
  operations().bindLabel(position);
}

ByteTemplates::Key BytecodeCodeVisitor::localRunKey(int32_t run, int32_t local) const {
  u::Assert::checkBare(epilogueEmitter() != nullptr);
  ByteTemplates::Key key;
  key.add(run);
  // The offset stands in the key instead of the local's number because the same number can lie at
  // different offsets in different frames. Local 2 of one method and local 3 of another share a
  // run when their offsets are equal. This needs the epilogue emitter to know the frame's layout
  // already.
  key.add(epilogueEmitter()->localOffset(local));
  return key;
}

void BytecodeCodeVisitor::iinc(int32_t local, int32_t increment) {
  ByteTemplates::Key key = localRunKey(KeptRun::kIncrementRun, local);
  // The increment is part of the written instruction, so adding 1 and adding 5 to the same local
  // must be two runs. Without it the second would get the bytes of the first.
  key.add(increment);
  OperationEmitter& o = operations();
  o.keptRun(key, [&] { o.increment(local, increment); });
}

void BytecodeCodeVisitor::fieldAccess(int32_t cpIndex, FieldAccessKind kind) {
  if (fe_jbc::isStatic(kind)) {
    fe_jbc::isPut(kind) ? checks().putStatic(cpIndex) : checks().getStatic(cpIndex);
  } else {
    fe_jbc::isPut(kind) ? checks().putField(cpIndex) : checks().getField(cpIndex);
  }
}

void BytecodeCodeVisitor::invoke(int32_t cpIndex, InvokeKind kind) {
  CallLowering* calls = callLowering();
  u::Assert::checkBare(calls != nullptr);
  switch (kind) {
    case InvokeKind::SPECIAL:
      return calls->invokeSpecialByIndex(cpIndex);
    case InvokeKind::STATIC:
      return calls->invokeStaticByIndex(cpIndex);
    case InvokeKind::VIRTUAL:
      return calls->invokeVirtualByIndex(cpIndex);
    case InvokeKind::INTERFACE:
      return calls->invokeInterfaceByIndex(cpIndex);
    case InvokeKind::DYNAMIC:
      return calls->invokeDynamicByIndex(cpIndex);
  }
  // Reached only by a value outside the five kinds, as every case above returns.
  u::ErrorUtil::shouldNotReachHere();
}

void BytecodeCodeVisitor::stackOp(const fe_jbc::Opcode& op) {
  int32_t code = op.opcode();
  if (code == OperationEmitter::kPop || code == OperationEmitter::kPop2) {
    operations().pop(code);
  } else if (code >= OperationEmitter::kDup && code <= OperationEmitter::kDup2X2) {
    operations().dup(code);
  } else if (code == 0x5f) {  // swap
    operations().swap();
  } else {
    u::ErrorUtil::shouldNotReachHere();
  }
}

void BytecodeCodeVisitor::ifZero(BranchCondition condition, int32_t next, int32_t target) {
  operations().ifZero(condition, next, target);
}

void BytecodeCodeVisitor::convert(ConversionOpcode conversion) {
  ByteTemplates::Key key;
  key.add(KeptRun::kConversionRun);
  key.add(static_cast<int32_t>(conversion));
  OperationEmitter& o = operations();
  o.keptRun(key, [&] {
    // The order of the tests matters: long to double involves both a floating and a wide type and
    // must go to `convertFloating`. Int to long gets to the second test, and int to byte falls
    // through to `narrow`.
    if (fe_jbc::involvesFloating(conversion)) {
      o.convertFloating(conversion);
    } else if (fe_jbc::involvesWide(conversion)) {
      o.convertWord(conversion);
    } else {
      o.narrow(conversion);
    }
  });
}

void BytecodeCodeVisitor::patchedInstruction(const fe_jbc::PatchedInstruction& record) {
  if (dynamic_cast<const PatchedIntrinsicCall*>(&record) == nullptr) u::Assert::failBare();
  // The intrinsic expander is a later component.
  u::ErrorUtil::notImplemented("intrinsic expansion");
}

void BytecodeCodeVisitor::arrayLoad(TypeKind element) {
  checks().arrayLoad(element);
}

void BytecodeCodeVisitor::pushConstant(TypeKind type, int32_t value) {
  switch (type) {
    case TypeKind::FLOAT:
      // The value is converted as a number, not taken as a bit pattern: 2 is pushed as 2.0f.
      return operations().pushFloat(static_cast<float>(value));
    case TypeKind::DOUBLE:
      return operations().pushDouble(static_cast<double>(value));
    case TypeKind::LONG:
      return operations().pushLong(value);
    default:
      // The only reference constant that can come this way is null, given as 0; it is pushed as an
      // int zero.
      if (isReference(type) && value != 0) u::Assert::failBare();
      return operations().pushInt(value);
  }
}

void BytecodeCodeVisitor::returnValue(TypeKind type, bool isLast) {
  operations().returnValue(type, isLast);
}

void BytecodeCodeVisitor::tableSwitch(std::span<const int32_t> operands) {
  if (operands.size() < 3) u::Assert::failBare();
  int32_t low = operands[1];
  int32_t high = operands[2];
  // Computed in 64 bits because the full int range has 4294967296 entries, which would overflow 32
  // bits. For low -1 and high 3 the count is 5, so at least 8 operands are needed and the entries
  // are operands 3 to 7. A high below low gives a count under 1 and fails.
  int64_t count = static_cast<int64_t>(high) - low + 1;
  if (count < 1 || static_cast<int64_t>(operands.size()) < count + 3) u::Assert::failBare();
  operations().tableSwitch(operands[0], low, high, operands.subspan(3, static_cast<size_t>(count)));
}

void BytecodeCodeVisitor::monitorExit() {
  operations().monitorExit();
}

void BytecodeCodeVisitor::loadConstant(int32_t cpIndex) {
  operations().loadConstant(cpIndex);
}

void BytecodeCodeVisitor::newMultiArray(int32_t cpIndex, int32_t dimensions) {
  checks().newMultiArray(cpIndex, dimensions);
}

void BytecodeCodeVisitor::ifCompare(BranchCondition condition, int32_t next, int32_t target) {
  operations().ifCompare(condition, next, target, false);
}

void BytecodeCodeVisitor::ifCompareReferences(BranchCondition condition, int32_t next,
                                              int32_t target) {
  // Differs from the int comparison only in the last argument, which marks the operands as
  // references.
  operations().ifCompare(condition, next, target, true);
}

void BytecodeCodeVisitor::arrayStore(TypeKind element) {
  checks().arrayStore(element);
}

void BytecodeCodeVisitor::loadLocal(TypeKind type, int32_t local) {
  // The type matters only through its slot count, so the key leaves it out: an int and a float at
  // the same offset share one run, while a long there has its own run number.
  const bool wide = slots(type) == 2;
  OperationEmitter& o = operations();
  o.keptRun(localRunKey(wide ? KeptRun::kWideLoadRun : KeptRun::kLoadRun, local), [&] {
    if (wide) {
      o.loadWideLocal(local);
    } else {
      o.loadLocal(local);
    }
  });
}

void BytecodeCodeVisitor::lookupSwitch(std::span<const int32_t> operands) {
  if (operands.size() < 2) u::Assert::failBare();
  int64_t pairs = operands[1];
  // With 3 pairs at least 8 operands are needed, and the 6 after the first two go on as one flat
  // span. `pairs` is 64 bits wide so that doubling a large count can't overflow; zero pairs are
  // allowed and give an empty span.
  if (pairs < 0 || static_cast<int64_t>(operands.size()) < 2 + 2 * pairs) u::Assert::failBare();
  operations().lookupSwitch(operands[0], operands.subspan(2, static_cast<size_t>(2 * pairs)));
}

void BytecodeCodeVisitor::throwException() {
  operations().athrow();
}

void BytecodeCodeVisitor::newObject(int32_t cpIndex) {
  checks().newObject(cpIndex);
}

void BytecodeCodeVisitor::jump(int32_t next, int32_t target) {
  operations().goTo(next, target);
}

void BytecodeCodeVisitor::newPrimitiveArray(TypeKind element) {
  checks().newPrimitiveArray(element);
}

void BytecodeCodeVisitor::storeLocal(TypeKind type, int32_t local) {
  const bool wide = slots(type) == 2;
  OperationEmitter& o = operations();
  // Stores have run numbers of their own, as a load and a store of one local have the same offset
  // and would otherwise share a key.
  o.keptRun(localRunKey(wide ? KeptRun::kWideStoreRun : KeptRun::kStoreRun, local), [&] {
    if (wide) {
      o.storeWideLocal(local);
    } else {
      o.storeLocal(local);
    }
  });
}

void BytecodeCodeVisitor::arrayLength() {
  checks().arrayLength();
}

void BytecodeCodeVisitor::instanceOf(int32_t cpIndex) {
  checks().instanceOf(cpIndex);
}

void BytecodeCodeVisitor::arithmetic(TypeKind type, int32_t arithmeticOp) {
  // Lets only the four arithmetic types through before a key is made, so the last branch of the
  // lambda can take whatever is neither int nor long as float or double.
  switch (type) {
    case TypeKind::FLOAT:
    case TypeKind::DOUBLE:
    case TypeKind::INT:
    case TypeKind::LONG:
      break;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
  ByteTemplates::Key key;
  key.add(KeptRun::kArithmeticRun);
  // Type and operation are both needed: the same operation on int and on long is written by
  // different emitter methods.
  key.add(static_cast<int32_t>(type));
  key.add(arithmeticOp);
  OperationEmitter& o = operations();
  o.keptRun(key, [&] {
    if (type == TypeKind::INT) {
      o.intOp(arithmeticOp);
    } else if (type == TypeKind::LONG) {
      o.longOp(arithmeticOp);
    } else {
      o.floatOp(type, arithmeticOp);
    }
  });
}

void BytecodeCodeVisitor::nop() {
  operations().nop();
}

void BytecodeCodeVisitor::checkCast(int32_t cpIndex) {
  checks().checkCast(cpIndex);
}

void BytecodeCodeVisitor::newObjectArray(int32_t cpIndex) {
  checks().newReferenceArray(cpIndex);
}

void BytecodeCodeVisitor::jsr(int32_t target) {
  operations().jsr(target);
}

void BytecodeCodeVisitor::ret(int32_t local) {
  operations().ret(local);
}

}  // namespace qjit::be386
