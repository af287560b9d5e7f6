// A shared library that links only libqkrn and uses the assembler the way the
// run-time compiler does: it subclasses Assembler, Symbol and SmartImm, emits
// through them, catches an AsmError thrown inside libqkrn and checked-casts a
// segment label.
#include <cstdio>
#include <string>

#include "assembler/AsmError.h"
#include "assembler/Assembler.h"
#include "assembler/bytes/ByteEmitter.h"

namespace {

using namespace qkrn::assembler;      // NOLINT
using namespace qkrn::assembler::md;  // NOLINT

class ClientSymbol : public Symbol {
 public:
  std::string toString() const override { return "client"; }
};

// An immediate whose bytes the client decides.
class ClientImm : public SmartImm {
 public:
  void emit(bytes::Segment& segment, Width) override { segment.addDWord(0x11223344); }
  bool isFixed(int32_t) const override { return false; }
  Width size() const override { return Width::DWORD; }
  Width smallestSize() const override { return Width::DWORD; }
  std::string toString() const override { return "client-imm"; }
};

class ClientAssembler : public Assembler {
 public:
  using Assembler::Assembler;
  void prologue() {
    push(GPR::RBP);
    mov(GPR::RBP, GPR::RSP);
  }
};

}  // namespace

// Writes what it found into `out`; answers 0 when every step worked.
extern "C" __attribute__((visibility("default"))) int runAssemblerClient(char* out, size_t size) {
  std::string report;
  int failures = 0;
  bytes::ByteEmitter emitter(Feature::Set::of({Feature::AMD64, Feature::SSE2}));
  emitter.setUp();
  ClientAssembler a(&emitter);
  ClientSymbol target;
  ClientImm imm;
  a.prologue();
  a.mov(Register32::EAX, Number(&imm));
  a.call(&target);
  Label* label = a.newBoundLabel();
  auto* segmentLabel = dynamic_cast<bytes::SegmentLabel*>(label);
  if (segmentLabel == nullptr || segmentLabel->segment() != emitter.getSegment()) ++failures;
  try {
    emitter.emit(instructions::GeneralPurposeInstruction::PUSH, Register32::EBX);
    ++failures;
  } catch (const AsmError& e) {
    report += std::string(e.what()).substr(0, 47) + "|";
  }
  bytes::Segment* s = emitter.getSegment();
  char bytes[8];
  for (int i = 0; i < s->length(); ++i) {
    std::snprintf(bytes, sizeof bytes, "%02X ", s->getUByte(i));
    report += bytes;
  }
  if (s->getFixups().size() != 1 || s->getFixups()[0]->target() != &target) ++failures;
  std::snprintf(out, size, "%s", report.c_str());
  return failures;
}
