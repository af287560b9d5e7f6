/*
 * Maps a target architecture to its assembler features and builds the ClassContext that a back end
 * works with. createContext makes the context, lets the virtual registerComponents fill it, and
 * calls initComponents only after that, so the whole set is registered before the first component
 * initialises itself. The constant pool and string literals handed to the constructor reach the
 * context through the operation emitter. Feature selection stands apart from this path: featureSet
 * builds on architectureList.
 */
#include "compiler/fe_jbc/ContextFactory.h"

#include <array>
#include <optional>

#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/components/Amd64CallLowering.h"
#include "compiler/be_386/components/Amd64RuntimeCheckEmitter.h"
#include "compiler/be_386/components/BytecodeCodeVisitor.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/FrameLayout.h"
#include "compiler/be_386/components/MetaAccessEmitter.h"
#include "compiler/be_386/components/MethodCodeGenerator.h"
#include "compiler/be_386/components/OperationEmitter.h"
#include "compiler/fe_jbc/ClassContext.h"
#include "compiler/rts/VarArgLayout.h"
#include "compiler/u/TargetPlatform.h"

namespace qjit::fe_jbc {

namespace {

using qkrn::assembler::md::Feature;

// featureSet tells the two lists apart by their length, 3 against 5, so the lengths must stay
// different.
constexpr std::array<Feature, 3> kX86 = {Feature::FPU, Feature::I486, Feature::CMOV};
constexpr std::array<Feature, 5> kAmd64 = {Feature::FPU, Feature::I486, Feature::CMOV,
                                           Feature::AMD64, Feature::SSE2};

// The frame's numbers of the platform's variable-argument list, from the
// declared layout; none when the layout lacks any of them.
std::optional<be386::VarArgNumbers> varArgNumbers(const rts::VarArgLayout& layout) {
  // The return below dereferences all five numbers, so one absent number makes the whole result
  // empty.
  if (!layout.structSize() || !layout.gpOffset() || !layout.fpOffset() ||
      !layout.overflowAreaOffset() || !layout.regSaveAreaOffset()) {
    return std::nullopt;
  }
  return be386::VarArgNumbers{*layout.structSize(), *layout.gpOffset(), *layout.fpOffset(),
                              *layout.overflowAreaOffset(), *layout.regSaveAreaOffset()};
}

}  // namespace

std::span<const Feature> ContextFactory::architectureList(TargetArchitecture a) {
  switch (a) {
    case TargetArchitecture::X86:
      return kX86;
    case TargetArchitecture::AMD64:
      return kAmd64;
  }
  // Reached only by a value outside the enumeration, such as a cast integer.
  u::ErrorUtil::shouldNotReachHere();
}

Feature::Set ContextFactory::featureSet(TargetArchitecture a) {
  std::span<const Feature> list = architectureList(a);
  // A list of 3 takes the first return and a list of 5 the second. The elements are written out
  // one by one, so a feature added to an array must be added here too.
  if (list.size() == kX86.size()) return Feature::Set::of({kX86[0], kX86[1], kX86[2]});
  return Feature::Set::of({kAmd64[0], kAmd64[1], kAmd64[2], kAmd64[3], kAmd64[4]});
}

std::unique_ptr<ClassContext> ContextFactory::createContext(
    const be386::CodeGenEnvironment& environment, qkrn::assembler::Emitter& emitter) {
  auto context = std::make_unique<ClassContext>(environment, emitter);
  registerComponents(*context);
  context->initComponents();
  return context;
}

void ContextFactory::registerComponents(ClassContext& c) {
  using namespace be386;  // NOLINT: the components' vocabulary
  const CodeGenEnvironment& environment = c.environment();
  const u::Architecture cpu = c.targetPlatform().cpu();
  // Checked before the first registration, because the components below are the Amd64 ones.
  if (cpu != u::Architecture::AMD64) u::ErrorUtil::notImplemented("IA-32 code generation");
  c.registerComponent<CodeEmitter>("CodeEmitter",
                                   std::make_unique<Amd64CodeEmitter>(environment, &c.emitter()));
  c.registerComponent<ThreadRegisterProvider>(
      "ThreadRegisterProvider", std::make_unique<Amd64ThreadRegisterProvider>(environment, cpu));
  // One layout object supplies both the stack reserve and the variable-argument numbers, which
  // keeps the two consistent in the epilogue emitter.
  const rts::VarArgLayout layout;
  c.registerComponent<EpilogueEmitter>(
      "EpilogueEmitter",
      std::make_unique<Amd64EpilogueEmitter>(environment, cpu, c.targetPlatform().os(),
                                             layout.frameReserve(), varArgNumbers(layout)));
  c.registerComponent<CallLowering>("CallLowering",
                                    std::make_unique<Amd64CallLowering>(environment));
  c.registerComponent<MetaAccessEmitter>("MetaAccessEmitter",
                                         std::make_unique<Amd64MetaAccessEmitter>(environment));
  c.registerComponent<RuntimeCheckEmitter>("RuntimeCheckEmitter",
                                           std::make_unique<Amd64RuntimeCheckEmitter>(environment));
  auto op = std::make_unique<Amd64OperationEmitter>(environment);
  // The pool and strings must be set before the move below, which leaves `op` null.
  op->setConstantPool(pool_, strings_);
  c.registerComponent<OperationEmitter>("OperationEmitter", std::move(op));
  c.registerComponent<BytecodeCodeVisitor>("BytecodeCodeVisitor",
                                           std::make_unique<BytecodeCodeVisitor>(environment, cpu));
  c.registerComponent<MethodCodeGenerator>(
      "MethodCodeGenerator", std::make_unique<Amd64MethodCodeGenerator>(environment, cpu));
}

}  // namespace qjit::fe_jbc
