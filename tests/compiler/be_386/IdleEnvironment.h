// The code-generation environment of tests of single components that read
// nothing of it but the target platform: x86-64 Linux with every option off
// (no argument checks, no filler words), or the platform the test gives. Any
// other query fails the test, naming what was asked.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "compiler/be_386/components/MethodRecords.h"
#include "compiler/u/TargetPlatform.h"

namespace qjit::be386 {

class IdleEnvironment final : public CodeGenEnvironment {
 public:
  IdleEnvironment() = default;
  explicit IdleEnvironment(u::TargetPlatform& platform) : given_(&platform) {}
  u::TargetPlatform& targetPlatform() const override {
    return given_ != nullptr ? *given_ : platform_;
  }
  const CallTarget& runtimeData(int32_t) const override { unused("runtimeData"); }
  CallingConvention runtimeEntryConvention(RuntimeEntry) const override {
    unused("runtimeEntryConvention");
  }
  int32_t builtInFieldOffset(int32_t) const override { unused("builtInFieldOffset"); }
  const CallTarget& runtimeEntryTarget(RuntimeEntry) const override {
    unused("runtimeEntryTarget");
  }
  const CallTarget& primitiveArrayClass(TypeKind) const override { unused("primitiveArrayClass"); }

 private:
  class Platform final : public u::TargetPlatform {
   public:
    bool outputToMemory() override { return true; }
    fe::Name readIntOption(const u::IntOption&) override { return {}; }
    bool readBoolOption(const u::BoolOption&) override { return false; }
    bool objectModelReady() override { return true; }
    bool offFlag() override { return false; }
  };
  [[noreturn]] static void unused(const std::string& query) {
    throw std::logic_error("the component asked the idle environment for " + query);
  }
  mutable Platform platform_;
  u::TargetPlatform* given_ = nullptr;
};

// One idle environment shared by the tests of a program.
inline const IdleEnvironment& idleEnvironment() {
  static const IdleEnvironment environment;
  return environment;
}

}  // namespace qjit::be386
