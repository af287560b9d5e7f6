/*
 * Takes one class object from the kernel through parsing, object making and the compiler passes to
 * generated code. Initialize prepares options and passes, Compile walks a class list that grows
 * while it is being walked, and finish takes the request apart again. Names are resolved by
 * JitCompiler::makeObjects, which appends each class it newly reads from the kernel's bytecode to
 * that list, so referenced classes are compiled in the same run. The current class number in
 * fe::pcK decides the context in which a name is resolved, so it must be right before a lookup.
 * State lives in two static objects, reached through ps() for the process and rs() for the
 * request.
 */
#include "compiler/u/qcJIT.h"

#include <map>
#include <new>
#include <unordered_map>
#include <vector>

#include "compiler/base/CharClass.h"
#include "compiler/base/CompilerErrors.h"
#include "compiler/base/FormatIds.h"
#include "compiler/base/Hashtable.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TimeRec.h"
#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/fe/Activation.h"
#include "compiler/fe/ClassTrustQuery.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/IRNames.h"
#include "compiler/fe/JUtil.h"
#include "compiler/fe/NumValue.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/TDObjectsLoader.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/FrontEndHandler.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/known/KnownNames.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/u/DefaultOptions.h"
#include "compiler/u/JitRtIntfModule.h"
#include "compiler/u/OptionStore.h"
#include "compiler/u/TargetPlatform.h"
#include "compiler/verifier/BcVerifier.h"
#include "runtime/jit/CompilerInterface.h"

