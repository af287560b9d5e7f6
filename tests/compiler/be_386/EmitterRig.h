// A code emitter and an operation emitter wired in a component registry over
// one test method, with runtime data (sign-flip masks, the multiprocessor
// word, a cache slot) emitted behind the code, a call lowering that records
// every runtime call and emits `mov r14d, <entry ordinal + 1>; jmp r12` (or
// the x86-64 call lowering with the object and type-test emitter), and
// a runner that places the code in executable memory and calls it with
// operand-stack slots, locals and a fake thread record.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assembler/bytes/ByteEmitter.h"
#include "assembler/bytes/Segment.h"
#include "compiler/be_386/components/Amd64RuntimeCheckEmitter.h"
#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/FrameLayout.h"
#include "compiler/be_386/components/MetaAccessEmitter.h"
#include "compiler/be_386/components/OperationEmitter.h"
#include "compiler/fe_jbc/ClassContext.h"
#include "compiler/u/BytecodeLabels.h"
#include "tests/assembler/differential/Gas.h"

namespace qjit::be386::testing {

using qkrn::assembler::Symbol;
using K = TypeKind;
using CC = CallingConvention;

class TestMethod final : public CodeGenMethod {
 public:
  CC convention = CC::MANAGED;
  bool noPoll_ = false;
  bool longInterface = false;
  bool dialect = true;
  int32_t locals = 4;
  // The parameters' kinds and, where given, their classes; the
  // stack-allocation area and the code symbol (a managed frame's).
  std::vector<K> params;
  std::vector<const CodeGenClass*> classes;
  int32_t allocSize = 0, allocAlign = 8;
  Symbol* code = nullptr;

  CC callingConvention() const override { return convention; }
  K parameterKind(int32_t i) const override { return params.at(static_cast<size_t>(i)); }
  int32_t parameterCount() const override { return static_cast<int32_t>(params.size()); }
  const CodeGenClass* parameterClass(int32_t i) const override {
    return static_cast<size_t>(i) < classes.size() ? classes[static_cast<size_t>(i)] : nullptr;
  }
  K resultKind() const override { return K::VOID; }
  CallKind callKind() const override { return CallKind::NORMAL; }
  bool isStatic() const override { return true; }
  bool isConstructor() const override { return false; }
  bool isVariadic() const override { return false; }
  int32_t localCount() const override { return locals; }
  int32_t maxStack() const override { return 8; }
  int32_t stackAllocationSize() const override { return allocSize; }
  int32_t stackAllocationAlignment() const override { return allocAlign; }
  Symbol* codeSegmentSymbol() const override { return code; }
  bool noPoll() const override { return noPoll_; }
  bool returnsLongInterface() const override { return longInterface; }
  bool takesDialect() const override { return dialect; }
  std::string qualifiedName() const override { return "demo.Sample.run"; }
  // The constant pool the by-index operations resolve through.
  fe_jbc::ConstantPoolView* pool = nullptr;
  fe_jbc::ConstantPoolView* constantPool() const override { return pool; }
};

// A call target over an assembler symbol.
class Target final : public CallTarget {
 public:
  Target(Symbol* symbol, CallTargetKind kind, std::string name)
      : symbol_(symbol), kind_(kind), name_(std::move(name)) {}
  CallTargetKind callTargetKind() const override { return kind_; }
  std::string toString() const override { return name_; }
  Symbol* asmSymbol() const override { return symbol_; }
  void set(Symbol* symbol, CallTargetKind kind) {
    symbol_ = symbol;
    kind_ = kind;
  }

 private:
  Symbol* symbol_;
  CallTargetKind kind_;
  std::string name_;
};

class RecordingLowering final : public CallLowering {
 public:
  using CallLowering::CallLowering;
  using CallLowering::callRuntime;
  void callRuntime(RuntimeEntry entry, std::span<const RuntimeCallOperand> operands) override;
  void emitFatalError(std::string_view text) override;
  void setAssembler(qkrn::assembler::Assembler* a) { asm_ = a; }
  // "VR_MonitorEnter(RBX)", "fatal: NullPointerException", ...
  std::vector<std::string> calls;

