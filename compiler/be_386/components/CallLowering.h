// The call lowering as the emitters reach it: calls of runtime entries with
// explicit operands, and the fatal-error report of unmanaged code.
//
// Temporary: only the abstract operations that the code and operation
// emitters call are declared here; the x86-64 call lowering (argument
// placement by the entry's convention, the live-register bracket, the invoke
// bytecodes) implements them when it lands. Tests record the calls.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/be_386/components/RuntimeCallOperand.h"
#include "compiler/be_386/components/RuntimeEntry.h"

namespace qjit::be386 {

class CallLowering : public CodeGenComponent {
 public:
  using CodeGenComponent::CodeGenComponent;

  // Emits a call of the runtime entry with the operands as its arguments.
  virtual void callRuntime(RuntimeEntry entry, std::span<const RuntimeCallOperand> operands) = 0;
  void callRuntime(RuntimeEntry entry, std::initializer_list<RuntimeCallOperand> operands) {
    std::vector<RuntimeCallOperand> list(operands);
    callRuntime(entry, std::span<const RuntimeCallOperand>(list));
  }
  // Reports a failure of unmanaged code (a call of VR_FatalError with a
  // message built from `text` and the method's name, when the target asks
  // for such reports).
  virtual void emitFatalError(std::string_view text) = 0;
  // The register a runtime call's result arrives in.
  virtual qkrn::assembler::md::GPR resultRegister() const { return qkrn::assembler::md::GPR::RAX; }
};

}  // namespace qjit::be386