namespace qjit::u {

namespace {

using fe::JClass;
using fe::Name;
using qkrn::common::jit::JavaExceptionPending;

constexpr const char* kModule = "src/u/qcJIT";

// The middle pass: all three operations do nothing.
class MiddlePass final : public fe::CompilerPass {
 public:
  void processClass(int32_t, int32_t) override {}
};

// Answers the trust of a class from the kernel (boot loader, the runtime's
// own boot class path).
class KernelTrust final : public fe::ClassTrustQuery {
 public:
  // Only a loader name that carries a class object can be put to the kernel; for other names the
  // answer is false without asking.
  bool isTrustedClass(const fe::IRSimpleName* name) override {
    const auto* loaderName = dynamic_cast<const fe::LoaderName*>(name);
    if (loaderName == nullptr || loaderName->type == nullptr) return false;
    return JIT_RT_intfModule::typeInfo().isTrustedClass(TypeInfoCalls::ref(loaderName->type));
  }
};

// The built-in type descriptor of each type form that has a built-in class.
int32_t builtInTypeDescOf(int32_t form) {
  // The ten accepted forms map one to one onto 0 to 9, for example 15 to 2 and 24 to 9. Any other
  // form fails the assertion, with the form as its code.
  switch (form) {
    case 30:
      return 0;
    case 3:
      return 1;
    case 15:
      return 2;
    case 29:
      return 3;
    case 4:
      return 4;
    case 5:
      return 5;
    case 6:
      return 6;
    case 8:
      return 7;
    case 9:
      return 8;
    case 24:
      return 9;
    default:
      Assert::failWithCode(form, kModule, 746);
  }
}

// Compile hands this hook to fe::pcO::initFormNames. For the name it is given, declare makes a
// bare class record under a plain name, without reading a class file.
class FormClassHook final : public fe::pcO::FormClassHook {
 public:
  void declare(const Name& className) override {
    JClass* cls = fe::pcO::makeBareClassRecord(
        fe::pcNames::newPlainClassName(fe::NameTable::internName(className)));
    cls->setNameB(JIT_RT_intfModule::text(
        KernelArguments::getBuiltInComponentName(JIT_RT_intfModule::arguments())));
    cls->state |= 0x3u;
    // The descriptor symbol is made only when compiling to memory, so a name whose form
    // builtInTypeDescOf does not know fails only in that mode.
    if (fe::pcO::isJitToMem()) {
      int32_t td = builtInTypeDescOf(fe::pcO::formByName(className));
      fe::ObjectModelAttrs::setIndexAttr(cls->moduleObject(),
                                         JIT_RT_intfModule::output().createBuiltInTDSymbol(td));
    }
  }
};

// The result of one name lookup and the level it was made for. A lower level asks for more, so an
// entry of level 0 also answers a request at level 1, but not the other way round.
struct ResolutionEntry {
  int32_t level;
  JClass* cls;
};

// Process-lived state.
struct ProcessState {
  bool setUp = false;
  int8_t classFileKind = 0;
  int8_t resolutionKind = 0;
  JitCompiler resolver;
  KernelTrust trust;
  MiddlePass middle;
  fe_jbc::FrontEndHandler frontEnd;
  BackEndDriver* backEnd = nullptr;
};

// Built on first use and kept until the process ends, so the addresses of the resolver, the trust
// query and the passes stay valid when Initialize hands them out.
ProcessState& ps() {
  static ProcessState s;
  return s;
}

// Request-lived state; replaced by Initialize, dropped by finish.
struct RequestState {
  DriverDiagnostics diagnostics;
  DriverClassCompleter completer;
  // Identifies this request's own abort: report raises it for a fault, and setErrorText recognises
  // it and keeps the text already set.
  const ErrorMarker* errorObject = nullptr;
  // Cleared by Initialize but not by finish, so the text can still be read once the request is
  // over.
  std::string errorText;
  // The classes made from class files in this request, in order.
  std::vector<JClass*> classList;
  // Per context class: the names resolved in its context.
  std::unordered_map<JClass*, std::map<std::string, ResolutionEntry>> resolutions;
  // True from the moment the arena has begun until the last step of finish. Steps that need a
  // begun request test it, since Initialize can fail before that point.
  bool active = false;
  // Whether this request's timing record was started (its report is due).
  bool timing = false;
};

RequestState& rs() {
  static RequestState s;
  return s;
}

// Must be called from inside a catch handler, because std::current_exception is null elsewhere.
void recordFailure() noexcept {
  LastFailure::set(std::current_exception());
}

// Runs one step of finish: a failure is recorded when it is the first.
template <typename Step>
void finishStep(bool& failed, Step step) noexcept {
  try {
    step();
  } catch (...) {
    if (!failed) recordFailure();
    failed = true;
  }
}

void attachClassFile(JClass* cls, ClassFileRecord* record) {
  fe::ObjectModelAttrs::setClassFile(cls, record);
}

void makeObjectsFromClassFile(JClass* cls, int32_t level) {
  const void* record = fe::ObjectModelAttrs::classFileOf(cls);
  // The class must still have its objects to make (flag 0), the level must be below 2, and a class
  // file record must be attached. Callers test these conditions first, as makeDeferredObjects
  // does.
  Assert::check(cls->objFlag0() && level < 2, kModule, 251);
  Assert::check(!cls->objFlag12(), kModule, 253);
  Assert::check(record != nullptr, kModule, 254);
  fe_jbc::jbcFront::makeClassObjects(cls, *static_cast<const ClassFileRecord*>(record),
                                     ps().resolver, level);
  // A made class has nothing left for the completer but its host class.
  cls->removePending(0xFFFF7FFFu & ~0x10000u);
}

// Unlike makeObjectsFromClassFile, this accepts a class in any state: one that is already made,
// has flag 12 set or has no class file is left alone. The rest are made at level 1.
void makeDeferredObjects(JClass* cls) {
  if (!cls->objFlag0() || cls->objFlag12()) return;
  if (fe::ObjectModelAttrs::classFileOf(cls) == nullptr) return;
  makeObjectsFromClassFile(cls, 1);
}

// Reads, parses and declares the class of a kernel class object, appending
// it to the class list; a class file that does not parse gives a stub.
JClass* declareFromKernel(const ClassHandle* kernel, const Name* knownName) {
  std::span<const uint8_t> bytes = TypeInfoCalls::getBytecode(kernel);
  int32_t checksum = TypeInfoCalls::getBytecodeChecksum(kernel);
  JClass* cls;
  if (fe_jbc::JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()))) {
    ClassFileRecord* record = fe_jbc::JavaClassParser::current();
    // The name is read from the class file's own this-class entry. The caller's knownName is used
    // only for the stub below.
    Name name = fe_jbc::jbcFront::cpText(*record, record->constantPool[record->thisClass].index2());
    fe::LoaderName* ln = fe::pcNames::newLoaderName(name, kernel);
    cls = fe_jbc::jbcFront::declareClass(ln, fe_jbc::jbcFront::innerClassFlags(*record, name),
                                         record->accessFlags, true);
    attachClassFile(cls, record);
    // Flag 0 marks objects still to be made. With the completer set and every bit but 15 pending,
    // the class is only declared here, and its parts are filled in when they are asked for.
    cls->setObjFlag(0);
    cls->setCompleter(&rs().completer);
    cls->addPending(0xFFFF7FFFu);
  } else {
    Name name = knownName != nullptr ? *knownName : TypeInfoCalls::getName(kernel);
    cls = fe_jbc::jbcFront::declareClassStub(fe::pcNames::newLoaderName(name, kernel), false);
    attachClassFile(cls, fe_jbc::JavaClassParser::current());
  }
  cls->setNumber2(TypeInfoCalls::getID(kernel));
  cls->removePending(1u << 15);
  cls->setChecksum(checksum);
  // Being on this list is what makes Compile visit the class. Stubs are added as well.
  rs().classList.push_back(cls);
  return cls;
}

}  // namespace