 private:
  qkrn::assembler::Assembler* asm_ = nullptr;
};

struct RigOptions {
  CC convention = CC::MANAGED;
  bool baadFood = false;
  bool enrichment = false;
  bool noPoll = false;
  // Emit a listing (the kernel's text emitter) instead of machine code.
  bool text = false;
  // Wire the x86-64 call lowering instead of the recording one: runtime
  // entries are called at labels "rt_<entry>" placed after the runtime data,
  // in the order of first use, each holding `entryBody` (by default `ret`);
  // their conventions are the catalogue's unless `conventions` names them.
  bool realCallLowering = false;
  std::map<RuntimeEntry, CC> conventions = {};
  std::function<void(RuntimeEntry, CodeEmitter&)> entryBody = {};
  // Whether unmanaged failures are reported through VR_FatalError.
  bool fatalErrorReports = true;
  // Whether the method's class takes the dialect's annotations.
  bool dialect = true;
};

// What a run of emitted code left: the output slots (top first), the bytes
// of operand stack left over and the r14 code of a runtime call that ended
// it (0 when the code ran to its end).
struct RunResult {
  std::vector<uint64_t> out;
  int64_t leftoverBytes = 0;
  uint64_t exitCode = 0;
  std::vector<uint64_t> locals;
};

// Bytes as text ("49 89 e6 ..."), and GNU as for x86-64 (one per process).
std::string hexBytes(const std::vector<uint8_t>& bytes);
qkrn::assembler::testing::Gas& gasAmd64();

class Rig {
 public:
  explicit Rig(RigOptions options = {});
  ~Rig();

  CodeEmitter& e() { return *code_; }
  OperationEmitter& op() { return *op_; }
  Amd64EpilogueEmitter& frame() { return *frame_; }
  RecordingLowering& lowering() { return *lowering_; }
  CallLowering& callLowering() { return *callLowering_; }
  // The object, field, array and type-test emitter (real call lowering only).
  Amd64RuntimeCheckEmitter& checks() { return *checks_; }
  // The emitter of accesses to classes known only by name (real call
  // lowering only).
  MetaAccessEmitter& meta() { return *meta_; }
  // The runtime entries called so far, in the order of first use.
  const std::vector<RuntimeEntry>& entriesUsed() const { return entriesUsed_; }
  TestMethod& method() { return method_; }
  MethodCompilationRecord& record() { return *record_; }
  Target& slotTarget() { return slot_; }

  // The emitted code followed by the runtime data; jumps to labels and the
  // code's own data references resolved. The GNU as text of the same data.
  std::vector<uint8_t> bytes();
  static std::string dataText();
  // The listing of a text rig, runtime data included.
  std::vector<std::string> listing();
  // The position where the runtime data starts.
  int32_t codeLength() const { return codeLength_; }

  // Protects the page the thread record's trap addresses point at, as the
  // collector does to stop threads at their polls.
  static void setTrapPageProtected(bool isProtected);
  static const void* trapPage();

  // Runs code emitted so far: pushes `in` (deepest first), runs the code,
  // pops `outCount` slots.
  RunResult run(const std::vector<uint64_t>& in, int32_t outCount,
                std::vector<uint64_t> locals = {});

 private:
  void finishData();

  TestMethod method_;
  std::unique_ptr<qkrn::assembler::Emitter> emitter_;
  qkrn::assembler::bytes::ByteEmitter* bytes_ = nullptr;
  std::unique_ptr<fe_jbc::ClassContext> context_;
  std::unique_ptr<MethodCompilationRecord> record_;
  CodeEmitter* code_ = nullptr;
  OperationEmitter* op_ = nullptr;
  Amd64EpilogueEmitter* frame_ = nullptr;
  RecordingLowering* lowering_ = nullptr;
  CallLowering* callLowering_ = nullptr;
  Amd64RuntimeCheckEmitter* checks_ = nullptr;
  MetaAccessEmitter* meta_ = nullptr;
  RigOptions options_;
  std::map<RuntimeEntry, std::unique_ptr<Target>> entryTargets_;
  std::vector<RuntimeEntry> entriesUsed_;
  class Env;
  std::unique_ptr<Env> env_;
  Target multi_, flipF_, flipD_, trap_, slot_;
  qkrn::assembler::Label* dataLabels_[5] = {};
  qkrn::assembler::Label* exit_ = nullptr;
  bool finished_ = false;
  int32_t codeLength_ = 0;
  int32_t prologueLength_ = 0;
};

}  // namespace qjit::be386::testing
