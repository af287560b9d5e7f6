// The common base of the code-generation components: the word size, the
// environment, the components it works with (looked up once from the
// registry) and the method being compiled. Also the thread-register provider
// of x86-64, where compiled code keeps the thread record in R15.
#pragma once

#include <cstdint>

#include "assembler/md/Register.h"
#include "compiler/be_386/components/MethodRecords.h"
#include "compiler/be_386/components/RegisterRoles.h"
#include "compiler/fe_jbc/ClassContext.h"
#include "compiler/u/TargetPlatform.h"

namespace qjit::be386 {

class BytecodeCodeVisitor;
class CallLowering;
class CodeEmitter;
class EpilogueEmitter;
class MetaAccessEmitter;
class OperationEmitter;
class RuntimeCheckEmitter;
class ThreadRegisterProvider;

// The components of one registry that every component may work with.
struct BoundComponents {
  CodeEmitter* codeEmitter = nullptr;
  BytecodeCodeVisitor* bytecodeVisitor = nullptr;
  OperationEmitter* operationEmitter = nullptr;
  EpilogueEmitter* epilogueEmitter = nullptr;
  ThreadRegisterProvider* threadRegisterProvider = nullptr;
  CallLowering* callLowering = nullptr;
  RuntimeCheckEmitter* runtimeCheckEmitter = nullptr;
  MetaAccessEmitter* metaAccessEmitter = nullptr;
};

class CodeGenComponent : public fe_jbc::ContextComponent, public fe_jbc::MethodStartListener {
 public:
  CodeGenComponent(const CodeGenEnvironment& environment, u::Architecture cpu)
      : pointerSize_(u::Architectures::pointerSize(cpu)), environment_(environment) {}

  // Looks up the components this one works with.
  void initComponent(fe_jbc::ClassContext& registry) override { bind(registry); }
  // Looks up, in this order, the code emitter, the bytecode visitor, the
  // operation emitter, the frame, the thread-register provider, the call
  // lowering, the runtime-check emitter and the member-access emitter; a
  // missing one fails the registry's look-up. The intrinsic expander, the
  // set's ninth component, is not part of this back end yet and is not
  // looked up.
  void bind(fe_jbc::ClassContext& registry);
  // Takes the components as given (a component used outside a registry).
  void bind(const BoundComponents& components) { components_ = components; }
  void beginMethod(MethodCompilationRecord& record) override { setMethodInfo(record); }
  // Stores the record and its method.
  virtual void setMethodInfo(MethodCompilationRecord& record);

  int32_t pointerSize() const { return pointerSize_; }
  const CodeGenEnvironment& environment() const { return environment_; }
  CodeEmitter* codeEmitter() const { return components_.codeEmitter; }
  BytecodeCodeVisitor* bytecodeVisitor() const { return components_.bytecodeVisitor; }
  OperationEmitter* operationEmitter() const { return components_.operationEmitter; }
  EpilogueEmitter* epilogueEmitter() const { return components_.epilogueEmitter; }
  ThreadRegisterProvider* threadRegisterProvider() const {
    return components_.threadRegisterProvider;
  }
  CallLowering* callLowering() const { return components_.callLowering; }
  RuntimeCheckEmitter* runtimeCheckEmitter() const { return components_.runtimeCheckEmitter; }
  MetaAccessEmitter* metaAccessEmitter() const { return components_.metaAccessEmitter; }
  MethodCompilationRecord* record() const { return record_; }
  // The method being compiled; none before the first method is an internal
  // error.
  const CodeGenMethod& method() const;

 private:
  int32_t pointerSize_;
  const CodeGenEnvironment& environment_;
  BoundComponents components_;
  MethodCompilationRecord* record_ = nullptr;
};

// Whether the frame keeps a copy of the thread record, and which register
// holds it where code is emitted.
class ThreadRegisterProvider : public CodeGenComponent {
 public:
  using CodeGenComponent::CodeGenComponent;
  virtual bool keepsThreadInFrame(const CodeGenMethod& method) const = 0;
  virtual qkrn::assembler::md::GPR threadRegisterImpl(qkrn::assembler::md::GPR scratch) = 0;

  bool keepsThreadInFrame() const { return keepsThreadInFrame(method()); }
  // Only code of the MANAGED, RTCALL and GCAWARE conventions carries the
  // thread record; asking elsewhere fails the check.
  qkrn::assembler::md::GPR threadRegister(qkrn::assembler::md::GPR scratch);
};

class Amd64ThreadRegisterProvider final : public ThreadRegisterProvider {
 public:
  using ThreadRegisterProvider::keepsThreadInFrame;
  using ThreadRegisterProvider::ThreadRegisterProvider;
  bool keepsThreadInFrame(const CodeGenMethod&) const override { return false; }
  // The thread register for the whole method: nothing to load.
  qkrn::assembler::md::GPR threadRegisterImpl(qkrn::assembler::md::GPR) override {
    return regs::kThread;
  }
};

}  // namespace qjit::be386