// ---- DriverDiagnostics -------------------------------------------------

void DriverDiagnostics::report(const SourcePos& pos, char kind, const std::string& numberText,
                               std::span<const FormatArg> args, int32_t number) {
  if (kind == 'w') {
    ++warningCount;
    return;
  }
  // Other kinds are ignored, which also keeps them away from severityWord, whose default case
  // fails.
  if (kind != 'e' && kind != 'f' && kind != 's') return;
  ++errorCount;
  std::string text;
  // These two numbers have fixed texts without severity or position. For 1502 the arguments must
  // supply the file and then the line, in that order.
  if (number == 1501) {
    text = "baseline rt dll initialization failed or is not found\n";
  } else if (number == 1502) {
    text = ErrorUtil::formatToString("baseline compiler crash: file %S line %d", args);
  } else {
    Name word = fe::NameTable::intern(qcJIT::severityWord(kind));
    Name numberName = fe::NameTable::intern(numberText);
    Name file = SourcePos::fileEntry(pos);
    if (!pos.isNone() && !file.isNone()) {
      const FormatArg formatArgs[] = {word, numberName, file, pos.line};
      text = ErrorUtil::formatToString("%S #%S in %S (line %d)", formatArgs);
    } else {
      const FormatArg formatArgs[] = {word, numberName};
      text = ErrorUtil::formatToString("%S #%S", formatArgs);
    }
  }
  // Each report overwrites the text, so after several errors the last one is what errorText
  // answers.
  qcJIT::setErrorText(&text);
  // A fault ends the request; its text stays the error text.
  if (kind == 'f') CompilerErrors::raise(rs().errorObject, "");
}

void DriverDiagnostics::fault(const SourcePos& pos, int32_t number,
                              std::span<const FormatArg> args) {
  report(pos, 'f', messageText(number), args, number);
}

// ---- qcJIT -----------------------------------------------------------

qcJIT::FailureKind qcJIT::kindOf(const std::exception_ptr& failure) noexcept {
  // Null has to be handled first, since std::rethrow_exception requires a non-null pointer.
  if (!failure) return FailureKind::kNone;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return FailureKind::kOutOfMemory;
  } catch (const JavaExceptionPending& e) {
    switch (e.kind()) {
      case JavaExceptionPending::Kind::OUT_OF_MEMORY:
        return FailureKind::kOutOfMemory;
      case JavaExceptionPending::Kind::THREAD_DEATH:
        return FailureKind::kThreadDeath;
      default:
        return FailureKind::kOther;
    }
  } catch (...) {
    return FailureKind::kOther;
  }
}

void qcJIT::setUp() {
  ProcessState& s = ps();
  if (s.setUp) return;
  // Each module keeps its own once flag: a start that failed part-way is
  // retried by the next request from the first module not yet started. The
  // object model's start ends with the well-known names registry's.
  known::KnownNames::install();
  fe::NameTable::init();
  fe::pcO::init();
  fe::Activation::init();
  Clock::init();
  CompilerErrors::init();
  JIT_RT_intfModule::init();
  FS::init();
  rts::RTSProcTable::init();
  fe::AttrAPI::init();
  baseline::VZC::init();
  PhaseClock::init();
  fe::Numerate::init();
  FormatIds::init();
  TimeRec::init();
  Hashtable::init();
  fe::ExtraPass::init();
  fe::pcNum::init();
  qcJIT::backEnd().init();
  qmConfig::init();
  DefaultOptions::init();
  fe::JUtil::init();
  fe::pcNames::init();
  fe_jbc::JavaClassParser::init();
  CompilerEnv::init();
  fe::pcK::init();
  fe_jbc::jbcFront::init();
  fe_TD::TDObjectsLoader::init();
  CharClass::init();
  s.classFileKind = fe::AttrAPI::newKind();
  s.resolutionKind = fe::AttrAPI::newKind();
  // Set last, so a throw from a module above leaves it false and the next call goes through the
  // list again.
  s.setUp = true;
}

