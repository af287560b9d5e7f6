// The back end's assembler: the kernel's `Assembler` plus the operations that
// know the compiler's value model. The Java operand stack lives on the machine
// stack, one machine word per slot (two for LONG and DOUBLE, whose value slot
// lies on top of a filler slot on x86-64); references are the object header's
// address plus 0x11, so odd, and null is 0. Besides operands for stack slots,
// fields, array elements and symbols, it emits pushes, pops and stores by value
// kind, SSE conversions, the explicit null, bounds and divisor checks, the
// fence after volatile stores, the poll for garbage collection and the
// transitions into and out of the GC-safe state.
//
// `CodeEmitter` is abstract: the target operations are `Amd64CodeEmitter`'s.
// Every check runs in every build and fails as the compiler's internal error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "assembler/Assembler.h"
#include "assembler/Width.h"
#include "assembler/md/AddrMode.h"
#include "assembler/md/Immediate.h"
#include "assembler/md/Register.h"
#include "compiler/be_386/components/ByteTemplates.h"
#include "compiler/be_386/components/CallingConvention.h"
#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/be_386/components/CodeGenRecords.h"
#include "compiler/be_386/components/MethodRecords.h"
#include "compiler/be_386/components/ScratchScope.h"
#include "compiler/fe_jbc/ClassContext.h"

namespace qjit::be386 {

class CodeEmitter : public qkrn::assembler::Assembler,
                    public fe_jbc::ContextComponent,
                    public fe_jbc::MethodStartListener {
 public:
  using Width = qkrn::assembler::Width;
  using Label = qkrn::assembler::Label;
  using Symbol = qkrn::assembler::Symbol;
  using Register32 = qkrn::assembler::md::Register32;

  // Object layout as generated code addresses it (reference = header + 0x11).
  static constexpr int32_t kArrayLengthDisp = 0x0f;
  static constexpr int32_t kArrayElementsDisp = 0x1f;
  static constexpr int32_t kTypeDescriptorDisp = -9;
  // The filler pattern of slots that hold no value.
  static constexpr int32_t kBaadFood = static_cast<int32_t>(0xbaadf00du);

  CodeEmitter(const CodeGenEnvironment& environment, u::Architecture cpu,
              qkrn::assembler::Emitter* emitter);
  ~CodeEmitter() override;

  // Looks up, in this order, the call lowering and the thread-register
  // provider, the only components the emitter works with (it is the
  // assembler, not a code-generation component).
  void initComponent(fe_jbc::ClassContext& registry) override;
  // Takes the components as given (an emitter used outside a registry); of
  // these it uses the call lowering and the thread-register provider.
  void bindComponents(const BoundComponents& components) { components_ = components; }
  // Makes the record's method the current one.
  void setMethod(MethodCompilationRecord& record);
  void beginMethod(MethodCompilationRecord& record) override { setMethod(record); }
  const CodeGenMethod& method() const;
  MethodCompilationRecord& record() const;

  const CodeGenEnvironment& environment() const { return environment_; }
  u::TargetPlatform& targetPlatform() const { return targetPlatform_; }
  CallLowering& callLowering() const;
  int32_t wordSize() const { return wordSize_; }
  bool enrichmentChecks() const { return enrichmentChecks_; }
  bool baadFoodFiller() const { return baadFoodFiller_; }
  // The scratch registers handed out by the scopes of the operation being
  // emitted (ScratchScope.h).
  ScratchRegisters& scratchRegisters() { return scratch_; }

  // Operands (emit nothing).
  static Width widthOf(TypeKind kind);
  AddrMode stackTop() const;
  AddrMode stackTop(TypeKind kind) const;
  AddrMode stackSlot(TypeKind kind, int32_t depth) const;
  AddrMode stackSlot(int32_t depth) const;
  static AddrMode fieldOperand(GPR reg, int32_t offset);
  AddrMode builtInFieldOperand(GPR reg, int32_t field) const;
  static AddrMode arrayLengthOperand(GPR reg);
  static AddrMode arrayElementOperand(GPR base, GPR index, TypeKind kind);
  static AddrMode typeDescriptorOperand(GPR reg);
  // DIRECT: [target]; INDIRECT: loads the slot's content into `scratch` and
  // gives [scratch]; FAR: loads the absolute address into `scratch`.
  AddrMode symbolOperand(const CallTarget& target, GPR scratch);
  int32_t labelPosition(Label* label);

  // Stack.
  void popWord(GPR reg) { pop(reg); }
  void popValue(TypeKind kind, GPR first, GPR second);
  void popPair(const RegisterPair& pair);
  void pushPair(const RegisterPair& pair);
  void drop(TypeKind kind, int32_t count, std::optional<GPR> scratch);
  void drop(TypeKind kind, int32_t count) { drop(kind, count, std::nullopt); }
  void drop(TypeKind kind, GPR scratch) { drop(kind, 1, scratch); }
  void dropWords(int32_t count);
  void reserve(int32_t slots);
  void reserve(TypeKind kind) { reserve(slots(kind)); }
  void pushFromMemory(TypeKind kind, const AddrMode& src, GPR scratch, bool atomic);
  void pushSymbolAddress(const CallTarget& target, std::optional<GPR> scratch);
  void pushAddressValue(const CallTarget& target, TypeKind kind, std::optional<GPR> scratch);
  void pushTypeIndex(const CodeGenClass& cls);
  // The XMM save block: `sub rsp, 16n` and one `movdqu` per register, the
  // first register highest; the restore reads them back in reverse and
  // frees the block. The frame writes them into its kept runs, so both also
  // come as operations on any assembler.
  void saveXmms(std::span<const XMM> list) { saveXmms(*this, list); }
  void restoreXmms(std::span<const XMM> list) { restoreXmms(*this, list); }
  static void saveXmms(Assembler& a, std::span<const XMM> list);
  static void restoreXmms(Assembler& a, std::span<const XMM> list);

  // Moves, stores and conversions.
  void store(TypeKind kind, GPR low, std::optional<GPR> high, const AddrMode& dst, bool isVolatile);
  void storeXmm(TypeKind kind, const AddrMode& dst, XMM xmm);
  void loadXmm(TypeKind kind, XMM xmm, const AddrMode& src);
  void compareXmm(TypeKind kind, XMM xmm, const AddrMode& src);
  // `dst` is a general register view (integral targets) or an XMM register.
  void convert(TypeKind from, TypeKind to, Register dst, const AddrMode& src);
  void loadSymbolAddress(GPR reg, const CallTarget& target);
  void loadIndirect(GPR reg);
  void zeroFill(GPR base, int32_t size, GPR pointer, GPR zero);

  // Checks and run-time interplay.
  void nullCheck(const AddrMode& operand);
  void nullCheck(GPR reg);
  void boundsCheck(GPR array, GPR index);
  void divisorCheck(const AddrMode& operand);
  void checkReference(const AddrMode& operand);
  void checkReference(GPR reg);
  void checkReference(const AddrMode& operand, const CodeGenClass& cls);
  void checkReference(GPR reg, const CodeGenClass& cls);
  void checkStackTop(TypeKind kind);
  void checkStackTop(const CodeGenClass& cls);
  void checkStackTopReference();
  void toReference(const AddrMode& operand);
  void volatileFence(GPR scratch);
  void gcPoll(GPR reg, bool preserve);
  void enterGcSafe(GPR reg);
  void leaveGcSafe(GPR reg);

  // Target operations.
  virtual int32_t wordSlots() const = 0;
  virtual void tableJump(Symbol* table, GPR base, GPR index) = 0;
  virtual Number absoluteAddress(Symbol* symbol) const = 0;
  virtual void pushDirectAddress(Symbol* symbol) = 0;
  virtual void pushInt32FromMemory(const AddrMode& src, GPR scratch) = 0;
  virtual void atomicStore64(const AddrMode& dst, GPR low, GPR high) = 0;
  virtual void pushInt64FromMemory(const AddrMode& src, bool atomic) = 0;
  virtual void pushInt64At(GPR reg) = 0;
  virtual void compareWithAddress(GPR reg, const CallTarget& target) = 0;
  virtual void popWordValue(GPR reg, GPR scratch) = 0;
  virtual void store64(GPR low, std::optional<GPR> high, const AddrMode& dst, bool isVolatile) = 0;
  virtual void store64At(GPR address, std::optional<GPR> high, GPR low) = 0;
  virtual void move32(GPR reg, const AddrMode& source32) = 0;
  virtual void pushFiller() = 0;
  virtual void pushWordAddress(const CallTarget& target, std::optional<GPR> scratch) = 0;
  virtual void roundFloating(TypeKind kind) = 0;
  virtual void pollGc(GPR reg) = 0;
  virtual void fillUnused(const AddrMode& operand) = 0;
  virtual void pushWordRegister(GPR reg) = 0;
  virtual void saveContext(GPR thread) = 0;

 protected:
  // The assembler symbol of a target; a target without one is refused.
  static Symbol* symbolOf(const CallTarget& target);
  // Raises the exception of a failed check: a runtime call in managed code,
  // else the fatal-error report.
  void raise(RuntimeEntry entry, std::string_view fatalText);
  // "Invalid reference in <method>" as a string constant of the method.
  Symbol* invalidReferenceMessage();

 private:
  const CodeGenEnvironment& environment_;
  u::TargetPlatform& targetPlatform_;
  BoundComponents components_;
  MethodCompilationRecord* record_ = nullptr;
  // The poll runs, kept per register and form.
  ByteTemplates polls_;
  ScratchRegisters scratch_;
  int32_t wordSize_;
  bool enrichmentChecks_;
  bool baadFoodFiller_;
};

class Amd64CodeEmitter final : public CodeEmitter {
 public:
  // The emitter's scratch register; it never holds the thread record.
  static constexpr GPR kScratch = regs::kEmitterScratch;
  static_assert(!(kScratch == regs::kThread),
                "the scratch register must not be the thread register");

