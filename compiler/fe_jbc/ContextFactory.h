// What a back-end context is built for and of. The assembler features its
// emitters are made with, by target architecture: the 32-bit list holds three
// features; the 64-bit one the same three in the same order and two more (the
// run-time generators' set: 64-bit code with SSE2, never short jumps, so
// label positions are final when the catch and jump tables read them). And
// the contexts themselves: `createContext` registers the target's component
// set over an emitter and lets every component initialise itself from the
// context.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "assembler/md/Feature.h"

namespace qkrn::assembler {
class Emitter;
}

namespace qjit::be386 {
class CodeGenEnvironment;
class StringLiterals;
}  // namespace qjit::be386

namespace qjit::fe_jbc {

class ClassContext;
class ConstantPoolView;

// The target architectures a context is built for, as the target platform
// names them.
enum class TargetArchitecture : uint8_t { X86, AMD64 };

class ContextFactory {
 public:
  // The feature list of the architecture; any other value is "should not
  // reach here".
  static std::span<const qkrn::assembler::md::Feature> architectureList(TargetArchitecture a);
  // The list as the set an emitter takes.
  static qkrn::assembler::md::Feature::Set featureSet(TargetArchitecture a);

  // The operation emitters of the contexts read the constant pool and the
  // string literals of the class being compiled through `pool` and
  // `strings`.
  ContextFactory(ConstantPoolView* pool, be386::StringLiterals* strings)
      : pool_(pool), strings_(strings) {}
  virtual ~ContextFactory() = default;
  ContextFactory(const ContextFactory&) = delete;
  ContextFactory& operator=(const ContextFactory&) = delete;

  // A new context over the emitter holding the component set of the
  // environment's target, every component initialised.
  std::unique_ptr<ClassContext> createContext(const be386::CodeGenEnvironment& environment,
                                              qkrn::assembler::Emitter& emitter);

 protected:
  // Registers the target's component set. AMD64: code emitter, thread
  // register, frame (for the target system, with the declared stack reserve
  // and variable-argument list layout), call lowering, metadata access, runtime checks, operation
  // emitter, bytecode visitor and method code generator. IA-32's set is not
  // built: "not implemented feature IA-32 code generation".
  virtual void registerComponents(ClassContext& context);

 private:
  ConstantPoolView* pool_;
  be386::StringLiterals* strings_;
};

}  // namespace qjit::fe_jbc