bool qcJIT::isSetUp() noexcept {
  return ps().setUp;
}

bool qcJIT::Initialize(std::string_view outputName) {
  try {
    RequestState& r = rs();
    uint64_t args = JIT_RT_intfModule::arguments();
    fe::RequestArena::current().begin();
    // Raised as soon as the arena has begun, so that after a throw further down finish still
    // resets the options and drops the name table.
    r.active = true;
    r.timing = false;
    fe::NameTable::loadWellKnown();
    r.errorText.clear();
    r.classList.clear();
    r.resolutions.clear();
    OptionStore& options = *qmConfig::newStore();
    r.diagnostics.errorCount = 0;
    r.diagnostics.warningCount = 0;
    CompilerEnv::setSink(&r.diagnostics);
    CompilerEnv::currentUnit() = CurrentUnit{};
    r.errorObject = CompilerErrors::newError();
    fe::pcO::setJitToMem(KernelArguments::isJitToMem(args));
    DefaultOptions::apply();
    OptionDecl::declareEquation(options, "exeext");
    OptionAccess::setEquationText(options, "exeext", FS::exeExt());
    OptionDecl::declareEquation(options, "dllext");
    OptionAccess::setEquationText(options, "dllext", FS::dllExt());
    // The back end's pass; every later setting lies a level above the
    // defaults.
    fe::IRHooks* hooks = qcJIT::backEnd().configure();
    options.pushLevel();
    fe::pcK::setHooks(hooks);
    fe::pcNum::setUp();
    fe::pcK::initStdTypes();
    fe::pcK::setMiddlePass(&ps().middle);
    // The front end's options and pass.
    fe_jbc::jbcFront::declareOptions();
    verifier::bcVerifier::declareOptions();
    fe::pcK::setFrontEndPass(&ps().frontEnd);
    fe::pcO::prepareCompilation();
    fe::pcK::newEpoch();
    OptionAccess::setOption(options, "PCSAFE_OFF", true);
    OptionAccess::setOption(options, "GENDLL", true);
    OptionAccess::setOption(options, "INLINE", false);
    OptionAccess::setEquationText(options, "ClassAbsence", "HANDLE");
    OptionAccess::setOption(options, "IgnoreMemberAbsence", true);
    OptionAccess::setEquationText(options, "DBGFMT", "HLL");
    OptionAccess::setOption(options, "GENDEBUG", false);
    OptionAccess::setOption(options, "LINENO", false);
    OptionDecl::declareOption(options, "multithread", true);
    OptionDecl::declareOption(options, "dllexport", true);
    OptionDecl::declareOption(options, "intrinsic", true);
    OptionDecl::declareOption(options, "PushExecEnv", false);
    OptionAccess::setOption(options, "BackupPath", true);
    OptionAccess::setOption(options, "COMPILEWITHFIXEDHEAP", true);
    OptionAccess::setOption(options, "XGENASSERTS", true);
    // The kernel's option text is applied after the fixed settings above, so it can change them.
    // The switches that follow come from the request's arguments and are written after the text.
    DefaultOptions::applyKernelText(
        qkrn::common::jit::KernelBytes::string(KernelArguments::getCompilerOptions(args)));
    OptionAccess::setOption(options, "Baselineall", KernelArguments::isFastJit(args));
    OptionAccess::setOption(options, "Verifyall", KernelArguments::isVerifyAll(args));
    OptionAccess::setOption(options, "gencfgprof", KernelArguments::isProfileCFG(args));
    OptionAccess::setOption(options, "gencallorderprof", KernelArguments::isProfileStartup(args));
    OptionAccess::setEquationText(
        options, "jre_version",
        qkrn::common::jit::KernelBytes::string(KernelArguments::getJreVersion(args)));
    DefaultOptions::applyJreVersion();
    fe::pcO::setResolver(&ps().resolver);
    // The options are read here, after the kernel's text and switches are in. A new setting that
    // these readers depend on has to be made above this line.
    fe::pcO::readOptions();
    fe::Activation::readOptions();
    // The well-known names start the request: the drop listener, the
    // request's generation of their caches, the machine word of '&'.
    known::KnownNames::initFromOptions();
    fe::ClassTrustQuery::install(&ps().trust);
    fe_jbc::JavaClassParser::setIgnoreClassFileVersion(
        JIT_RT_intfModule::typeInfo().ignoreClassFileVersion());
    // Both names are stored without the extension: "a.dll" gives "a".
    std::string_view base = FS::stripExtension(outputName);
    OptionAccess::setEquationText(options, "DLLNAME", base);
    OptionAccess::setEquationText(options, "OUTPUTNAME", base);
    if (fe::pcO::isJitToMem()) {
      fe::pcO::setOutputPrefix(Name());
    } else {
      fe::pcO::setOutputPrefix(JIT_RT_intfModule::text(KernelArguments::getTempDirectory(args)));
    }
    TimeRec::start();
    r.timing = true;
    return true;
  } catch (...) {
    // Nothing is undone here. What was set up before the failure stays in place until finish runs.
    recordFailure();
    return false;
  }
}

