/*
 * Decodes a method's code and turns it into visitor calls. `next` is the single step: it leaves
 * the entry, the operands and the position of the following instruction in the reader's fields,
 * and `dispatch` reads them from there. `accept` joins the two over the whole code and replaces
 * patched runs on the way. The operand buffer is reused by each step, so a visitor must take what
 * it needs from a switch's operands before it returns.
 */
#include "compiler/fe_jbc/BytecodeReader.h"

#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/fe_jbc/ModelChecks.h"

namespace qjit::fe_jbc {

namespace {
constexpr const char* kEndOfStream = "Unexpected end of bytecode stream";
}

// Four operand slots are enough to start with; `next` enlarges the buffer when an instruction,
// such as a long switch, needs more.
BytecodeReader::BytecodeReader(const be386::MethodCode& method, const PatchedMap* patched)
    : code_(method.code()),
      entries_(&Opcode::entriesByByte()),
      codeLength_(method.codeLength()),
      operands_(4),
      patched_(patched) {
  // `next` indexes the code directly on its fast path, and this check together with the one in
  // `setRange` keeps that access in bounds.
  ModelChecks::require(codeLength_ >= 0 && static_cast<size_t>(codeLength_) <= code_.size(),
                       "method code shorter than its code length");
  setRange(0, codeLength_);
}

// The decoding of irregular instructions reads through this method, so the bound is the range end
// and not the code size: an instruction cut off by the range fails even if its bytes exist.
int8_t BytecodeReader::byteAt(int32_t p) const {
  if (p < 0 || p >= end_) u::ErrorUtil::shouldNotReachHereInfo(kEndOfStream);
  return static_cast<int8_t>(code_[static_cast<size_t>(p)]);
}

// Forgets the current instruction as well, so `operand` and `singleOperand` fail until `next` has
// run.
void BytecodeReader::setRange(int32_t start, int32_t end) {
  ModelChecks::require(0 <= start && start <= end && end <= codeLength_,
                       "reader range outside the code");
  pos_ = start;
  end_ = end;
  current_ = nullptr;
  operandCount_ = 0;
}

const Opcode& BytecodeReader::next() {
  ModelChecks::require(hasMore(), "next at the end of the code");
  // Most instructions have a fixed length and fit in the range: their
  // operands are read straight from the code. The others (WIDE, switches,
  // unknown bytes, an instruction cut off by the range end) take the checked
  // road, which also gives their failures.
  const Opcode* plain = (*entries_)[code_[static_cast<size_t>(pos_)]];
  if (plain != nullptr && plain->hasPlainForm() && plain->length() <= end_ - pos_ &&
      static_cast<size_t>(plain->operandCount()) <= operands_.size()) {
    current_ = plain;
    operandCount_ = plain->operandCount();
    pos_ = plain->readPlainOperands(code_, pos_, operands_.data());
    return *plain;
  }
  const Opcode& op = Opcode::decode(*this, pos_);
  current_ = &op;
  // Needs the position of the opcode, so it must run before `readOperands` moves `pos_`.
  operandCount_ = op.operandCountAt(*this, pos_);
  // The buffer never shrinks. After a switch with 20 operands, an instruction with one operand
  // still sees 20 slots, of which only the first is its own.
  if (operands_.size() < static_cast<size_t>(operandCount_)) {
    operands_.assign(static_cast<size_t>(operandCount_), 0);
  }
  pos_ = op.readOperands(*this, pos_, operands_);
  return op;
}

int32_t BytecodeReader::operand(int32_t i) const {
  ModelChecks::require(i >= 0 && i < operandCount_, "operand index outside the operands");
  return operands_[static_cast<size_t>(i)];
}

int32_t BytecodeReader::singleOperand() const {
  ModelChecks::require(operandCount_ == 1, "single operand of an instruction without one");
  return operands_[0];
}

// Walks the whole code whatever range was set before, and leaves the reader at the end.
void BytecodeReader::accept(BytecodeVisitor& visitor) {
  setRange(0, codeLength_);
  while (pos_ < end_) {
    int32_t p = pos_;
    if (patched_ != nullptr) {
      auto found = patched_->find(p);
      if (found != patched_->end()) {
        const PatchedInstruction& record = *found->second;
        // Stepping with `next` finds the byte length of the run: three instructions of 1, 1 and 3
        // bytes at position 0 leave `pos_` at 5. The visitor is told only of the start.
        for (int32_t n = record.instructionCount(); n > 0; --n) {
          if (!hasMore()) u::ErrorUtil::shouldNotReachHereInfo("Bad patched instructions count");
          next();
        }
        visitor.beginInstruction(p);
        visitor.patchedInstruction(record);
        continue;
      }
    }
    // Decoding comes first, so a malformed instruction fails before the visitor hears of it, and
    // `pos_` is already the fall-through position that `dispatch` passes on.
    const Opcode& op = next();
    visitor.beginInstruction(p);
    dispatch(op, visitor);
  }
}

void BytecodeReader::dispatch(const Opcode& op, BytecodeVisitor& visitor) {
  using K = InstructionKind;
  // Instructions with a regular shape are settled by kind alone. Control and other instructions
  // leave this switch and are told apart by ordinal below.
  switch (op.kind()) {
    case K::CONSTANT:
      visitor.pushConstant(*op.pushType(), singleOperand());
      return;
    case K::LOAD:
      visitor.loadLocal(*op.pushType(), singleOperand());
      return;
    case K::STORE:
      visitor.storeLocal(*op.singlePopType(), singleOperand());
      return;
    case K::ARITHMETIC: {
      int32_t code = op.arithmeticOp();
      // A comparison pushes an int whatever it compares, so its operand type comes from what it
      // pops: LCMP is reported with long, while an addition is reported with the type it pushes.
      bool compare = code == be386::ArithmeticOp::LCMP || code == be386::ArithmeticOp::CMPL ||
                     code == be386::ArithmeticOp::CMPG;
      visitor.arithmetic(compare ? *op.popType(0) : *op.pushType(), code);
      return;
    }
    case K::CONVERSION:
      visitor.convert(op.conversion());
      return;
    case K::STACK:
      visitor.stackOp(op);
      return;
    case K::ARRAY_LOAD:
      visitor.arrayLoad(*op.pushType());
      return;
    case K::ARRAY_STORE:
      visitor.arrayStore(*op.popType(0));
      return;
    case K::METHOD_RETURN:
      // `pos_` is past the return by now, so the flag is true exactly when the return is the last
      // instruction of the range. A return that pops nothing is reported as VOID.
      visitor.returnValue(op.popCount() > 0 ? *op.singlePopType() : TypeKind::VOID, pos_ >= end_);
      return;
    case K::IF_ZERO:
      visitor.ifZero(op.branchCondition(), pos_, singleOperand());
      return;
    case K::IF_COMPARE:
      // Both operands of a comparison have the same kind, so the first popped type decides between
      // the two calls.
      if (be386::isReference(*op.popType(0))) {
        visitor.ifCompareReferences(op.branchCondition(), pos_, singleOperand());
      } else {
        visitor.ifCompare(op.branchCondition(), pos_, singleOperand());
      }
      return;
    // The visitor gets no call for these beyond `beginInstruction`.
    case K::RESERVED:
      return;
    case K::CONTROL:
    case K::OTHER:
      break;
    default:
      u::ErrorUtil::shouldNotReachHereInfo(op.name());
  }
  // Covers the whole buffer, stale slots included, so the switch handlers must go by the bounds or
  // the pair count among the operands, not by the span's size.
  std::span<const int32_t> all(operands_);
  switch (op.ordinal()) {
    // The short and wide forms share a call because the operand is already an absolute target.
    case op::GOTO:
    case op::GOTO_W:
      visitor.jump(pos_, singleOperand());
      return;
    case op::JSR:
    case op::JSR_W:
      visitor.jsr(singleOperand());
      return;
    case op::RET:
      visitor.ret(singleOperand());
      return;
    case op::ATHROW:
      visitor.throwException();
      return;
    case op::TABLESWITCH:
      visitor.tableSwitch(all);
      return;
    case op::LOOKUPSWITCH:
      visitor.lookupSwitch(all);
      return;
    case op::LDC:
    case op::LDC_W:
    case op::LDC2_W:
      visitor.loadConstant(singleOperand());
      return;
    case op::IINC:
      visitor.iinc(operand(0), operand(1));
      return;
    case op::MONITORENTER:
      visitor.monitorEnter();
      return;
    case op::MONITOREXIT:
      visitor.monitorExit();
      return;
    case op::GETFIELD:
      visitor.fieldAccess(singleOperand(), FieldAccessKind::GETFIELD);
      return;
    case op::PUTFIELD:
      visitor.fieldAccess(singleOperand(), FieldAccessKind::PUTFIELD);
      return;
    case op::GETSTATIC:
      visitor.fieldAccess(singleOperand(), FieldAccessKind::GETSTATIC);
      return;
    case op::PUTSTATIC:
      visitor.fieldAccess(singleOperand(), FieldAccessKind::PUTSTATIC);
      return;
    case op::INVOKESPECIAL:
      visitor.invoke(singleOperand(), InvokeKind::SPECIAL);
      return;
    case op::INVOKESTATIC:
      visitor.invoke(singleOperand(), InvokeKind::STATIC);
      return;
    case op::INVOKEVIRTUAL:
      visitor.invoke(singleOperand(), InvokeKind::VIRTUAL);
      return;
    case op::INVOKEINTERFACE:
      // INVOKEINTERFACE and INVOKEDYNAMIC carry further operand bytes after the pool index, so the
      // index is read as operand 0; `singleOperand` insists on exactly one.
      visitor.invoke(operand(0), InvokeKind::INTERFACE);
      return;
    case op::INVOKEDYNAMIC:
      visitor.invoke(operand(0), InvokeKind::DYNAMIC);
      return;
    case op::NEW:
      visitor.newObject(singleOperand());
      return;
    case op::INSTANCEOF:
      visitor.instanceOf(singleOperand());
      return;
    case op::CHECKCAST:
      visitor.checkCast(singleOperand());
      return;
    case op::NEWARRAY:
      // The operand is the class-file code of the element type, not a pool index.
      visitor.newPrimitiveArray(Opcode::arrayElementType(singleOperand()));
      return;
    case op::ANEWARRAY:
      visitor.newObjectArray(singleOperand());
      return;
    case op::MULTIANEWARRAY:
      visitor.newMultiArray(operand(0), operand(1));
      return;
    case op::ARRAYLENGTH:
      visitor.arrayLength();
      return;
    case op::NOP:
      visitor.nop();
      return;
    default:
      u::ErrorUtil::shouldNotReachHereInfo(op.name());
  }
}

}  // namespace qjit::fe_jbc
