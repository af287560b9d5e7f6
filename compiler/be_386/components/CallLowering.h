// The call lowering: calls of runtime entries with explicit operands, the
// live-register bracket around one such call, the fatal-error report of
// unmanaged code, native-call argument placement, argument forwarding and the
// Java calls. `Amd64CallLowering` implements it for x86-64; the emitters'
// test fakes implement only what they record (the base's operations raise
// "not implemented feature " and their name).
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/be_386/components/RegisterRoles.h"
#include "compiler/be_386/components/RuntimeCallOperand.h"
#include "compiler/be_386/components/RuntimeEntry.h"

namespace qjit::be386 {

class CallLowering : public CodeGenComponent {
 public:
  using CodeGenComponent::CodeGenComponent;

  // Emits a call of the runtime entry with the operands as its arguments.
  virtual void callRuntime(RuntimeEntry entry, std::span<const RuntimeCallOperand> operands) = 0;
  void callRuntime(RuntimeEntry entry, std::initializer_list<RuntimeCallOperand> operands) {
    callRuntime(entry, std::span<const RuntimeCallOperand>(operands.begin(), operands.end()));
  }
  // Reports a failure of unmanaged code (a call of VR_FatalError with a
  // message built from `text` and the method's name, when the target asks
  // for such reports).
  virtual void emitFatalError(std::string_view text) = 0;
  // Keeps the registers alive across the runtime calls that follow (each
  // call saves and restores them) until `clearLiveRegisters`.
  virtual void setLiveRegisters(std::span<const qkrn::assembler::md::GPR>) {
    u::ErrorUtil::notImplemented("setLiveRegisters");
  }
  virtual void clearLiveRegisters() { u::ErrorUtil::notImplemented("clearLiveRegisters"); }
  // Whether a runtime call made now leaves nothing but its bytes and fixups
  // (no registers kept alive, no record of its own), so that a kept copy of
  // them may stand for it.
  virtual bool runtimeCallsLeaveOnlyCode() const { return false; }
  // A native method's call: places its arguments (the thread record as the
  // JNI environment first) and answers the register that keeps the
  // caller's stack pointer.
  virtual qkrn::assembler::md::GPR prepareNativeCall(const CodeGenMethod&,
                                                     qkrn::assembler::md::GPR) {
    u::ErrorUtil::notImplemented("prepareNativeCall");
  }
  // Copies the method's stack-passed arguments to a new aligned outgoing
  // area and answers the register that keeps the old stack pointer.
  virtual qkrn::assembler::md::GPR forwardIncomingArguments(const CodeGenMethod&) {
    u::ErrorUtil::notImplemented("forwardIncomingArguments");
  }
  // The invoke bytecodes, by constant-pool index.
  virtual void invokeStaticByIndex(int32_t) { u::ErrorUtil::notImplemented("invokeStaticByIndex"); }
  virtual void invokeVirtualByIndex(int32_t) {
    u::ErrorUtil::notImplemented("invokeVirtualByIndex");
  }
  virtual void invokeInterfaceByIndex(int32_t) {
    u::ErrorUtil::notImplemented("invokeInterfaceByIndex");
  }
  virtual void invokeSpecialByIndex(int32_t) {
    u::ErrorUtil::notImplemented("invokeSpecialByIndex");
  }
  virtual void invokeDynamicByIndex(int32_t) {
    u::ErrorUtil::notImplemented("invokeDynamicByIndex");
  }
  // Java calls of a resolved method of a class: static, non-virtual
  // instance, virtual and interface.
  virtual void invokeStatic(const CodeGenMethod&, const CodeGenClass&) {
    u::ErrorUtil::notImplemented("invokeStatic");
  }
  virtual void invokeSpecial(const CodeGenMethod&, const CodeGenClass&) {
    u::ErrorUtil::notImplemented("invokeSpecial");
  }
  virtual void invokeVirtual(const CodeGenMethod&, const CodeGenClass&) {
    u::ErrorUtil::notImplemented("invokeVirtual");
  }
  virtual void invokeInterface(const CodeGenMethod&, const CodeGenClass&) {
    u::ErrorUtil::notImplemented("invokeInterface");
  }
  // Whether parameter `index` of the method is an interface value passed in
  // the long two-word form: the method passes long interfaces, the
  // parameter is interface-typed and is not the receiver. Callers decide how
  // many words such a parameter takes.
  static bool isLongInterfaceParameter(const CodeGenMethod& method, int32_t index);
  // Operand-stack words of the signature's parameters from `first` on (two
  // for LONG and DOUBLE).
  static int32_t signatureWords(const CallSignature& signature, int32_t first = 0);
  // The register a runtime call's result arrives in.
  virtual qkrn::assembler::md::GPR resultRegister() const { return regs::kResult; }
};

}  // namespace qjit::be386