bool qcJIT::Compile(const ClassHandle* kernelClass) {
  // Tells the handler below whether the timer was entered, so that leave is not called without a
  // matching enter.
  bool entered = false;
  try {
    TimeRec::enter(TimeRec::kJitCompile);
    entered = true;
    FormClassHook hook;
    fe::pcO::initFormNames(hook);
    Assert::check(!TypeInfoCalls::isCompiled(kernelClass), kModule, 761);
    RequestState& r = rs();
    JClass* first = declareFromKernel(kernelClass, nullptr);
    fe::IRObject* head = first->moduleObject();
    // This exit records no failure and sets no error text of its own.
    if (head == nullptr) {
      TimeRec::leave(TimeRec::kJitCompile);
      return false;
    }
    // Makes the requested class the context for the lookup of the interface class that follows.
    fe::pcK::setCurrentNumber(first->number);
    // The kernel's compiler interface class comes first, bound to the class
    // object the kernel passed.
    fe::Name interfaceName = known::KnownNames::className(50);
    if (!interfaceName.isNone()) {
      // Passing true makes makeObjects take the class object from the request's arguments instead
      // of asking getImport. If the requested class itself has this name, it is used directly.
      JClass* compilerInterface = JitCompiler::makeObjects(interfaceName, 0, true);
      // Its runtime procedures are found by name: a class the kernel holds
      // compiled declares its members on first use.
      if (compilerInterface != nullptr) compilerInterface->ensureParts(1u << fe::part_methods);
      known::KnownNames::setCompilerInterfaceClass(compilerInterface);
    }
    // The list grows during the walk, so the size is read again on each turn and an index is used,
    // which stays valid when the vector reallocates. If the list starts with A and making A's
    // objects declares B and C, the loop runs three times.
    for (size_t i = 0; i < r.classList.size(); ++i) {
      JClass* entry = r.classList[i];
      int32_t n = entry->number;
      CompilerEnv::currentUnit().name = entry->className();
      fe::pcK::setCurrentNumber(n);
      fe::pcK::frontEndPass()->begin();
      // The class is its own context here, so its name matches and no kernel lookup is needed. At
      // level 0 its objects are made, or, if they already exist, the deferred objects of the
      // classes in its refList.
      JClass* c = JitCompiler::makeObjects(entry->className(), 0, false);
      Assert::check(c->number == n, kModule, 814);
      if (!c->stateBits18or19()) {
        fe::Numerate::numberClass(c);
        fe::pcK::frontEndPass()->processClass(n, 0);
        Assert::check(c->number == n, kModule, 821);
        if (c->refList != nullptr) {
          for (size_t k = 0; k < c->refList->size(); ++k) {
            JClass* ref = (*c->refList)[k].cls;
            if (ref == nullptr) continue;
            fe::pcK::setCurrentNumber(ref->number);
            fe::Numerate::numberClass(ref);
          }
        }
        fe::pcK::frontEndPass()->end();
        // Reports of kind 'e' and 's' only count and do not throw, so the count is checked here to
        // stop before the middle and back-end passes see a class with errors.
        if (r.diagnostics.errorCount > 0) {
          TimeRec::leave(TimeRec::kJitCompile);
          return false;
        }
        // The loop over refList may have left another class current, so the number goes back to
        // this class before the later passes run.
        fe::pcK::setCurrentNumber(n);
        CompilerEnv::currentUnit().number = n;
        fe::CompilerPass* middle = fe::pcK::middlePass();
        middle->begin();
        middle->processClass(n, 0);
        middle->end();
        fe::IRHooks* hooks = fe::pcK::hooks();
        hooks->begin();
        hooks->processClass(n, 0);
        hooks->end();
        if (r.diagnostics.errorCount > 0) {
          TimeRec::leave(TimeRec::kJitCompile);
          return false;
        }
        fe::pcO::resetClassesForRequest(c);
      }
    }
    TimeRec::leave(TimeRec::kJitCompile);
    return true;
  } catch (...) {
    recordFailure();
    // setErrorText builds its text from the failure just recorded, so it has to come second. It
    // allocates strings and may throw itself, hence the inner try: Compile must still answer
    // false.
    try {
      setErrorText(nullptr);
      if (entered) TimeRec::leave(TimeRec::kJitCompile);
    } catch (...) {
      // The failure that stopped the compilation stays the one recorded.
    }
    return false;
  }
}

