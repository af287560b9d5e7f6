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
//
// RBX is the one callee-saved register the generated code uses for a single
// instruction's values (the object or array an access goes through, a lock
// object, a shuffled operand-stack word). Every callee saves RBX in its own
// frame, and the collector scans those frames conservatively, so a stale
// object address left in RBX would keep a dead object alive for as long as
// the call lasts. The placement therefore ends with `xor ebx, ebx` unless
// the caller declared RBX live across the call (`setLiveRegisters`).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/PlatformRuntimeTable.h"
#include "compiler/be_386/components/RegisterRoles.h"

namespace qjit::be386 {

class CodeEmitter;
class Amd64RuntimeCheckEmitter;
class MetaAccessEmitter;

// A call's argument layout and where its argument values come from: the
// operand stack (`slotOffsets`, byte offsets from the operand-stack top at
// the start of the sequence) or explicit operands. `stackBytes` are the
// operand-stack bytes the call consumes.
struct CallArgumentSource {
  int32_t stackBytes = 0;
  std::vector<int32_t> slotOffsets;
  // The explicit operands, which outlive the call's placement.
  std::span<const RuntimeCallOperand> operands;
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

  explicit Amd64CallLowering(const CodeGenEnvironment& environment);

  using CallLowering::callRuntime;
  void callRuntime(RuntimeEntry entry, std::span<const RuntimeCallOperand> operands) override;
  void emitFatalError(std::string_view text) override;
  void setLiveRegisters(std::span<const GPR> registers) override;
  void clearLiveRegisters() override;
  bool runtimeCallsLeaveOnlyCode() const override { return !liveRegisters_.has_value(); }
  GPR forwardIncomingArguments(const CodeGenMethod& method) override;
  GPR prepareNativeCall(const CodeGenMethod& method, GPR environment) override;
  void invokeStatic(const CodeGenMethod& method, const CodeGenClass& cls) override;
  void invokeSpecial(const CodeGenMethod& method, const CodeGenClass& cls) override;
  void invokeVirtual(const CodeGenMethod& method, const CodeGenClass& cls) override;
  void invokeInterface(const CodeGenMethod& method, const CodeGenClass& cls) override;
  // The invoke bytecodes: the constant-pool view resolves the reference; a
  // resolved method takes the calls above, a member of a class known only
  // by name the link-cache call, a failed reference the throw of its error.
  void invokeStaticByIndex(int32_t cpIndex) override;
  void invokeSpecialByIndex(int32_t cpIndex) override;
  void invokeVirtualByIndex(int32_t cpIndex) override;
  void invokeInterfaceByIndex(int32_t cpIndex) override;
  // A call whose target address the meta-access emitter loads from the
  // link cache of the method's class into R12 (`kind` 1 virtual, 2 special,
  // 3 static, 4 interface).
  void invokeThroughLinkCache(const CodeGenMethod& method, int32_t kind, int32_t cpIndex);
  // The call of a managed method from unmanaged code (call kind
  // CALL_TO_MANAGED): the thread record the unmanaged caller passed above
  // its arguments goes to R15, the managed transition brackets the call of
  // the method's delegate target, whose class is prepared first; a pending
  // exception of the preparation skips the call.
  void callToManaged(const CodeGenMethod& method);
  // The same through a target address left on the operand stack
  // (INDIRECT_CALL_TO_MANAGED).
  void callIndirectToManaged(const CodeGenMethod& method);
  // A direct call of the method's delegate target; the call also drops the
  // two operand-stack words above the arguments.
  void invokeTarget(const CodeGenMethod& method);
  // UNCHECKED_CALL: the call of the method's real target, table-dispatched
  // when the target has a table slot.
  void emitUncheckedCall(const CodeGenMethod& method);
  // UNCHECKED_NEW: allocation of the constructor target's class, then the
  // constructor's call with the new reference as its receiver; the
  // reference stays as the expression's value.
  void emitUncheckedNew(const CodeGenMethod& method);
  void prepareUncheckedNew(const CodeGenMethod& method);
  // Operand-stack bytes of the method's arguments.
  int32_t argumentBytes(const CodeGenMethod& method) const;
  // The call-site cache access: the linked entry address into `target`
  // (resolved by the runtime on first use), the appendix into `appendix`.
  void resolveCallSite(int32_t cpIndex, bool isDynamic, GPR target, GPR appendix);
  // A call of MethodHandle.invokeBasic or of a linkTo* linker.
  void invokeSignaturePolymorphic(int32_t cpIndex, MethodHandleKind kind);
  // A call through a resolved call site: invokedynamic, or invokevirtual of
  // invoke/invokeExact (`isDynamic` false).
  void invokeDynamicSite(int32_t cpIndex, bool isDynamic);
  void invokeDynamicByIndex(int32_t cpIndex) override { invokeDynamicSite(cpIndex, true); }

