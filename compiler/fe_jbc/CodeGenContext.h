// The built-in back end: compiles one method at a time from bytecode. It owns
// a component context whose emitter receives machine code and, when the
// target platform asks for text generation, a second one whose emitter
// receives an assembly listing, printed with a banner to standard error after
// the machine code has been handed over (the listing never influences the
// machine code).
//
// Both emitters are reset when a method starts and on every way out of a
// compilation, so a failed method leaves no bytes or labels for the next.
//
// The creator gives the environment the components are made with (the
// target platform is the environment's), the factory that builds each
// context with the target's component set (`ContextFactory`) and the
// `MethodOutput` that receives each method's code and data (the built-in
// tier's installation into the request's code definitions through
// `CodeInstall`; tests keep or run what they receive).
#pragma once

#include <iosfwd>
#include <memory>
#include <span>
#include <string>

#include "compiler/be_386/components/MethodRecords.h"
#include "compiler/u/Backend.h"

namespace qkrn::assembler {
class Emitter;
namespace bytes {
class ByteEmitter;
class Segment;
}  // namespace bytes
namespace text {
class TextEmitter;
}
}  // namespace qkrn::assembler

namespace qjit::be386 {
class CodeGenEnvironment;
class CodeGenMethod;
class MethodCodeGenerator;
}  // namespace qjit::be386

namespace qjit::u {
class BytecodeLabels;
}

namespace qjit::fe_jbc {

class ClassContext;
class ContextFactory;

// Where compiled methods go: the runtime interface's installation.
class MethodOutput {
 public:
  virtual ~MethodOutput() = default;
  // The method's code; `catchEntryOffset` is -1 when `hasCatchEntry` is
  // false.
  virtual void installCode(const be386::CodeGenMethod& method,
                           qkrn::assembler::bytes::Segment& code, bool hasCatchEntry,
                           int32_t catchEntryOffset) = 0;
  // One data segment of the method (bound to its symbol), in record order.
  virtual void installDataObject(qkrn::assembler::bytes::Segment& data) = 0;
  // Where the code of each bytecode instruction of the method just installed
  // starts (bytecode order), for its line record; called for a method with
  // bytecode only. An output that makes no line records ignores it.
  virtual void installPositions(const be386::CodeGenMethod&,
                                std::span<const be386::BytecodePosition>) {}
  // The runtime interface's description of the method, for the listing.
  virtual std::string describe(const be386::CodeGenMethod& method) = 0;
};

class CodeGenContext final : public u::Backend {
 public:
  // `listing` receives the text listings (standard error by default).
  CodeGenContext(const be386::CodeGenEnvironment& environment, MethodOutput& output,
                 ContextFactory& factory, std::ostream* listing = nullptr);
  ~CodeGenContext() override;

  void compileMethod(const be386::CodeGenMethod& method);

  bool textGeneration() const { return textGeneration_; }
  ClassContext& machineContext() const { return *machineContext_; }
  ClassContext* textContext() const { return textContext_.get(); }

 private:
  // Hands the output where each reached instruction's code starts.
  void installPositions(const be386::CodeGenMethod& method, const u::BytecodeLabels& labels);

  MethodOutput& output_;
  std::ostream& listing_;
  bool textGeneration_;
  std::unique_ptr<qkrn::assembler::bytes::ByteEmitter> machineEmitter_;
  std::unique_ptr<ClassContext> machineContext_;
  be386::MethodCodeGenerator* machineGenerator_ = nullptr;
  // The machine records' data tables, kept from one method to the next.
  be386::MethodDataTablePool tablePool_;
  std::unique_ptr<qkrn::assembler::text::TextEmitter> textEmitter_;
  std::unique_ptr<ClassContext> textContext_;
  be386::MethodCodeGenerator* textGenerator_ = nullptr;
};

}  // namespace qjit::fe_jbc