void qcJIT::finish() {
  bool failed = false;
  RequestState& r = rs();
  finishStep(failed, [&] {
    r.classList.clear();
    r.resolutions.clear();
  });
  finishStep(failed, [] {
    if (rs().active) DefaultOptions::reset();
  });
  finishStep(failed, [] { fe::JUtil::resetCache(); });
  finishStep(failed, [] {
    if (rs().timing) TimeRec::report();
    rs().timing = false;
  });
  finishStep(failed, [] { qmConfig::dispose(); });
  // Withdraws pointers that Initialize and Compile installed while the request's arena is still
  // whole. The calls form one step, so a throw skips the rest of this step but not the steps after
  // it.
  finishStep(failed, [] {
    known::KnownNames::setCompilerInterfaceClass(nullptr);
    fe::ClassTrustQuery::install(nullptr);
    fe::pcO::setResolver(nullptr);
    fe_jbc::jbcFront::resetRequest();
    fe_jbc::JavaClassParser::resetRequest();
    fe::pcK::dropStdTypes();
    fe::pcK::setHooks(nullptr);
    CompilerEnv::setSink(nullptr);
  });
  finishStep(failed, [] {
    if (rs().active) fe::NameTable::dropTable();
  });
  // The release comes last because earlier steps may still touch memory of the arena. The flag
  // drops first, so diagnostics() answers null even if the release throws.
  finishStep(failed, [] {
    rs().active = false;
    fe::RequestArena::current().release();
  });
}

std::string qcJIT::errorText() {
  return rs().errorText;
}

void qcJIT::setErrorText(const std::string* message) {
  RequestState& r = rs();
  if (message != nullptr) {
    r.errorText = std::string(kErrorPrefix) + ": " + *message;
    return;
  }
  std::exception_ptr failure = LastFailure::get();
  if (!failure) return;
  // The request's own abort comes from report, which has already stored the better text, so that
  // text is kept.
  if (CompilerErrors::pendingError(r.errorObject)) return;
  // Out of memory gets a fixed text without the crash prefix.
  if (qcJIT::kindOf(failure) == qcJIT::FailureKind::kOutOfMemory) {
    r.errorText = std::string(kOutOfMemoryText);
    return;
  }
  std::string text;
  try {
    std::rethrow_exception(failure);
  } catch (const JavaExceptionPending& e) {
    text = e.what();
  } catch (...) {
    text = CompilerErrors::messageOf();
  }
  // Calls itself once with a message, which adds the prefix: "x" becomes "Internal crash while
  // bytecode compiling: x".
  setErrorText(&text);
}

std::string qcJIT::severityWord(char kind) {
  switch (kind) {
    case 'e':
      return "Error";
    case 'f':
      return "Fault";
    case 's':
      return "Soft fault";
    default:
      Assert::failAt(kModule, 152);
  }
}

