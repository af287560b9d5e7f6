// The back end's entry for one class (the "module"): the hook object that the
// compiler driver installs in the IR kernel and calls, for every class of a
// request, to prepare, generate and finish it; the number values ask it for
// type sizes.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/fe/JClass.h"
#include "compiler/fe/pcK.h"

namespace qjit::be {

// The compiler driver's per-class operations that the module driver calls:
// its class compilation, method-flag clearing, error count, object-file
// writing, environment check, known-math marking, the baseline step and the
// failure report. `u::CompileDriver` implements them; the back end's tests
// install recording drivers to see the order of the calls.
class ModuleDriver {
 public:
  virtual void compileModule(fe::JClass* cls) = 0;
  virtual void clearMethodFlags(fe::JClass* cls) = 0;
  virtual int32_t errorCount() = 0;
  virtual void writeObjectFile(fe::JClass* cls) = 0;
  virtual void checkEnv() = 0;
  virtual void markKnownMath(fe::IRObject* first) = 0;
  virtual void setUseNewCompiler(bool on) = 0;
  // Runs and clears a pending baseline step of the class; false when none.
  virtual bool runBaselineStep(fe::JClass* cls) = 0;
  // A failed class: the qualified name of its object and the failure's text.
  virtual void reportFailure(const fe::Name& className, const std::string& message) = 0;

 protected:
  ~ModuleDriver() = default;
};

class BackendHooks final : public fe::IRHooks {
 public:
  explicit BackendHooks(ModuleDriver* driver = nullptr) : driver_(driver) {}
  void setDriver(ModuleDriver* driver) { driver_ = driver; }

  void prepareModule();
  void generateModule(int32_t classNumber, int32_t unused);
  void finishModule();
  int32_t typeSize(const fe::IRType* type);
  fe::NumValue* typeValueHook(const fe::IRType* type);
  fe::NumValue* typeValueHook2(const fe::IRType* type);

  // The core's pass and size hooks.
  void begin() override { prepareModule(); }
  void processClass(int32_t classNumber, int32_t second) override {
    generateModule(classNumber, second);
  }
  void end() override { finishModule(); }
  int32_t sizeOf(const fe::IRType* type) override { return typeSize(type); }
  fe::NumValue* maxValue(const fe::IRType* type) override { return typeValueHook(type); }
  fe::NumValue* minValue(const fe::IRType* type) override { return typeValueHook2(type); }

 private:
  ModuleDriver* driver_;
};

}  // namespace qjit::be
