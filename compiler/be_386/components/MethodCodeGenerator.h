// The per-method driver of the code generator: decides what code the method
// gets (a compiled body, a native-method wrapper or a replacement wrapper),
// lays the prologue, walks the bytecode with the code visitor, closes the
// method with the common epilogue and writes its catch table. Everything it
// emits goes through the code emitter and the components it calls.
//
// The catch table is a data segment of the method, in the layout of the
// kernel's baseline exception table: the code segment's address, the record
// count, then per record the code offsets of start, end and handler and the
// caught class's type-descriptor index (0xFFFFFFFF for catch-all). A
// synchronized method adds a last record over the whole body whose handler
// unlocks and rethrows; a native wrapper has no body, so it adds none (its
// pending-exception path unlocks).
#pragma once

#include <cstdint>
#include <utility>

#include "assembler/md/Register.h"
#include "compiler/be_386/components/ByteTemplates.h"
#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/be_386/components/ValueKinds.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::assembler {
class Symbol;
}

namespace qjit::be386 {

class BytecodeCodeVisitor;
class CallLowering;
class CodeEmitter;
class RuntimeCheckEmitter;

enum class MethodKind : int8_t { NORMAL_METHOD, NATIVE_WRAPPER, REPLACEMENT_WRAPPER };
inline constexpr EnumNames<MethodKind, 3> kMethodKindNames{
    {"NORMAL_METHOD", "NATIVE_WRAPPER", "REPLACEMENT_WRAPPER"}};

// The catch table's layout: the kernel's baseline exception table.
struct CatchTableLayout {
  using Table = qkrn::jobject::ExportedDeclarations::BaselineExceptionTable;
  using Entry = qkrn::jobject::ExportedDeclarations::BaselineExceptionTable_Entry;
  static constexpr int32_t kHeaderSize = Table::entries_OFFS;
  static constexpr int32_t kRecordSize = Entry::SIZE;
  static constexpr int32_t kCatchAll = Entry::CATCH_TYPE_ANY_VAL;
  static_assert(Table::codeSegment_OFFS == 0 && Table::length_OFFS == 8 &&
                Entry::startOffset_OFFS == 0 && Entry::endOffset_OFFS == 4 &&
                Entry::handlerOffset_OFFS == 8 && Entry::catchType_OFFS == 12 && kCatchAll == -1);
};

class MethodCodeGenerator : public CodeGenComponent {
 public:
  MethodCodeGenerator(const CodeGenEnvironment& environment, u::Architecture cpu)
      : CodeGenComponent(environment, cpu) {}

  // Compiles the method of the current record into the code emitter.
  MethodCompilationRecord& generate();

  MethodKind kind() const { return kind_; }
  bool synchronizedHandled() const { return synchronizedHandled_; }
  bool lockThis() const { return lockThis_; }
  // The record's catch-entry offset after `generate` (-1 without one).
  int32_t catchEntryOffset() const { return catchEntryOffset_; }
  // The symbol of the method's catch table; none without one.
  qkrn::assembler::Symbol* catchTable() const { return catchTable_; }

  CodeEmitter& codeEmitter() const;
  CallLowering& callLowering() const;
  RuntimeCheckEmitter& runtimeChecks() const;

  // Target operations.
  virtual std::pair<qkrn::assembler::md::GPR, qkrn::assembler::md::GPR> nativeRegisters() = 0;
  virtual void emitCatchEntry(qkrn::assembler::Symbol* table) = 0;
  virtual void emitNativePrologue() = 0;
  virtual void saveResult() = 0;
  virtual void restoreResult() = 0;

 protected:
  void setCatchEntryOffset(int32_t offset) { catchEntryOffset_ = offset; }
  // Loads the lock object into `reg`: the class object of a static method,
  // else the receiver's frame slot.
  void loadLockObject(qkrn::assembler::md::GPR reg);
  void monitorEnter();
  void monitorExit();
  void callOrderProbe();
  bool initialisationCheckDue() const;

 private:
  void generateNormal();
  void generateNativeWrapper();
  void generateReplacementWrapper();
  void commonEpilogue();
  void unlockAndRethrow();
  void catchEntryAndTable(bool withBody);
  void writeCatchTable(qkrn::assembler::Symbol* table, bool withBody);
  int32_t codeOffsetOf(int32_t bytecodeOffset);
  // Unwraps a native's result, narrows or moves it by the result kind.
  void nativeResult(qkrn::assembler::md::GPR scratch);
  void installLabels(int32_t codeLength);

  MethodKind kind_ = MethodKind::NORMAL_METHOD;
  bool synchronizedHandled_ = false;
  bool lockThis_ = false;
  int32_t catchEntryOffset_ = -1;
  qkrn::assembler::Symbol* catchTable_ = nullptr;
};

class Amd64MethodCodeGenerator final : public MethodCodeGenerator {
 public:
  using MethodCodeGenerator::MethodCodeGenerator;

  std::pair<qkrn::assembler::md::GPR, qkrn::assembler::md::GPR> nativeRegisters() override;
  void emitCatchEntry(qkrn::assembler::Symbol* table) override;
  void emitNativePrologue() override;
  void saveResult() override;
  void restoreResult() override;

 private:
  bool resultSlotReserved_ = false;
  // The catch entry's run, kept by its few varying inputs.
  ByteTemplates catchEntries_{ByteTemplates::kFrameShapes};
};

}  // namespace qjit::be386