// Null outside a request, so callers have to test the result.
DriverDiagnostics* qcJIT::diagnostics() noexcept {
  return rs().active ? &rs().diagnostics : nullptr;
}

void qcJIT::setBackEnd(BackEndDriver* backEnd) noexcept {
  ps().backEnd = backEnd;
}

bool qcJIT::hasBackEnd() noexcept {
  return ps().backEnd != nullptr;
}

void BackEndDriver::init() {
  Traps::raise("qcJIT: no back end installed");
}

fe::IRHooks* BackEndDriver::configure() {
  Traps::raise("qcJIT: no back end installed");
}

BackEndDriver& qcJIT::backEnd() {
  // The stand-in while none is installed.
  struct NoBackEnd final : BackEndDriver {};
  static NoBackEnd none;
  return ps().backEnd != nullptr ? *ps().backEnd : none;
}

void qcJIT::completeClass(JClass* cls, bool check) {
  Assert::check(!cls->objFlag12(), kModule, 440);
  // Once flag 0 is clear the objects exist and nothing is left to do; the extra check is then
  // skipped as well.
  if (!cls->objFlag0()) return;
  // Making objects can change the current class number, and the code that triggered the completion
  // still relies on its own.
  int32_t saved = fe::pcK::currentNumber();
  makeDeferredObjects(cls);
  if (check) fe::ExtraPass::checkClass(cls);
  fe::pcK::setCurrentNumber(saved);
}

void qcJIT::resolveHostClass(JClass* cls) {
  const auto* name = dynamic_cast<const fe::LoaderName*>(cls->nameRecord());
  if (name == nullptr) Traps::guardTrap();
  // The bit is cleared before the kernel is asked, so a class without a host, where the answer is
  // 0, is not asked about again.
  cls->removePending(0x10000u);
  qkrn::common::jit::CompiledType host =
      JIT_RT_intfModule::typeInfo().getHostClassOf(TypeInfoCalls::ref(name->type));
  if (host == 0) return;
  qkrn::common::jit::ClassRef hostObject = JIT_RT_intfModule::typeInfo().getClassObject(host);
  Name hostName = TypeInfoCalls::getName(TypeInfoCalls::handle(hostObject));
  // Resolved in the class's own context, as the kernel's type queries resolve
  // a host: a host defined by a class loader is not among the plain names.
  cls->hostClass = cls->lookupNested(hostName, false);
}

// ---- JitCompiler -------------------------------------------------------

