// The x86-64 call lowering. Every call sequence starts with `mov r14, rsp`
// (R14 keeps the operand-stack top while the arguments are placed and the
// stack is aligned for the callee) and ends with `mov rsp, r14`, by then
// past the arguments the call consumed. Register arguments are loaded first,
// then stack arguments are pushed in the callee convention's order, so that
// RSP is 16-byte aligned at the call.
//
// Fixed registers: R10 scratch of stack arguments, R14 the saved stack
// pointer, R13 the saved frame pointer of managed calls, R12 the target of
// link calls, R11 the target of indirect calls and the type descriptor of
// virtual dispatch, R15 the thread record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/PlatformRuntimeTable.h"

namespace qjit::be386 {

class CodeEmitter;
class Amd64RuntimeCheckEmitter;

// A call's argument layout and where its argument values come from: the
// operand stack (`slotOffsets`, byte offsets from the operand-stack top at
// the start of the sequence) or explicit operands. `stackBytes` are the
// operand-stack bytes the call consumes.
struct CallArgumentSource {
  int32_t stackBytes = 0;
  std::vector<int32_t> slotOffsets;
  std::vector<RuntimeCallOperand> operands;
  bool explicitOperands = false;
};

// The call signature of a runtime entry, as the catalogue states its
// parameters (or, for an entry the catalogue does not list, as the explicit
// operands suggest).
class RuntimeEntrySignature final : public CallSignature {
 public:
  RuntimeEntrySignature(CallingConvention convention, std::string_view nativeSignature,
                        std::span<const RuntimeCallOperand> operands, std::string_view entryName);
  CallingConvention callingConvention() const override { return convention_; }
  TypeKind parameterKind(int32_t index) const override;
  int32_t parameterCount() const override { return static_cast<int32_t>(kinds_.size()); }
  TypeKind resultKind() const override { return result_; }

 private:
  CallingConvention convention_;
  std::vector<TypeKind> kinds_;
  TypeKind result_ = TypeKind::VOID;
};

// Operand-stack byte offsets of a call's arguments from the stack top: the
// last argument is on top; a LONG or DOUBLE takes two slots, its value in
// the upper (lower-addressed) one.
std::vector<int32_t> operandStackOffsets(std::span<const TypeKind> kinds);

class Amd64CallLowering final : public CallLowering {
 public:
  using GPR = qkrn::assembler::md::GPR;
  using XMM = qkrn::assembler::md::XMM;
  static constexpr GPR kStackArgScratch = GPR::R10;
  static constexpr GPR kSavedStackReg = GPR::R14;
  static constexpr GPR kSavedFPReg = GPR::R13;
  static constexpr GPR kLinkTargetReg = GPR::R12;
  static constexpr GPR kIndirectTargetReg = GPR::R11;
  static constexpr GPR kThreadReg = GPR::R15;

  Amd64CallLowering(rts::RTSConstants* environment, const CodeGenEnvironment& codeGenEnvironment);

  void initComponent(fe_jbc::ClassContext& registry) override;

  using CallLowering::callRuntime;
  void callRuntime(RuntimeEntry entry, std::span<const RuntimeCallOperand> operands) override;
  void emitFatalError(std::string_view text) override;
  void setLiveRegisters(std::span<const GPR> registers) override;
  void clearLiveRegisters() override;
  GPR forwardIncomingArguments(const CodeGenMethod& method) override;
  GPR prepareNativeCall(const CodeGenMethod& method, GPR environment) override;
  void invokeStatic(const CodeGenMethod& method, const CodeGenClass& cls) override;
  void invokeSpecial(const CodeGenMethod& method, const CodeGenClass& cls) override;
  void invokeVirtual(const CodeGenMethod& method, const CodeGenClass& cls) override;
  void invokeInterface(const CodeGenMethod& method, const CodeGenClass& cls) override;

  GPR envRegister() const { return kThreadReg; }
  // Whether `reg` loses its value across a call of `callee`.
  bool isClobberedByCall(const CallSignature& callee, bool calleeKeepsThread, GPR reg) const;
  // Pushes the result of a completed call of `method` onto the operand
  // stack.
  void pushCallResult(const CallSignature& method);
  // The unmanaged-to-managed transition and back, around a call list record
  // at `offset` in the frame.
  void enterManaged(GPR thread, GPR scratch, int32_t offset);
  void leaveManaged(GPR thread, GPR scratch, int32_t offset);
  void saveCallListWord(GPR thread, GPR scratch, int32_t offset, int32_t i);
  void linkCallListRecord(GPR thread, GPR scratch, int32_t offset);
  void restoreCallListWord(GPR thread, GPR scratch, int32_t offset, int32_t i);
  // The current method's class name, "." and name.
  std::string qualifiedMethodName() const;
  // The scratch XMM register of variadic FLOAT stack arguments of a row.
  static XMM scratchXmm(const PlatformRuntimeTable& row);

  // Places a call's arguments (see the file comment); answers R14.
  GPR placeArguments(const ArgumentLayout& layout, const CallArgumentSource& source,
                     std::optional<GPR> explicitTarget);

 private:
  enum class JavaInvoke { STATIC, SPECIAL, VIRTUAL, INTERFACE };
  void emitRuntimeCall(std::optional<GPR> placement, RuntimeEntry entry,
                       std::span<const RuntimeCallOperand> operands);
  void emitJavaCall(JavaInvoke kind, const CodeGenMethod& method, const CodeGenClass& cls);
  // Static calls initialise the class; other calls check only its activation.
  void classChecks(JavaInvoke kind, const CodeGenClass& cls);
  void emitTableCall(JavaInvoke kind, const CodeGenMethod& method, const CodeGenClass& cls);
  void afterCall(const CodeGenMethod& method);
  void checkReceiver(const ArgumentLayout& layout);
  void callTarget(const CallTarget& target);
  void loadExplicit(GPR reg, TypeKind kind, const RuntimeCallOperand& operand);
  CallArgumentSource javaSource(const ArgumentLayout& layout) const;
  CodeEmitter& e() const;

  const CodeGenEnvironment& codeGenEnvironment_;
  CodeEmitter* emitter_ = nullptr;
  Amd64RuntimeCheckEmitter* checks_ = nullptr;
  std::optional<std::vector<GPR>> liveRegisters_;
  bool liveRegistersUsed_ = false;
};

}  // namespace qjit::be386
