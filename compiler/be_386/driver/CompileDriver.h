// The code generator's driver for one request: starts the code generator's
// modules once per process, installs the back end's hooks per request, and
// decides, for each class the back end generates, which methods get code and
// how: compiled by the baseline tier, replaced by a failure stub, or passed
// over. The class's output then leaves through the object-format selection.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "compiler/be_386/BackendHooks.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/u/qcJIT.h"

namespace qjit::u {

class CompileDriver final : public BackEndDriver, public be::ModuleDriver {
 public:
  static constexpr std::string_view kIntrinsicFormat = "QX fatal error: qx intrinsic %S called";
  static constexpr std::string_view kAlienDll =
      "Attempt to produce alien-dll objfile. Check your projects";
  static constexpr int32_t kFatalErrorMethod = 47;

  // The process's driver.
  static CompileDriver& instance();
  // Registers the process's driver as the request driver's back end
  // (`qcJIT::setBackEnd`).
  static void install();

  // Once per process: the code generator's module initialisations.
  void init() override;
  // Once per request: declares the code generator's options and answers the
  // back end's hooks (the driver pushes the store's level after them).
  fe::IRHooks* configure() override;

  // The per-class operations the back end's module driver calls: the
  // class's methods, then its descriptor.
  void compileModule(fe::JClass* cls) override;
  void clearMethodFlags(fe::JClass* cls) override;
  int32_t errorCount() override;
  void writeObjectFile(fe::JClass* cls) override;
  // The driver keeps no state of its own across a class beyond the baseline
  // bracket, which the back end's finish ends (`runBaselineStep`): there is
  // nothing to check after a class.
  void checkEnv() override {}
  void markKnownMath(fe::IRObject* first) override;
  // The class's setting of "UseNewCompiler", which chooses the tier when the
  // back end is made (`Backend::create`).
  void setUseNewCompiler(bool on) override { useNewCompiler_ = on; }
  bool useNewCompiler() const noexcept { return useNewCompiler_; }
  void reportFailure(const fe::Name& className, const std::string& message) override;
  // After a class that failed between the tier's start and end: ends the
  // tier's work on it, so the next class starts clean.
  bool runBaselineStep(fe::JClass* cls) override;

  void compileClassMethods(fe::JClass* cls);
  static void clearNodeFlags(fe::IRNode* first);

  // Runs before a managed class's methods, where the descriptor writer
  // starts (it needs nothing there); tests observe or change the class
  // there. None by default.
  using ClassHook = std::function<void(fe::JClass*)>;
  void setClassStartHook(ClassHook start);

  bool baselineStarted() const noexcept { return baselineStarted_; }
  // The store's level when the request's defaults were applied.
  int16_t defaultsLevel() const noexcept { return defaultsLevel_; }

 private:
  // One method of the class, as step 5 of the class's compilation.
  void compileMethod(fe::JClass* cls, fe::JMethod* method, bool managed);
  void emitIntrinsicStub(fe::JMethod* method);
  void emitFields(fe::JClass* cls, bool managed);

  be::BackendHooks hooks_{this};
  ClassHook descStart_;
  bool baselineStarted_ = false;
  bool useNewCompiler_ = false;
  bool initialised_ = false;
  int16_t defaultsLevel_ = 0;
};

}  // namespace qjit::u