JClass* JitCompiler::makeObjects(const Name& name, int32_t level, bool useInterfaceClass) {
  // First looks for a known class, then brings it to the level asked for or makes it from the
  // kernel. For a class read from a class file, levels 0 and 1 make its objects, while 2 and above
  // only find or declare it.
  TimeRec::Scope makeScope(TimeRec::kJitMakeObjects);
  RequestState& r = rs();
  int32_t saved = fe::pcK::currentNumber();
  JClass* context = fe::pcO::classByNumber(saved);
  JClass* candidate = nullptr;
  ResolutionEntry* cached = nullptr;
  const ClassHandle* kernel = nullptr;
  {
    TimeRec::Scope findScope(TimeRec::kJitMakeObjectsFind);
    std::map<std::string, ResolutionEntry>* cache =
        context != nullptr ? &r.resolutions[context] : nullptr;
    if (cache != nullptr) {
      auto it = cache->find(name.str());
      if (it != cache->end()) {
        if (it->second.level <= level) return it->second.cls;
        // The pointer survives nested lookups that add entries, because neither std::map nor
        // std::unordered_map moves its elements on insertion.
        cached = &it->second;
        candidate = it->second.cls;
      }
    }
    if (candidate == nullptr) {
      const fe::LoaderName* contextName =
          context != nullptr ? dynamic_cast<const fe::LoaderName*>(context->nameRecord()) : nullptr;
      if (context != nullptr && name.view() == context->className().view()) {
        candidate = context;
        if (contextName != nullptr) kernel = contextName->type;
      } else if (contextName == nullptr) {
        candidate = fe::pcO::findClassByText(name);
      } else {
        if (useInterfaceClass) {
          kernel = TypeInfoCalls::handle(
              KernelArguments::getCompilerInterfaceClass(JIT_RT_intfModule::arguments()));
        } else {
          // The same name can mean different classes under different class loaders, so the kernel
          // resolves it as an import of the context class.
          kernel = TypeInfoCalls::handle(JIT_RT_intfModule::typeInfo().getImport(
              TypeInfoCalls::ref(contextName->type), name.view()));
        }
        if (kernel == nullptr) {
          candidate = fe::pcO::findClassByText(name);
        } else {
          candidate = fe::pcO::findClass(fe::pcNames::newLoaderName(name, kernel));
          // A known class with state bit 18 set is not reused; dropping it here leads to the
          // branch below that makes the class again from the kernel's class object.
          if (candidate != nullptr && candidate->stateBit(18)) candidate = nullptr;
        }
      }
    }
    Assert::check(fe::pcK::currentNumber() == saved, kModule, 329);
  }
  JClass* c = candidate;
  if (c != nullptr) {
    if (fe::ObjectModelAttrs::classFileOf(c) != nullptr && !c->objFlag12()) {
      TimeRec::Scope found(TimeRec::kJitMakeobjOnotnil);
      if (c->objFlag0() && level < 2) {
        makeObjectsFromClassFile(c, level);
      } else if (level == 0) {
        fe::pcK::setCurrentNumber(c->number);
        if (c->refList != nullptr) {
          for (size_t k = 0; k < c->refList->size(); ++k) {
            JClass* ref = (*c->refList)[k].cls;
            if (ref != nullptr) makeDeferredObjects(ref);
          }
        }
      }
    }
  } else {
    TimeRec::Scope notFound(TimeRec::kJitMakeobjOnil);
    // The name is unknown and has no kernel class object, so there is no bytecode or type
    // information to build from.
    if (kernel == nullptr) {
      c = fe::pcO::makeSpecialClass(name);
    } else if (TypeInfoCalls::isCompiled(kernel)) {
      // Classes the kernel already holds compiled come from its type
      // information.
      c = fe_TD::TDObjectsLoader::loadClass(kernel, name);
      // A compiled class keeps the trust the kernel gave it when it was
      // loaded (the compiler-interface class is resolved only when trusted).
      if (c != nullptr) {
        c->trusted = JIT_RT_intfModule::typeInfo().isTrustedClass(TypeInfoCalls::ref(kernel));
      }
    } else {
      c = declareFromKernel(kernel, &name);
      if (fe::ObjectModelAttrs::classFileOf(c) != nullptr && c->objFlag0() && level < 2) {
        makeObjectsFromClassFile(c, level);
        // Flag 0 must be gone once the objects are made, or a later lookup would make them a
        // second time.
        Assert::check(!c->objFlag0(), kModule, 387);
      }
    }
  }
  // The number is the context of the caller's next lookup, so it must leave here as it came in.
  fe::pcK::setCurrentNumber(saved);
  if (context != nullptr) {
    auto& cache = r.resolutions[context];
    if (cached != nullptr) {
      cached->level = level;
    } else {
      // A null result is stored too, and a repeated request at the same or a higher level then
      // answers null without another search.
      cache[name.str()] = ResolutionEntry{level, c};
    }
  }
  return c;
}

// ---- DriverClassCompleter ----------------------------------------------

void DriverClassCompleter::complete(JClass* cls, uint32_t mask) {
  Assert::check(!cls->objFlag12(), kModule, 498);
  // Only the first matching group is handled per call: mask 0x0204 takes this branch because of
  // 0x200, while 0x0804 takes the next one. In each group the bits are cleared before the work
  // starts, so a nested request finds them no longer pending. A mask outside all the groups, such
  // as 0x8000 alone, fails the assertion.
  if ((mask & 0x3600u) != 0) {
    cls->removePending(0x3600u);
    qcJIT::completeClass(cls, true);
  } else if ((mask & 0x9FCu) != 0) {
    cls->removePending(0x9FCu);
    qcJIT::completeClass(cls, false);
  } else if ((mask & 0x3u) != 0) {
    cls->removePending(0x3u);
    qcJIT::completeClass(cls, false);
  } else if ((mask & 0x10000u) != 0) {
    qcJIT::resolveHostClass(cls);
  } else {
    Assert::failAt(kModule, 515);
  }
}

}  // namespace qjit::u
