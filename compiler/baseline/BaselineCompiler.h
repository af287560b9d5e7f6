// The baseline tier: the code generator that compiles every method body
// straight from its bytecode, chosen once per process by VZC. With the option
// "UseJavaBaseline" (on by default) it is the built-in generator; without it
// the native baseline compiler, an optional library outside the system that
// CBaseline opens only from the directory of the compiler's own library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qjit::fe {
class JClass;
class JMethod;
}  // namespace qjit::fe

namespace qjit::u {
struct ParsedCode;
}

namespace qjit::baseline {

class BaselineSupport;
class VZ_map;

// An exception-table entry of a method's Code attribute.
struct ExceptionEntry {
  int16_t startPc;
  int16_t endPc;
  int16_t handlerPc;
  int16_t catchType;
};

// The parsed Code attribute of a method as the native compiler receives it.
struct CodeAttribute {
  int16_t maxStack = 0;
  int16_t maxLocals = 0;
  std::vector<uint8_t> code;
  std::vector<ExceptionEntry> exceptionTable;
};

// The baseline tier's generator. `ready` is set by a subclass's init once the
// generator is prepared; the driver asks init again while it is clear. The
// base class answers none of its operations: each is an internal error.
class BaselineCompiler {
 public:
  virtual ~BaselineCompiler() = default;
  // The object that runs the generator's steps for the driver (none: no
  // steps).
  virtual void* runner();
  // The generator's services object, which VZC starts and ends every class
  // with (none: the generator keeps its own per-class state).
  virtual BaselineSupport* support() { return nullptr; }
  // True when the generator is ready; a false answer is retried next time.
  virtual bool init();
  // Each answers the result code: 0 done, 1 the method failed.
  virtual int32_t genReplacementWrapper(int32_t method);
  virtual int32_t genNativeWrapper(int32_t method);
  virtual int32_t compileMethod(int32_t method, const CodeAttribute& code);
  // Why the last method failed with code 2, when the generator can tell
  // (empty: it cannot).
  virtual std::string failureText() const { return {}; }

  bool ready = false;
};

// The native baseline compiler. Its four entries are C functions of the
// library kLibraryName in the directory given (by default the directory of
// the library that holds the compiler); a missing library or entry makes
// init answer false.
class CBaseline final : public BaselineCompiler {
 public:
  static constexpr const char* kLibraryName = "libcbaseline.so";
  static constexpr int32_t kInitArguments[3] = {7, 6, 422};

  CBaseline();
  explicit CBaseline(std::string directory);
  ~CBaseline() override = default;

  // The native library runs no steps of the driver's.
  void* runner() override { return nullptr; }
  // ModuleSetup's CPImplSupport, made by init.
  BaselineSupport* support() override;
  bool init() override;
  int32_t genReplacementWrapper(int32_t method) override;
  int32_t genNativeWrapper(int32_t method) override;
  int32_t compileMethod(int32_t method, const CodeAttribute& code) override;

  bool initialised() const noexcept { return ready; }
  // The absolute path the library is opened from.
  const std::string& libraryPath() const noexcept { return path_; }
  // The directory of the library (or executable) that holds the compiler.
  static std::string compilerDirectory();

 private:
  using Init = int32_t (*)(int32_t, int32_t, int32_t);
  using Wrapper = int32_t (*)(int32_t);
  using Compile = int32_t (*)(int32_t method, int16_t maxStack, int16_t maxLocals,
                              const uint8_t* code, int32_t codeLength,
                              const ExceptionEntry* entries, int32_t entryCount);
  bool bind();

  std::string path_;
  Init init0_ = nullptr;
  Wrapper replacement_ = nullptr;
  Wrapper native_ = nullptr;
  Compile compile_ = nullptr;
};

// The driver's baseline module: makes the tier once per process (the
// built-in generator with "UseJavaBaseline", else CBaseline), initialises it
// and turns its result codes into success, a reported error or an internal
// error.
struct VZC {
  static constexpr const char* kInitFailure = "Can not init baseline JIT";

  // Once: BaselineFrontInit, CBaselineModule, BaselineLinkage, VZ_prof,
  // CodeDef, opAttrs, pcO and the compiler environment, in this order; the
  // process has no tier yet.
  static void init();
  static bool initialised() noexcept;

  // The tier, made and initialised; an initialisation that fails reports
  // fault 450, which ends the request.
  static BaselineCompiler& ensureBaseline();
  // 0: true. 1: error 1500 (the request goes on), false. 2 and any other
  // code: internal errors.
  static bool checkResult(int32_t code);

  // The driver's per-class brackets and per-method step. startClass: the
  // class must be the back end's current module; the tier is made ready and
  // its method numbering begins; the profile module starts the class
  // (options "gencfgprof" and "gencallorderprof"). compileMethod hands the method to the
  // tier (replacement wrapper, native wrapper or body, by its index in the
  // class's numbering) and answers checkResult's answer. finishClass needs a
  // ready tier and ends the class's profile; runBaselineStep ends the
  // class's numbering.
  static void startClass(fe::JClass* cls);
  static bool compileMethod(fe::JMethod* method);
  static void finishClass(fe::JClass* cls);
  static void runBaselineStep(fe::JClass* cls);
  // The numbering of the open class's methods.
  static VZ_map& methodMap();
  // The method numbered `index` in the open class (for a tier that works on
  // methods rather than their numbers).
  static fe::JMethod* methodAt(int32_t index);
  // The Code attribute of a method of a class read from a class file, or
  // none (natives, abstracts, classes without a class file).
  static bool codeAttributeOf(fe::JMethod* method, CodeAttribute& out);
  // The same as the class-file reader parsed it, or null.
  static const u::ParsedCode* parsedCodeOf(fe::JMethod* method);

  // The maker of the built-in generator, registered by the generator's own
  // module when it is linked in (libqjit always links it; a static program
  // links it by naming `JavaBaselineTier`).
  using BuiltInFactory = std::unique_ptr<BaselineCompiler> (*)();
  static void setBuiltInFactory(BuiltInFactory factory) noexcept;
  // For tests: the tier that "UseJavaBaseline" selects instead of the
  // built-in generator (none: the built-in generator).
  static void setJavaBaseline(BaselineCompiler* tier) noexcept;
  // For tests: the native tier is made over this directory, and the tier of
  // the process is forgotten.
  static void resetForTesting(std::string nativeDirectory);
};

}  // namespace qjit::baseline
