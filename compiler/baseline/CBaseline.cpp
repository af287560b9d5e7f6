/*
 * Selects a baseline code generator, starts it and drives it through one class at a time. The tier
 * is settled on first need: the native library by default, or a registered or built-in generator
 * under the UseJavaBaseline option. Starting a class opens the method numbering; each method is
 * then turned into a number, passed to the tier with its bytecode or as a wrapper request, and the
 * returned status becomes a boolean or a failure. The choice of tier, the numbering and the
 * factory share one process-wide state. A class must be started before it is finished, and the
 * final step closes the numbering even when the start failed.
 */
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/baseline/AbstractBaseline.h"
#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/baseline/BaselineLinkage.h"
#include "compiler/baseline/BaselineSupport.h"
#include "compiler/baseline/ModuleStartup.h"
#include "compiler/baseline/VZ_map.h"
#include "compiler/baseline/VZ_prof.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/InitChain.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/fe_jbc/ParsedAttribute.h"
#include "compiler/rts/RTSProcTable.h"

namespace qjit::baseline {

namespace {

constexpr const char* kModule = "src/baseline/VZC";

// Holds the tiers and the choice among them. native and builtIn own their objects, while current
// and javaBaseline are borrowed pointers.
struct TierState {
  std::unique_ptr<BaselineCompiler> native;
  // Null means that no choice has been made; the next ensureBaseline call then reads the option
  // again.
  BaselineCompiler* current = nullptr;
  BaselineCompiler* javaBaseline = nullptr;
  // The built-in generator, made the first time it is selected.
  std::unique_ptr<BaselineCompiler> builtIn;
  VZC::BuiltInFactory builtInFactory = nullptr;
  std::string nativeDirectory;
  // Tells a directory that was set to an empty string from one that was never set: the first
  // leaves the library without a path, the second uses the compiler's own directory.
  bool directorySet = false;
  // The numbering of the open class's methods.
  VZ_map map;
};

// A function-local static is built at the first call, so its use does not depend on the order of
// static initialisers.
TierState& tiers() {
  static TierState s;
  return s;
}

// Clears the choice but destroys no tier. At the next selection builtIn is used again, while a
// native tier is replaced by a new object.
void forgetTier() {
  tiers().current = nullptr;
}

constinit const fe::InitStep kInitSteps[] = {
    {"BaselineFrontInit", &fe::BaselineFrontInit::init},
    {"CBaselineModule", &fe::CBaselineModule::init},
    {"BaselineLinkage", &BaselineLinkage::init},
    {"VZ_prof", &VZ_prof::init},
    {"CodeDef", &be::CodeDef::init},
    {"opAttrs", &be::opAttrs::init},
    {"pcO", &fe::pcO::init},
    {"CompilerEnv", &u::CompilerEnv::init},
};
constinit fe::InitChain gInit("VZC", kInitSteps, &forgetTier);

}  // namespace

// ---- BaselineCompiler ----------------------------------------------------

void* BaselineCompiler::runner() {
  // The failing bodies here serve a tier that does not override the operation. They have no return
  // statement and rely on failAt not returning.
  u::Assert::failAt("src/baseline/AbstractBaseline", 100);
}
bool BaselineCompiler::init() {
  u::Assert::failAt("src/baseline/AbstractBaseline", 80);
}
int32_t BaselineCompiler::genReplacementWrapper(int32_t) {
  u::Assert::failAt("src/baseline/AbstractBaseline", 119);
}
int32_t BaselineCompiler::genNativeWrapper(int32_t) {
  u::Assert::failAt("src/baseline/AbstractBaseline", 114);
}
int32_t BaselineCompiler::compileMethod(int32_t, const CodeAttribute&) {
  u::Assert::failAt("src/baseline/AbstractBaseline", 109);
}

// ---- CBaseline ---------------------------------------------------------

std::string CBaseline::compilerDirectory() {
  // The address of this function leads dladdr to the image that holds it, so the directory found
  // is the one the compiler was loaded from.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CBaseline::compilerDirectory), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::string();
  }
  // The loader reports the name it was given, which may be relative.
  char* resolved = realpath(info.dli_fname, nullptr);
  if (resolved == nullptr) return std::string();
  std::string path = resolved;
  // realpath allocates the buffer when given null, so it is freed once the string has its copy.
  free(resolved);
  size_t slash = path.rfind('/');
  // For /opt/q/lib.so the last slash is at 6 and the result is /opt/q. An empty result leaves
  // path_ empty in the constructor, and bind then returns false.
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

CBaseline::CBaseline() : CBaseline(compilerDirectory()) {}

CBaseline::CBaseline(std::string directory) {
  // Only an absolute directory names the library: a bare name would let the
  // dynamic loader search its paths.
  if (!directory.empty() && directory[0] == '/') path_ = directory + "/" + kLibraryName;
}

// compile_ doubles as the mark of a bound library. The members are therefore set together, after
// the four symbols are found, and a failed attempt leaves them as they were.
bool CBaseline::bind() {
  if (compile_ != nullptr) return true;
  struct stat st {};
  if (path_.empty() || stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // RTLD_NOW makes an unresolved function fail here instead of during a compilation; RTLD_LOCAL
  // keeps the library's symbols out of later lookups by other libraries.
  void* library = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto init0 = reinterpret_cast<Init>(dlsym(library, "baseline_init0"));
  auto replacement = reinterpret_cast<Wrapper>(dlsym(library, "baseline_gen_replacement_wrapper"));
  auto native = reinterpret_cast<Wrapper>(dlsym(library, "baseline_gen_native_wrapper"));
  auto compile = reinterpret_cast<Compile>(dlsym(library, "baseline_compile_method"));
  if (init0 == nullptr || replacement == nullptr || native == nullptr || compile == nullptr) {
    dlclose(library);
    return false;
  }
  // The handle is not kept and not closed on success: the library stays loaded, so these pointers
  // remain valid.
  init0_ = init0;
  replacement_ = replacement;
  native_ = native;
  compile_ = compile;
  return true;
}

BaselineSupport* CBaseline::support() {
  return &ModuleSetup::support();
}

bool CBaseline::init() {
  if (ready) return true;
  ModuleSetup::support();
  BaselineLinkage::init();
  rts::RTSProcTable::init();
  if (!bind()) return false;
  // A non-zero answer leaves ready false, so init can be called again; bind then returns at once
  // and only the start is repeated.
  if (init0_(kInitArguments[0], kInitArguments[1], kInitArguments[2]) != 0) return false;
  ready = true;
  return true;
}

int32_t CBaseline::genReplacementWrapper(int32_t method) {
  u::Assert::check(ready, kModule, 87);
  // Just the low byte is the status: a returned 0x102 is read as 2.
  return replacement_(method) & 0xFF;
}

int32_t CBaseline::genNativeWrapper(int32_t method) {
  u::Assert::check(ready, kModule, 87);
  return native_(method) & 0xFF;
}

int32_t CBaseline::compileMethod(int32_t method, const CodeAttribute& code) {
  u::Assert::check(ready, kModule, 87);
  // The pointers borrow from code, which the caller keeps alive during the call. An empty
  // exception table goes over as null with length 0.
  return compile_(method, code.maxStack, code.maxLocals, code.code.data(),
                  static_cast<int32_t>(code.code.size()),
                  code.exceptionTable.empty() ? nullptr : code.exceptionTable.data(),
                  static_cast<int32_t>(code.exceptionTable.size())) &
         0xFF;
}

// ---- VZC ---------------------------------------------------------------

void VZC::init() {
  gInit.run();
}

bool VZC::initialised() noexcept {
  return gInit.done();
}

// The choice is kept once made, so a later change of the option has no effect until current is
// cleared. A registered tier takes precedence over the built-in one.
BaselineCompiler& VZC::ensureBaseline() {
  TierState& s = tiers();
  if (s.current == nullptr) {
    if (u::CompilerEnv::option("UseJavaBaseline")) {
      if (s.javaBaseline != nullptr) {
        s.current = s.javaBaseline;
      } else {
        if (s.builtIn == nullptr) {
          if (s.builtInFactory == nullptr) {
            // current is still null here, so a factory set after this failure is found by the next
            // call.
            throw u::InternalError("VZC: the built-in baseline generator is not linked in");
          }
          s.builtIn = s.builtInFactory();
        }
        s.current = s.builtIn.get();
      }
    } else {
      s.native = s.directorySet ? std::make_unique<CBaseline>(s.nativeDirectory)
                                : std::make_unique<CBaseline>();
      s.current = s.native.get();
    }
  }
  // A tier that fails to start stays selected, and the next call tries its init again.
  if (!s.current->ready && !s.current->init()) {
    const u::FormatArg args[] = {fe::Text::of(kInitFailure)};
    u::CompilerEnv::fault(450, args);
  }
  return *s.current;
}

// Code 0 is success, and 1 reports an error and returns false so that the caller can go on. Code 2
// and unknown codes do not return.
bool VZC::checkResult(int32_t code) {
  switch (code) {
    case 0:
      return true;
    case 1:
      u::CompilerEnv::error(1500, {});
      return false;
    case 2:
      // The generator's own reason, when it has one, is the request's
      // error; otherwise the failure has no more to say than its place.
      if (const TierState& s = tiers(); s.current != nullptr) {
        if (std::string reason = s.current->failureText(); !reason.empty()) {
          throw u::InternalError(std::move(reason));
        }
      }
      u::Assert::failAt(kModule, 114);
    default:
      u::Assert::failAt(kModule, 116);
  }
}

void VZC::startClass(fe::JClass* cls) {
  u::Assert::check(cls != nullptr && cls == be::opAttrs::currentModule(), kModule, 57);
  // The tier comes before the numbering: an exception while it starts leaves the map unopened.
  BaselineCompiler& tier = ensureBaseline();
  tiers().map.begin();
  if (BaselineSupport* support = tier.support()) support->beginClass(cls);
  VZ_prof::beginClass(cls, u::CompilerEnv::option("gencfgprof"),
                      u::CompilerEnv::option("gencallorderprof"));
}

bool VZC::compileMethod(fe::JMethod* method) {
  BaselineCompiler& tier = ensureBaseline();
  u::Assert::check(tier.ready, kModule, 87);
  TierState& s = tiers();
  be::opAttrs::setCurrentProc(method);
  int32_t code;
  try {
    int32_t index = VZ_map::identity(s.map.indexOf(method));
    // Replaceable is tested before native, so a method that is both gets the replacement wrapper.
    // Neither wrapper needs the bytecode.
    if (method->isReplaceable()) {
      code = tier.genReplacementWrapper(index);
    } else if (method->isNative()) {
      code = tier.genNativeWrapper(index);
    } else {
      CodeAttribute attribute;
      codeAttributeOf(method, attribute);
      code = tier.compileMethod(index, attribute);
    }
  } catch (...) {
    be::opAttrs::setCurrentProc(nullptr);
    throw;
  }
  // The current method is cleared before the status is examined, because checkResult may throw
  // outside the try block.
  be::opAttrs::setCurrentProc(nullptr);
  return checkResult(code);
}

void VZC::finishClass(fe::JClass* cls) {
  TierState& s = tiers();
  u::Assert::check(s.current != nullptr && s.current->ready, kModule, 68);
  VZ_prof::endClass(cls);
}

void VZC::runBaselineStep(fe::JClass* cls) {
  TierState& s = tiers();
  // A class that failed before its start was complete has no current class
  // in the services object.
  BaselineSupport* support = s.current != nullptr ? s.current->support() : nullptr;
  // The comparison keeps the method attributes of another class from being cleared when this one
  // never became current.
  if (support != nullptr && support->currentClass() == cls) support->clearMethodAttrs(cls);
  s.map.end();
}

VZ_map& VZC::methodMap() {
  return tiers().map;
}

fe::JMethod* VZC::methodAt(int32_t index) {
  return static_cast<fe::JMethod*>(tiers().map.objectAt(index));
}

// On false, out is left untouched.
bool VZC::codeAttributeOf(fe::JMethod* method, CodeAttribute& out) {
  const u::ParsedCode* code = parsedCodeOf(method);
  if (code == nullptr) return false;
  out = AbstractBaseline::codeAttributeOf(*code);
  return true;
}

const u::ParsedCode* VZC::parsedCodeOf(fe::JMethod* method) {
  fe::JClass* owner = method->ownerClass();
  const u::ClassFileRecord* record =
      owner != nullptr ? fe::ObjectModelAttrs::classFileOf(owner) : nullptr;
  if (record == nullptr || record->methods == nullptr) return nullptr;
  // A method declared from the class file knows its record; only others are
  // looked for by name and descriptor (a search for every method would make
  // a class's compilation quadratic in its methods).
  const u::MethodInfoRecord* m = method->classFileRecord;
  if (m == nullptr) {
    fe::Name name = method->nameString();
    fe::Name descriptor = method->descriptor();
    // Name and descriptor must both match, since overloaded methods share a name.
    for (const u::MethodInfoRecord* candidate : *record->methods) {
      if (fe_jbc::jbcFront::cpText(*record, candidate->nameIndex).equals(name) &&
          fe_jbc::jbcFront::cpText(*record, candidate->descriptorIndex).equals(descriptor)) {
        m = candidate;
        break;
      }
    }
    if (m == nullptr) return nullptr;
  }
  u::ParsedAttribute found;
  if (!fe_jbc::jbcFront::findAttribute(*record, m->attributes, m->attributesCount,
                                       fe_jbc::JavaClassParser::name(fe_jbc::ParserName::Code),
                                       found) ||
      found.code == nullptr) {
    return nullptr;
  }
  return found.code;
}

void VZC::setBuiltInFactory(BuiltInFactory factory) noexcept {
  tiers().builtInFactory = factory;
}

// The tier is not owned and must outlive its use. A choice already made is not changed by this
// call.
void VZC::setJavaBaseline(BaselineCompiler* tier) noexcept {
  tiers().javaBaseline = tier;
}

void VZC::resetForTesting(std::string nativeDirectory) {
  TierState& s = tiers();
  // The borrowed pointer goes before its object is destroyed. The built-in and registered tiers
  // are kept.
  s.current = nullptr;
  s.native.reset();
  s.nativeDirectory = std::move(nativeDirectory);
  s.directorySet = true;
}

}  // namespace qjit::baseline
