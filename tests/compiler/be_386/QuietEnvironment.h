// A code-generation environment for components used without runtime entries
// or data words: every option off (no argument checks, no filler words), and
// a runtime entry or data word asked for is an error naming it.
#pragma once

#include <stdexcept>
#include <string>

#include "compiler/be_386/components/MethodRecords.h"
#include "compiler/u/TargetPlatform.h"

namespace qjit::be386::testing {

class QuietPlatform final : public u::TargetPlatform {
 public:
  bool outputToMemory() override { return true; }
  fe::Name readIntOption(const u::IntOption&) override { return {}; }
  bool readBoolOption(const u::BoolOption&) override { return false; }
  bool objectModelReady() override { return true; }
  bool offFlag() override { return false; }
};

class QuietEnvironment final : public CodeGenEnvironment {
 public:
  u::TargetPlatform& targetPlatform() const override { return platform_; }
  const CallTarget& runtimeData(int32_t number) const override {
    throw std::out_of_range("runtime data " + std::to_string(number));
  }
  CallingConvention runtimeEntryConvention(RuntimeEntry entry) const override {
    throw std::out_of_range("runtime entry " + std::string(nameOf(entry)));
  }
  int32_t builtInFieldOffset(int32_t field) const override { return field; }
  const CallTarget& runtimeEntryTarget(RuntimeEntry entry) const override {
    throw std::out_of_range("runtime entry " + std::string(nameOf(entry)));
  }
  const CallTarget& primitiveArrayClass(TypeKind kind) const override {
    throw std::out_of_range("array class of " + std::string(nameOf(kind)));
  }

  // The one of the process.
  static const QuietEnvironment& instance() {
    static const QuietEnvironment environment;
    return environment;
  }

 private:
  mutable QuietPlatform platform_;
};

}  // namespace qjit::be386::testing
