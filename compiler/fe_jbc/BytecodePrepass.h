// The pass before code generation: finds static calls of intrinsic methods
// whose arguments are constants pushed by the instructions just before the
// call, and records each run (the pushes and the call) as one patched
// instruction under the position of its first instruction. It also notes
// whether the method calls managed code. A run that a branch or switch
// enters after its first instruction is dropped: replacing it would remove
// the instruction the branch goes to.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "compiler/be_386/components/BytecodeRecords.h"
#include "compiler/fe_jbc/BytecodeReader.h"
#include "compiler/fe_jbc/BytecodeVisitor.h"
#include "compiler/fe_jbc/ConstantPoolView.h"
#include "compiler/known/Intrinsic.h"

namespace qjit::fe_jbc {

class BytecodePrepass final : public BytecodeVisitor {
 public:
  // The largest literal-argument count of the intrinsic table.
  static constexpr int32_t kRingSize = known::Intrinsics::maxLiteralArgCount();

  explicit BytecodePrepass(ConstantPoolView& constantPool) : constantPool_(constantPool) {}

  // Position of a run's first instruction -> the record of the run.
  const std::unordered_map<int32_t, std::unique_ptr<be386::PatchedIntrinsicCall>>& patched() {
    dropEnteredRuns();
    return patched_;
  }
  // The map the main pass's reader takes; valid while the prepass lives.
  PatchedMap patchedInstructions();
  bool callsManagedCode() const { return callsManagedCode_; }

  void beginInstruction(int32_t position) override { positions_.push_back(position); }
  void pushConstant(TypeKind type, int32_t value) override;
  void loadConstant(int32_t cpIndex) override;
  void invoke(int32_t cpIndex, InvokeKind kind) override;
  void patchedInstruction(const PatchedInstruction& record) override;

  void monitorEnter() override { pushNone(); }
  void iinc(int32_t, int32_t) override { pushNone(); }
  void fieldAccess(int32_t, FieldAccessKind) override { pushNone(); }
  void stackOp(const Opcode&) override { pushNone(); }
  void ifZero(BranchCondition, int32_t, int32_t target) override { branchTo(target); }
  void convert(ConversionOpcode) override { pushNone(); }
  void arrayLoad(TypeKind) override { pushNone(); }
  void returnValue(TypeKind, bool) override { pushNone(); }
  void tableSwitch(std::span<const int32_t> operands) override;
  void monitorExit() override { pushNone(); }
  void newMultiArray(int32_t, int32_t) override { pushNone(); }
  void ifCompare(BranchCondition, int32_t, int32_t target) override { branchTo(target); }
  void arrayStore(TypeKind) override { pushNone(); }
  void loadLocal(TypeKind, int32_t) override { pushNone(); }
  void lookupSwitch(std::span<const int32_t> operands) override;
  void throwException() override { pushNone(); }
  void newObject(int32_t) override { pushNone(); }
  void jump(int32_t, int32_t target) override { branchTo(target); }
  void newPrimitiveArray(TypeKind) override { pushNone(); }
  void storeLocal(TypeKind, int32_t) override { pushNone(); }
  void arrayLength() override { pushNone(); }
  void instanceOf(int32_t) override { pushNone(); }
  void arithmetic(TypeKind, int32_t) override { pushNone(); }
  void nop() override { pushNone(); }
  void checkCast(int32_t) override { pushNone(); }
  void newObjectArray(int32_t) override { pushNone(); }
  void jsr(int32_t target) override { branchTo(target); }
  void ret(int32_t) override { pushNone(); }

 private:
  void push(be386::IntrinsicArgument value);
  void pushNone() { push(std::monostate{}); }
  be386::IntrinsicArgument pop();
  void branchTo(int32_t target) {
    targets_.push_back(target);
    pushNone();
  }
  void dropEnteredRuns();

  ConstantPoolView& constantPool_;
  std::array<be386::IntrinsicArgument, kRingSize> recentValues_{};
  int32_t ringPos_ = 0;
  std::vector<int32_t> positions_;
  std::unordered_map<int32_t, std::unique_ptr<be386::PatchedIntrinsicCall>> patched_;
  bool callsManagedCode_ = false;
  std::vector<int32_t> targets_;
};

}  // namespace qjit::fe_jbc
