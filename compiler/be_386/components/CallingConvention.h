// The calling conventions (`CallingConvention`, defined with the call
// vocabulary), the IA-32 register pairs of
// 64-bit values (`RegisterPair`) and the compiler's answers to the target
// platform's questions (`CompilerTargetPlatform`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "assembler/md/Register.h"
#include "compiler/be_386/components/CallVocabulary.h"
#include "compiler/be_386/components/ValueKinds.h"
#include "compiler/u/TargetPlatform.h"

namespace qjit::be386 {

// The two general registers of a 64-bit value on IA-32.
class RegisterPair {
 public:
  using GPR = qkrn::assembler::md::GPR;
  static const RegisterPair RDX_RAX, RBX_RCX;

  constexpr GPR high() const { return high_; }
  constexpr GPR low() const { return low_; }
  constexpr int32_t ordinal() const { return ordinal_; }
  std::string toString() const {
    return "(" + std::string(high_.name()) + "," + std::string(low_.name()) + ")";
  }
  std::string_view name() const { return ordinal_ == 0 ? "RDX_RAX" : "RBX_RCX"; }
  static std::vector<RegisterPair> values() { return {RDX_RAX, RBX_RCX}; }
  static RegisterPair valueOf(std::string_view name);
  constexpr bool operator==(const RegisterPair& o) const { return ordinal_ == o.ordinal_; }

 private:
  constexpr RegisterPair(int32_t ordinal, GPR high, GPR low)
      : ordinal_(ordinal), high_(high), low_(low) {}
  int32_t ordinal_;
  GPR high_;
  GPR low_;
};

inline constexpr RegisterPair RegisterPair::RDX_RAX{0, GPR::RDX, GPR::RAX};
inline constexpr RegisterPair RegisterPair::RBX_RCX{1, GPR::RBX, GPR::RCX};

// The compiler's target platform: code goes to memory when the request's
// jitToMem flag is set, options come from the request's option store, and the
// model query is the object model's initialisation flag.
class CompilerTargetPlatform final : public u::TargetPlatform {
 public:
  CompilerTargetPlatform() { selectTarget(); }
  bool outputToMemory() override;
  fe::Name readIntOption(const u::IntOption& option) override;
  bool readBoolOption(const u::BoolOption& option) override;
  bool objectModelReady() override;
  bool offFlag() override { return false; }
};

}  // namespace qjit::be386
