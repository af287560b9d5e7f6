// The built-in baseline generator as the driver's tier: the bridge into the
// component back end, the back end's method descriptors made from the
// compiler's methods (`lookupProc`), the code-generation environment over
// the kernel's runtime catalogue and the runtime constants' target platform,
// the constant pool of the class being compiled, and the installation of
// each method's code and data into the request's code definitions. The back
// end's contexts are built by `fe_jbc::ContextFactory` over the tier's
// constant pool and string literals.
//
// Fields, methods, classes and string literals of the constant pool are
// answered. Not answered yet (each a "not implemented feature" failure of the
// method, which ends the request as the tier's code 2): the symbolic forms of
// `TierPool` (CP_impl.h: a temporary seam, for method handles, method types,
// call sites and invokedynamic), a runtime data word the kernel's catalogue
// does not name, and type symbols local to the current class.
#pragma once

#include <cstdint>
#include <memory>

#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/baseline/JavaBaselineBridge.h"

namespace qjit::be386 {
class CodeGenMethod;
}  // namespace qjit::be386

namespace qjit::baseline {

// The tier is the bridge's runtime interface: it looks up the descriptors
// and makes the back end.
class JavaBaselineTier final : public BaselineCompiler,
                               private be386::JavaBaselineBridge::RuntimeInterface {
 public:
  JavaBaselineTier();
  ~JavaBaselineTier() override;

  // The built-in generator runs no steps of the driver's.
  void* runner() override { return nullptr; }
  // The runtime constants' baseline runner, which VZC opens and closes
  // every class with: it marks the class's methods and installs the class's
  // reference cache.
  BaselineSupport* support() override;
  bool init() override;
  int32_t genReplacementWrapper(int32_t method) override;
  int32_t genNativeWrapper(int32_t method) override;
  int32_t compileMethod(int32_t method, const CodeAttribute& code) override;
  std::string failureText() const override;

  // Registers the built-in generator's maker with VZC (also done when the
  // module is loaded); a static program calls it to link the generator in.
  static void registerBuiltIn() noexcept;

  // The back end's descriptor of a method of the class being compiled, made
  // on first request and kept while the class is open. Needs the class's
  // reference cache installed (as VZC's start of the class does).
  const be386::CodeGenMethod& lookupProc(fe::JMethod* method) override;

 private:
  struct Parts;
  // The built-in back end, made through the back-end factory.
  fe_jbc::CodeGenContext& backend() override;
  int32_t compile(int32_t index);
  void beginClass(fe::JClass* cls);
  std::unique_ptr<Parts> parts_;
};

}  // namespace qjit::baseline