  GPR envRegister() const { return regs::kThread; }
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

  // Places a call's arguments and clears RBX (see the file comment);
  // answers R14.
  GPR placeArguments(const ArgumentLayout& layout, const CallArgumentSource& source,
                     std::optional<GPR> explicitTarget);

 private:
  enum class JavaInvoke { STATIC, SPECIAL, VIRTUAL, INTERFACE };
  void invokeByIndex(JavaInvoke kind, int32_t cpIndex);
  // The layout of a Java call of `callee`, with the kinds of its variadic
  // arguments when the record has them pending (taken).
  ArgumentLayout javaLayout(const CodeGenMethod& callee, bool indirect, bool indirectToManaged);
  // A runtime entry's signature and the layout of its arguments, made once
  // per entry and operand shape (the layout refers to the signature).
  struct RuntimeCallShape {
    RuntimeEntry entry;
    CallingConvention convention;
    std::string nativeSignature;
    // The operands' kinds where the catalogue gives no signature, else only
    // their number.
    std::vector<TypeKind> operandKinds;
    size_t operandCount = 0;
    std::unique_ptr<RuntimeEntrySignature> signature;
    std::optional<ArgumentLayout> layout;
  };
  const RuntimeCallShape& runtimeCallShape(RuntimeEntry entry,
                                           std::span<const RuntimeCallOperand> operands);
  void emitRuntimeCall(std::optional<GPR> placement, const RuntimeCallShape& shape,
                       std::span<const RuntimeCallOperand> operands);
  // `callRuntime`, with a managed callee allowed from unmanaged code.
  void callRuntime(RuntimeEntry entry, std::span<const RuntimeCallOperand> operands,
                   bool allowManaged);
  void emitJavaCall(JavaInvoke kind, const CodeGenMethod& method, const CodeGenClass& cls);
  // Static calls initialise the class; other calls check only its activation.
  void classChecks(JavaInvoke kind, const CodeGenClass& cls);
  void emitTableCall(JavaInvoke kind, const CodeGenMethod& method, const CodeGenClass& cls);
  void afterCall(const CodeGenMethod& method);
  // Clears RBX before a call unless it is declared live across the call.
  void dropInstructionScratch();
  void checkReceiver(const ArgumentLayout& layout);
  void callTarget(const CallTarget& target);
  void loadExplicit(GPR reg, TypeKind kind, const RuntimeCallOperand& operand);
  CallArgumentSource javaSource(const ArgumentLayout& layout) const;
  CodeEmitter& e() const;
  // The x86-64 runtime-check emitter; another kind fails the check.
  Amd64RuntimeCheckEmitter& checks() const;
  MetaAccessEmitter& meta() const;

  std::optional<std::vector<GPR>> liveRegisters_;
  bool liveRegistersUsed_ = false;
  std::vector<std::unique_ptr<RuntimeCallShape>> runtimeCallShapes_;
};

}  // namespace qjit::be386
