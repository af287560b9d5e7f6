// A method's frame on x86-64: the frame header, the callee-saved registers,
// the local-variable slots (with the variadic save block), the call-list
// record and the stack-allocation area; the prologue that builds it with a
// probe of every page, the epilogue that tears it down, and the frame operands
// the other components read.
//
// RBP-relative layout after the prologue: +24 and up the incoming stack area
// (on Windows first the four home slots), +16 the return address, +8 the
// caller's RBP, +0 the code-segment address of a managed method (else 0);
// below RBP the saved general registers, the saved XMM registers, the
// receiver copy of a synchronized method, the locals, the call-list record,
// the stack-allocation area, then the operand stack.
//
// The frame writes through the code emitter it finds at bind: the XMM save
// and restore runs (`CodeEmitter::saveXmms`/`restoreXmms`), the reference
// checks of incoming arguments ("GenerateEnrichmentChecks"), the filler words
// of wide arguments ("BaadFoodFiller") and the zero-filled stack blocks.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "assembler/Assembler.h"
#include "compiler/be_386/components/ByteTemplates.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/be_386/components/CodeGenRecords.h"
#include "compiler/be_386/components/PlatformRuntimeTable.h"

namespace qjit::be386 {

using qkrn::assembler::Assembler;
using qkrn::assembler::Label;
using qkrn::assembler::md::AddrMode;

// The numbers of the kernel's variable-argument list record the Unix
// variadic prologue fills in.
struct VarArgNumbers {
  int32_t structSize;
  int32_t gpOffsAt;
  int32_t fpOffsAt;
  int32_t overflowAreaAt;
  int32_t regSaveAreaAt;
};

class EpilogueEmitter : public CodeGenComponent {
 public:
  static constexpr int32_t kUnset = std::numeric_limits<int32_t>::min();

  EpilogueEmitter(const CodeGenEnvironment& environment, u::Architecture cpu, int32_t stackReserve)
      : CodeGenComponent(environment, cpu), stackReserve_(stackReserve) {}

  // Resets the frame state for a new method.
  void setMethodInfo(MethodCompilationRecord& record) override;

  virtual int16_t calleePoppedBytes() const = 0;
  virtual void storeIncomingArguments() = 0;
  virtual int32_t layOutLocals(int32_t localCount, int32_t frameOffset) = 0;
  virtual int32_t emitManagedPrologueStep(int32_t value, GPR scratch1, GPR scratch2) = 0;
  virtual std::span<const GPR> savedGprs(const CodeGenMethod& method) const = 0;
  virtual std::span<const XMM> savedXmms(const CodeGenMethod& method) const = 0;
  virtual void emitManagedEpilogueStep(GPR scratch) = 0;
  virtual GPR receiverOperand() const = 0;
  virtual int32_t emitFrameHeader() = 0;
  // The offset emitFrameHeader returns, without writing code.
  virtual int32_t frameHeaderEnd() const = 0;
  // Adds to `key` what the incoming arguments' stores depend on; false when
  // they are not kept as a run (variadic methods).
  virtual bool addIncomingArgumentsKey(ByteTemplates::Key& key) const = 0;
  virtual void restoreSavedRegisters() = 0;
  virtual int32_t incomingArgumentBase() const = 0;
  virtual int32_t extraSlotValue() const = 0;

  Label* epilogLabel() const { return epilogLabel_; }
  Label* rethrowLabel() const { return rethrowLabel_; }
  std::span<const GPR> savedGprs() const { return savedGprs(method()); }
  std::span<const XMM> savedXmms() const { return savedXmms(method()); }
  int32_t savedGprCount() const { return static_cast<int32_t>(savedGprs().size()); }
  int32_t savedGprBytes() const { return savedGprCount() * pointerSize(); }

