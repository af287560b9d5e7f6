// The visitor through which the method code generator walks a method's
// bytecode: one component that hands each instruction, with the operands the
// reader decoded, to the component that emits it (the operation emitter,
// the runtime-check emitter, the call lowering, the intrinsic expander). It
// holds no state of its own.
#pragma once

#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/fe_jbc/BytecodeVisitor.h"

namespace qjit::be386 {

class BytecodeCodeVisitor : public CodeGenComponent, public fe_jbc::BytecodeVisitor {
 public:
  using CodeGenComponent::CodeGenComponent;
};

}  // namespace qjit::be386
