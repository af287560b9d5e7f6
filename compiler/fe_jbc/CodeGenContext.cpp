#include "compiler/fe_jbc/CodeGenContext.h"

#include <iostream>
#include <vector>

#include "assembler/bytes/ByteEmitter.h"
#include "assembler/bytes/Segment.h"
#include "assembler/text/TextEmitter.h"
#include "compiler/base/CompilerError.h"
#include "compiler/be_386/components/MethodCodeGenerator.h"
#include "compiler/be_386/components/MethodRecords.h"
#include "compiler/fe_jbc/ClassContext.h"
#include "compiler/fe_jbc/ContextFactory.h"
#include "compiler/u/BytecodeLabels.h"
#include "compiler/u/TargetPlatform.h"

namespace qjit::fe_jbc {

namespace {

// The machine-code emitter's first segment size.
constexpr int32_t kSegmentSize = 300;

TargetArchitecture architectureOf(const u::TargetPlatform& platform) {
  return platform.cpu() == u::Architecture::AMD64 ? TargetArchitecture::AMD64
                                                  : TargetArchitecture::X86;
}

// Tears the emitter down and sets it up again when the scope ends, however
// it ends.
class EmitterReset {
 public:
  explicit EmitterReset(qkrn::assembler::Emitter& e) : e_(e) {}
  ~EmitterReset() {
    e_.tearDown();
    e_.setUp();
  }
  EmitterReset(const EmitterReset&) = delete;
  EmitterReset& operator=(const EmitterReset&) = delete;

 private:
  qkrn::assembler::Emitter& e_;
};

}  // namespace

CodeGenContext::CodeGenContext(const be386::CodeGenEnvironment& environment, MethodOutput& output,
                               ContextFactory& factory, std::ostream* listing)
    : output_(output), listing_(listing != nullptr ? *listing : std::cerr) {
  u::TargetPlatform& platform = environment.targetPlatform();
  auto features = ContextFactory::featureSet(architectureOf(platform));
  machineEmitter_ = std::make_unique<qkrn::assembler::bytes::ByteEmitter>(features, kSegmentSize);
  machineEmitter_->setUp();
  machineContext_ = factory.createContext(environment, *machineEmitter_);
  machineGenerator_ = machineContext_->lookup<be386::MethodCodeGenerator>("MethodCodeGenerator");
  textGeneration_ = platform.textGeneration();
  if (textGeneration_) {
    textEmitter_ = std::make_unique<qkrn::assembler::text::TextEmitter>(features);
    textEmitter_->setUp();
    textContext_ = factory.createContext(environment, *textEmitter_);
    textGenerator_ = textContext_->lookup<be386::MethodCodeGenerator>("MethodCodeGenerator");
  }
}

CodeGenContext::~CodeGenContext() = default;

void CodeGenContext::installPositions(const be386::CodeGenMethod& method,
                                      const u::BytecodeLabels& labels) {
  std::vector<be386::BytecodePosition> positions;
  // The last label stands for the method's end, not an instruction.
  for (int32_t pc = 0; pc + 1 < labels.size(); ++pc) {
    const int32_t code = labels.positionOf(pc);
    if (code != u::BytecodeLabels::INVALID_POSITION) {
      positions.push_back({static_cast<uint32_t>(pc), code});
    }
  }
  output_.installPositions(method, positions);
}

void CodeGenContext::compileMethod(const be386::CodeGenMethod& method) {
  {
    EmitterReset reset(*machineEmitter_);
    be386::MethodCompilationRecord record(method, &tablePool_);
    machineContext_->beginMethod(record);
    // The code segment is bound to the method's symbol before any data
    // segment imports fixups, so references to the code's labels retarget
    // to it.
    if (method.codeSymbol() != nullptr) machineEmitter_->getSegment()->bind(method.codeSymbol());
    machineGenerator_->generate();
    int32_t catchEntry = machineGenerator_->catchEntryOffset();
    output_.installCode(method, *machineEmitter_->getSegment(), catchEntry >= 0, catchEntry);
    if (method.bodyView() != nullptr && record.labels() != nullptr) {
      installPositions(method, *record.labels());
    }
    for (const auto& table : record.dataTables()) {
      // Every data segment goes out bound to its symbol, so its fixups to
      // the code's labels retarget to the code segment's symbol.
      if (!table->segment->isBound()) table->segment->bind(table->symbol.get());
      output_.installDataObject(*table->segment);
    }
  }
  if (!textGeneration_) return;

  EmitterReset reset(*textEmitter_);
  be386::MethodCompilationRecord record(method);
  textContext_->beginMethod(record);
  textGenerator_->generate();
  static const char* const kRule = "===================================";
  listing_ << "\n" << kRule << "\n== method " << output_.describe(method) << "\n" << kRule << "\n";
  for (const std::string& line : textEmitter_->getText()) listing_ << line << "\n";
  listing_ << "\n";
  listing_.flush();
}

}  // namespace qjit::fe_jbc