  Amd64CodeEmitter(const CodeGenEnvironment& environment, qkrn::assembler::Emitter* emitter)
      : CodeEmitter(environment, u::Architecture::AMD64, emitter) {}

  int32_t wordSlots() const override { return 2; }
  void tableJump(Symbol* table, GPR base, GPR index) override;
  Number absoluteAddress(Symbol* symbol) const override;
  void pushDirectAddress(Symbol* symbol) override;
  void pushInt32FromMemory(const AddrMode& src, GPR scratch) override;
  void atomicStore64(const AddrMode& dst, GPR low, GPR high) override;
  void pushInt64FromMemory(const AddrMode& src, bool atomic) override;
  void pushInt64At(GPR reg) override;
  void compareWithAddress(GPR reg, const CallTarget& target) override;
  void popWordValue(GPR reg, GPR scratch) override;
  void store64(GPR low, std::optional<GPR> high, const AddrMode& dst, bool isVolatile) override;
  void store64At(GPR address, std::optional<GPR> high, GPR low) override;
  void move32(GPR reg, const AddrMode& source32) override;
  void pushFiller() override;
  void pushWordAddress(const CallTarget& target, std::optional<GPR> scratch) override;
  void roundFloating(TypeKind) override {}
  void pollGc(GPR reg) override;
  void fillUnused(const AddrMode& operand) override;
  void pushWordRegister(GPR reg) override;
  void saveContext(GPR thread) override;
};

}  // namespace qjit::be386