  int32_t localOffset(int32_t i) const;
  void setLocalOffset(int32_t i, int32_t offset);
  AddrMode localOperand(int32_t i) const;
  AddrMode localOperand(int32_t i, qkrn::assembler::Width width) const;
  AddrMode receiverSlotOperand() const;
  AddrMode extraSlotOperand() const;
  int32_t callListRecordOffset() const;
  int32_t stackBase() const { return stackBase_; }
  int32_t savedAreaOffset() const { return savedAreaOffset_; }
  const std::optional<FrameSlot>& frameSlot() const { return frameSlot_; }
  void resetStackPointer();
  static int32_t alignUp(int32_t size, int32_t alignment) {
    return ((size + alignment - 1) / alignment) * alignment;
  }

  void prologue(bool hasBody, bool lockReceiver, bool callsManaged);
  void epilogue(bool isNormal);
  // Reads one word of every page of the estimated frame, top down.
  void stackProbe();
  // The total the probe covers for the current method.
  int32_t probeTotal() const;
  // Hands out the next `size` bytes (rounded up to the area's alignment) of
  // the stack-allocation area, zero-filled, and pushes the block's address
  // as a word value.
  void allocateStackBlock(int32_t size);

 protected:
  // The code emitter the frame writes through; none bound is an internal
  // error.
  CodeEmitter& assembler() const;
  std::vector<int32_t> localOffsets_;
  int32_t extraSlot_ = kUnset;

 private:
  // The words that decide a frame shape's prologue and epilogue bytes besides
  // the ones each adds: the convention and the saved registers.
  void setFrameShapeKey();
  ByteTemplates::Key frameShape_;

  // Prologues and epilogues, kept as byte runs per frame shape.
  ByteTemplates prologues_{ByteTemplates::kFrameShapes};
  ByteTemplates epilogues_{ByteTemplates::kFrameShapes};
  int32_t stackReserve_;
  std::optional<FrameSlot> frameSlot_;
  Label* epilogLabel_ = nullptr;
  Label* rethrowLabel_ = nullptr;
  int32_t stackBase_ = -1;
  int32_t savedAreaOffset_ = -1;
  int32_t receiverSlot_ = -1;
  int32_t callListRecordOffset_ = -1;
};

class Amd64EpilogueEmitter final : public EpilogueEmitter {
 public:
  // `varargs` is required when the target system is a Unix.
  Amd64EpilogueEmitter(const CodeGenEnvironment& environment, u::Architecture cpu, u::TargetOS os,
                       int32_t stackReserve, std::optional<VarArgNumbers> varargs);

  void setMethodInfo(MethodCompilationRecord& record) override;

  int16_t calleePoppedBytes() const override { return 0; }
  void storeIncomingArguments() override;
  int32_t layOutLocals(int32_t localCount, int32_t frameOffset) override;
  int32_t emitManagedPrologueStep(int32_t value, GPR, GPR) override { return value; }
  std::span<const GPR> savedGprs(const CodeGenMethod& method) const override;
  std::span<const XMM> savedXmms(const CodeGenMethod& method) const override;
  using EpilogueEmitter::savedGprs;
  using EpilogueEmitter::savedXmms;
  void emitManagedEpilogueStep(GPR) override {}
  GPR receiverOperand() const override { return incomingLayout().firstArgumentRegister(); }
  int32_t emitFrameHeader() override;
  int32_t frameHeaderEnd() const override;
  bool addIncomingArgumentsKey(ByteTemplates::Key& key) const override;
  void restoreSavedRegisters() override;
  int32_t incomingArgumentBase() const override { return 3 * pointerSize(); }
  int32_t extraSlotValue() const override;

  const ArgumentLayout& incomingLayout() const;
  bool windowsVariadic() const { return windowsVariadic_; }
  bool unixVariadic() const { return unixVariadic_; }

 private:
  void storeUnixVariadicRegisters();
  // The checks of reference argument i by its class, or by its kind where
  // the descriptor gives none.
  void checkArgument(int32_t i, TypeKind kind, const AddrMode& value);

  u::TargetOS os_;
  std::optional<VarArgNumbers> varargs_;
  std::optional<ArgumentLayout> incomingLayout_;
  // The register save and restore runs, assembled once per register list.
  ByteTemplates templates_;
  bool windowsVariadic_ = false;
  bool unixVariadic_ = false;
};

}  // namespace qjit::be386
