// The visitor through which the method code generator walks a method's
// bytecode: each instruction, with the operands the reader decoded, goes to
// the component that emits it (the operation emitter for the operand stack,
// arithmetic, branches and constants; the runtime-check emitter for fields,
// arrays, allocation and type checks; the call lowering for invocations; the
// intrinsic expander for the runs the prepass marked). It holds no state of
// its own and decides nothing about machine code.
#pragma once

#include <cstdint>
#include <span>

#include "compiler/be_386/components/ByteTemplates.h"
#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/fe_jbc/BytecodeVisitor.h"

namespace qjit::be386 {

class CallLowering;
class OperationEmitter;
class RuntimeCheckEmitter;

class BytecodeCodeVisitor : public CodeGenComponent, public fe_jbc::BytecodeVisitor {
 public:
  using CodeGenComponent::CodeGenComponent;

  void monitorEnter() override;
  void beginInstruction(int32_t position) override;
  void iinc(int32_t local, int32_t increment) override;
  void fieldAccess(int32_t cpIndex, fe_jbc::FieldAccessKind kind) override;
  void invoke(int32_t cpIndex, fe_jbc::InvokeKind kind) override;
  void stackOp(const fe_jbc::Opcode& op) override;
  void ifZero(fe_jbc::BranchCondition condition, int32_t next, int32_t target) override;
  void convert(fe_jbc::ConversionOpcode conversion) override;
  void patchedInstruction(const fe_jbc::PatchedInstruction& record) override;
  void arrayLoad(TypeKind element) override;
  void pushConstant(TypeKind type, int32_t value) override;
  void returnValue(TypeKind type, bool isLast) override;
  void tableSwitch(std::span<const int32_t> operands) override;
  void monitorExit() override;
  void loadConstant(int32_t cpIndex) override;
  void newMultiArray(int32_t cpIndex, int32_t dimensions) override;
  void ifCompare(fe_jbc::BranchCondition condition, int32_t next, int32_t target) override;
  void ifCompareReferences(fe_jbc::BranchCondition condition, int32_t next,
                           int32_t target) override;
  void arrayStore(TypeKind element) override;
  void loadLocal(TypeKind type, int32_t local) override;
  void lookupSwitch(std::span<const int32_t> operands) override;
  void throwException() override;
  void newObject(int32_t cpIndex) override;
  void jump(int32_t next, int32_t target) override;
  void newPrimitiveArray(TypeKind element) override;
  void storeLocal(TypeKind type, int32_t local) override;
  void arrayLength() override;
  void instanceOf(int32_t cpIndex) override;
  void arithmetic(TypeKind type, int32_t arithmeticOp) override;
  void nop() override;
  void checkCast(int32_t cpIndex) override;
  void newObjectArray(int32_t cpIndex) override;
  void jsr(int32_t target) override;
  void ret(int32_t local) override;

 protected:
  OperationEmitter& operations() const;
  RuntimeCheckEmitter& checks() const;

 private:
  // The key of a kept run on a local: the run's kind and the local's frame
  // offset.
  ByteTemplates::Key localRunKey(int32_t run, int32_t local) const;
};

}  // namespace qjit::be386
