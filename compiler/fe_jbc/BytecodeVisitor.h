// The interface that the walk over a method's bytecode calls, one operation
// per instruction with its arguments reduced to what a code generator needs:
// types as `TypeKind`, constant-pool indexes, absolute targets, the branch
// condition and the kind of field access or invocation. Branches also get
// the position of the next instruction (the fall-through position).
#pragma once

#include <cstdint>
#include <span>

#include "compiler/fe_jbc/BytecodeVocabulary.h"
#include "compiler/fe_jbc/PatchedInstruction.h"

namespace qjit::fe_jbc {

class Opcode;

class BytecodeVisitor {
 public:
  virtual ~BytecodeVisitor() = default;
  virtual void monitorEnter() = 0;
  virtual void beginInstruction(int32_t position) = 0;
  virtual void iinc(int32_t local, int32_t increment) = 0;
  virtual void fieldAccess(int32_t cpIndex, FieldAccessKind kind) = 0;
  virtual void invoke(int32_t cpIndex, InvokeKind kind) = 0;
  virtual void stackOp(const Opcode& op) = 0;
  virtual void ifZero(BranchCondition condition, int32_t next, int32_t target) = 0;
  virtual void convert(ConversionOpcode conversion) = 0;
  virtual void patchedInstruction(const PatchedInstruction& record) = 0;
  virtual void arrayLoad(TypeKind element) = 0;
  virtual void pushConstant(TypeKind type, int32_t value) = 0;
  virtual void returnValue(TypeKind type, bool isLast) = 0;
  // The reader's operand buffer (absolute targets); valid during the call.
  virtual void tableSwitch(std::span<const int32_t> operands) = 0;
  virtual void monitorExit() = 0;
  virtual void loadConstant(int32_t cpIndex) = 0;
  virtual void newMultiArray(int32_t cpIndex, int32_t dimensions) = 0;
  virtual void ifCompare(BranchCondition condition, int32_t next, int32_t target) = 0;
  // if_acmpeq and if_acmpne: the operands are references, compared whole.
  // Visitors that need not tell them apart get them as `ifCompare`.
  virtual void ifCompareReferences(BranchCondition condition, int32_t next, int32_t target) {
    ifCompare(condition, next, target);
  }
  virtual void arrayStore(TypeKind element) = 0;
  virtual void loadLocal(TypeKind type, int32_t local) = 0;
  virtual void lookupSwitch(std::span<const int32_t> operands) = 0;
  virtual void throwException() = 0;
  virtual void newObject(int32_t cpIndex) = 0;
  virtual void jump(int32_t next, int32_t target) = 0;
  virtual void newPrimitiveArray(TypeKind element) = 0;
  virtual void storeLocal(TypeKind type, int32_t local) = 0;
  virtual void arrayLength() = 0;
  virtual void instanceOf(int32_t cpIndex) = 0;
  virtual void arithmetic(TypeKind type, int32_t arithmeticOp) = 0;
  virtual void nop() = 0;
  virtual void checkCast(int32_t cpIndex) = 0;
  virtual void newObjectArray(int32_t cpIndex) = 0;
  virtual void jsr(int32_t target) = 0;
  virtual void ret(int32_t local) = 0;
};

}  // namespace qjit::fe_jbc
