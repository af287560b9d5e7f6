/*
 * Gives each code-generation component its collaborators and the record of the method being
 * compiled. Both start out null, so bind must run before a collaborator is used and setMethodInfo
 * before method() or threadRegister() is asked.
 */
#include "compiler/be_386/components/CodeGenComponent.h"

#include "compiler/base/CompilerError.h"
#include "compiler/be_386/components/BytecodeCodeVisitor.h"
#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/FrameLayout.h"
#include "compiler/be_386/components/MetaAccessEmitter.h"
#include "compiler/be_386/components/OperationEmitter.h"
#include "compiler/be_386/components/RuntimeCheckEmitter.h"

namespace qjit::be386 {

void CodeGenComponent::bind(fe_jbc::ClassContext& registry) {
  BoundComponents c;
  c.codeEmitter = registry.lookup<CodeEmitter>("CodeEmitter");
  c.bytecodeVisitor = registry.lookup<BytecodeCodeVisitor>("BytecodeCodeVisitor");
  c.operationEmitter = registry.lookup<OperationEmitter>("OperationEmitter");
  c.epilogueEmitter = registry.lookup<EpilogueEmitter>("EpilogueEmitter");
  c.threadRegisterProvider = registry.lookup<ThreadRegisterProvider>("ThreadRegisterProvider");
  c.callLowering = registry.lookup<CallLowering>("CallLowering");
  c.runtimeCheckEmitter = registry.lookup<RuntimeCheckEmitter>("RuntimeCheckEmitter");
  c.metaAccessEmitter = registry.lookup<MetaAccessEmitter>("MetaAccessEmitter");
  // Stored only after the last look-up, so one that throws leaves the earlier set of components
  // unchanged.
  bind(c);
}

// Keeps a pointer, not a copy, so the record must outlive its use here. An override calls this
// first, because method() reads the pointer.
void CodeGenComponent::setMethodInfo(MethodCompilationRecord& record) {
  record_ = &record;
}

const CodeGenMethod& CodeGenComponent::method() const {
  u::Assert::checkBare(record_ != nullptr);
  return record_->method();
}

// The scratch register is only an offer: the x86-64 provider ignores it and answers regs::kThread.
qkrn::assembler::md::GPR ThreadRegisterProvider::threadRegister(qkrn::assembler::md::GPR scratch) {
  CallingConvention c = method().callingConvention();
  u::Assert::checkBare(c == CallingConvention::MANAGED || c == CallingConvention::RTCALL ||
                       c == CallingConvention::GCAWARE);
  return threadRegisterImpl(scratch);
}

}  // namespace qjit::be386
