#include "compiler/be_386/components/CodeGenComponent.h"

#include "compiler/be_386/FrameLayout.h"
#include "compiler/u/CompilerError.h"

namespace qjit::be386 {

void CodeGenComponent::bind(fe_jbc::ClassContext& registry) {
  epilogueEmitter_ = registry.lookup<EpilogueEmitter>("EpilogueEmitter");
  threadRegisterProvider_ = registry.lookup<ThreadRegisterProvider>("ThreadRegisterProvider");
}

void CodeGenComponent::setMethodInfo(MethodCompilationRecord& record) {
  record_ = &record;
}

const CodeGenMethod& CodeGenComponent::method() const {
  u::Assert::checkBare(record_ != nullptr);
  return record_->method();
}

qkrn::assembler::md::GPR ThreadRegisterProvider::threadRegister(qkrn::assembler::md::GPR scratch) {
  CallingConvention c = method().callingConvention();
  u::Assert::checkBare(c == CallingConvention::MANAGED || c == CallingConvention::RTCALL ||
                       c == CallingConvention::GCAWARE);
  return threadRegisterImpl(scratch);
}

}  // namespace qjit::be386
