/*
 * Starts the code generator's modules, prepares each request, and turns a class into code.
 * `compileModule` compiles the methods and fields first and then, for a managed class, emits the
 * descriptor. Methods are compiled between the baseline tier's start and finish, a bracket that
 * opens only for a class with state bit 26 set. `baselineStarted_` records that the bracket is
 * open; it stays set when an exception leaves the class half done, and `runBaselineStep` then
 * closes it.
 */
#include "compiler/be_386/driver/CompileDriver.h"

#include <utility>

#include "compiler/base/CompilerError.h"
#include "compiler/base/CompilerErrors.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/NumUtil.h"
#include "compiler/base/TimeRec.h"
#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/CodeGenOptions.h"
#include "compiler/be_386/CodeStubs.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/be_386/formMem.h"
#include "compiler/be_386/formOMF.h"
#include "compiler/be_386/ir.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opDef.h"
#include "compiler/be_386/opStd.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/IrCodes.h"
#include "compiler/fe/KnownMathMethods.h"
#include "compiler/fe/NativeLinkTable.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/KnownNames.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/u/JitRtIntfModule.h"
#include "compiler/u/OptionStore.h"

namespace qjit::u {

namespace {

constexpr const char* kOpCode = "src/be_386/opCode";

// Node modes the flag clearing treats apart: a mode-28 node is entered
// through its first sub-list only, a mode-39 node not at all.
constexpr int8_t kModeFirstListOnly = 28;
constexpr int8_t kModeOpaque = 39;
constexpr int32_t kNodeFlagsCleared = 0x20400;

// The store's flag that turns the output-name check off.
constexpr uint32_t kNoOutputCheck = 0x20000000u;

bool isKind(const fe::JMethod* m, int8_t a, int8_t b) {
  return m->callConvOf() == a || m->callConvOf() == b;
}

fe::Name qualified(fe::JMethod* m, bool withDescriptor) {
  return m->qualifiedName(true, withDescriptor);
}

// The kernel's symbols of run-time procedures and built-in descriptors,
// asked of the request's output handler.
class KernelSymbols final : public fe::OutputHandlerQueries {
 public:
  int32_t createRTSymbol(int32_t procedure) override {
    return JIT_RT_intfModule::output().createRTSymbol(procedure);
  }
  int32_t createBuiltInTDSymbol(int32_t number) override {
    return JIT_RT_intfModule::output().createBuiltInTDSymbol(number);
  }
  bool isFarSymbol(int32_t symbol) override {
    return JIT_RT_intfModule::output().isFarSymbol(symbol);
  }
};

// One instance serves all requests because it holds no state: each query looks up the current
// request's output handler when it is called.
KernelSymbols gKernelSymbols;

}  // namespace

CompileDriver& CompileDriver::instance() {
  static CompileDriver driver;
  return driver;
}

void CompileDriver::install() {
  qcJIT::setBackEnd(&instance());
}

// `initialised_` is set last, so if a module's initialisation throws, the next call runs the whole
// sequence again from the first module.
void CompileDriver::init() {
  if (initialised_) return;
  baseline::VZC::init();
  TimeRec::init();
  be::CodeStubs::init();
  NumUtil::init();
  CompilerErrors::init();
  rts::RTSProcTable::init();
  fe::NameTable::init();
  fe::pcO::init();
  be::formMem::init();
  be::formOMF::init();
  be::CodeGenOptions::init();
  be::CodeDef::init();
  CompilerEnv::init();
  be::Calc::init();
  be::opStd::init();
  be::opAttrs::init();
  be::opDef::init();
  fe::pcK::init();
  be::ir::init();
  baselineStarted_ = false;
  initialised_ = true;
}

fe::IRHooks* CompileDriver::configure() {
  OptionStore* store = CompilerEnv::store();
  if (store != nullptr) defaultsLevel_ = store->level();
  be::CodeGenOptions::declare();
  // The in-memory writer hands its output to the request's handler.
  be::formMem::setHandler(JIT_RT_intfModule::hasRequest() ? &JIT_RT_intfModule::output() : nullptr);
  // Without a request both handlers are set to null, which also drops a handler left from an
  // earlier request.
  fe::NativeLinkTable::setOutputHandler(JIT_RT_intfModule::hasRequest() ? &gKernelSymbols
                                                                        : nullptr);
  hooks_.setDriver(this);
  return &hooks_;
}

void CompileDriver::setClassStartHook(ClassHook start) {
  descStart_ = std::move(start);
}

void CompileDriver::markKnownMath(fe::IRObject* first) {
  for (fe::IRObject* o = first; o != nullptr; o = o->next) {
    // The list may hold objects that are not methods; the cast yields null for them and they are
    // passed over.
    auto* m = dynamic_cast<fe::JMethod*>(o);
    if (m != nullptr && fe::KnownMathMethods::classify(m)) m->flags |= 0x10u;
  }
}

int32_t CompileDriver::errorCount() {
  DriverDiagnostics* d = qcJIT::diagnostics();
  return d != nullptr ? d->errorCount : 0;
}

void CompileDriver::writeObjectFile(fe::JClass*) {
  be::CodeDef::writeObjectFile();
}

void CompileDriver::reportFailure(const fe::Name& className, const std::string& message) {
  // The failure itself is recorded and rethrown by the back end; the class
  // it happened in becomes the request's current unit for the error text.
  if (!className.isNone()) CompilerEnv::currentUnit().name = className;
  (void)message;
}

bool CompileDriver::runBaselineStep(fe::JClass* cls) {
  if (!baselineStarted_) return false;
  // Cleared before the call, so a step that throws is not run a second time for the same class.
  baselineStarted_ = false;
  baseline::VZC::runBaselineStep(cls);
  return true;
}

// Siblings are walked by the loop and only sub-lists by recursion, so the stack depth follows the
// nesting of the tree, not the length of a list. An opaque node still loses its own flags before
// its sub-lists are skipped.
void CompileDriver::clearNodeFlags(fe::IRNode* first) {
  for (fe::IRNode* n = first; n != nullptr; n = n->next) {
    n->flags &= ~kNodeFlagsCleared;
    if (n->mode == kModeOpaque) continue;
    clearNodeFlags(n->l);
    if (n->mode != kModeFirstListOnly) clearNodeFlags(n->r);
  }
}

void CompileDriver::clearMethodFlags(fe::JClass* cls) {
  for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    auto* m = static_cast<fe::JMethod*>(o);
    Assert::check(m->mode == fe::ob_proc || m->mode == fe::ob_xproc || m->mode == fe::ob_eproc,
                  kOpCode, 452);
    if (m->bodyNode() != nullptr) clearNodeFlags(m->bodyBlock());
  }
}

// Gives the method a body that calls the fatal-error runtime procedure with a message naming the
// method and its descriptor. The code emitted between `newSegment` and `closeSegment` becomes the
// method's code, so the two calls must stay paired around it.
void CompileDriver::emitIntrinsicStub(fe::JMethod* method) {
  Assert::check(!CompilerEnv::option("disable_qx"), kOpCode, 64);
  const FormatArg args[] = {qualified(method, true)};
  std::string text = ErrorUtil::formatToString(kIntrinsicFormat, args);
  fe::IRObject* label = be::opDef::constantLabel(fe::NameTable::intern(text), false);
  be::CodeDef::newSegment();
  be::CodeStubs::emitCallStub(be::opStd::runtimeProcObject(kFatalErrorMethod), label);
  be::CodeDef::attachCode(method, be::CodeDef::closeSegment());
}

void CompileDriver::compileMethod(fe::JClass* cls, fe::JMethod* m, bool managed) {
  fe::JClass* owner = m->ownerClass();
  Assert::check(owner != nullptr, kOpCode, 156);
  // Only the class's own methods get code here; one whose owner is another class is left alone
  // even though it is in this class's list.
  if (owner != cls || dynamic_cast<fe::JSyntheticMethod*>(m) != nullptr || m->isAbstract() ||
      m->flagBit0()) {
    return;
  }
  // The native methods of the kernel's compiler-interface class are its
  // runtime procedures: the kernel's entries are their code, so none gets a
  // wrapper.
  if (m->isNative() &&
      known::KnownNames::classByNumber(known::KnownNames::kCompilerInterface) == cls) {
    return;
  }
  if (!isKind(m, fe::cc_MANAGED, fe::cc_RTCALL) && m->hasBodyAttr()) {
    const FormatArg args[] = {qualified(m, false)};
    CompilerEnv::fault(973, args);
  }
  if (m->callConvOf() == fe::cc_STDCALL && (m->access & 0x80u) != 0) {
    const FormatArg args[] = {qualified(m, false)};
    CompilerEnv::fault(994, args);
  }
  // An optional filter that limits generation to one qualified name. The name is compared without
  // its descriptor, so overloads pass together. It stands after the convention checks, which
  // therefore still run for methods it filters out.
  fe::Name only = CompilerEnv::equation("gen_only_proc");
  if (!only.isNone() && !only.equals(qualified(m, false))) return;
  bool hasBody = be::opAttrs::methodBodyCheck(m);
  // Three outcomes: a managed method with flag bit 5 and no body gets the failure stub, an
  // unmanaged one without a body gets nothing, and the rest go to the baseline tier. A managed
  // method without a body but with bit 5 clear therefore also reaches the tier.
  if (managed && m->flagBit5() && !hasBody) {
    emitIntrinsicStub(m);
  } else if (!managed && !hasBody) {
    return;
  } else {
    if (!m->flagBit2()) throw InternalError("assert at src/be_386/opCode:207");
    // The same bit decides in `compileClassMethods` whether the tier was started, so this check
    // keeps a method from being compiled outside the bracket.
    Assert::check(cls->stateBit26(), kOpCode, 194);
    baseline::VZC::compileMethod(m);
  }
  if (!isKind(m, fe::cc_MANAGED, fe::cc_RTCALL) && m->bodyNode() != nullptr) {
    Assert::failAt("src/be_386/CodeStubs", 430);
  }
}

// A managed class gets only its literal slots here, and only if it has a class object. Otherwise
// each static field with a constant value and no location yet gets a segment of its own.
void CompileDriver::emitFields(fe::JClass* cls, bool managed) {
  if (managed) {
    if (fe::JClassObj* strings = cls->classObject()) be::opDef::emitLiteralSlots(strings);
    return;
  }
  for (fe::IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
    auto* field = dynamic_cast<fe::JStaticField*>(o);
    if (field == nullptr) continue;
    fe::IRNode* node = field->valueNode();
    if (node == nullptr || be::opAttrs::hasLocation(field)) continue;
    // The value is read through `node->val` below, so the node must be of this mode.
    Assert::check(node->mode == 16, kOpCode, 219);
    be::CodeDef::newSegment();
    be::opDef::emitConstant(*node->val);
    be::CodeDef::attachCode(field, be::CodeDef::closeSegment());
  }
}

void CompileDriver::compileClassMethods(fe::JClass* cls) {
  baselineStarted_ = false;
  Assert::check(fe::pcO::jitMode(), kOpCode, 260);
  OptionStore* store = CompilerEnv::store();
  // Without an option store the check stays on.
  bool checkOutput = store == nullptr || (store->flags() & kNoOutputCheck) == 0;
  if (checkOutput && CompilerEnv::option("GENDLL")) {
    fe::Name output = fe::pcO::outputFileName();
    fe::Name own = cls->nameB();
    // Two absent names agree, one absent name is a difference, and `equals` is asked only when
    // both are present.
    bool differ = output.isNone() != own.isNone() || (!output.isNone() && !output.equals(own));
    if (differ) {
      const FormatArg args[] = {fe::Text::of(kAlienDll)};
      CompilerEnv::fault(450, args);
    }
  }
  if (cls->stateBit26()) {
    // Set first: a start that fails part-way is still ended by the back
    // end's finish.
    baselineStarted_ = true;
    baseline::VZC::startClass(cls);
  }
  bool managed = cls->isManaged();
  // The hook runs after the tier has started and before the first method, so changes it makes to
  // the class are seen by the loop below.
  if (managed && descStart_) descStart_(cls);
  for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    compileMethod(cls, static_cast<fe::JMethod*>(o), managed);
  }
  emitFields(cls, managed);
  // The flag is cleared only after both calls and the check have succeeded; if one throws, it is
  // still set and `runBaselineStep` can end the tier's work.
  if (baselineStarted_) {
    baseline::VZC::finishClass(cls);
    baseline::VZC::runBaselineStep(cls);
    Assert::check(cls->stateBit26(), kOpCode, 323);
    baselineStarted_ = false;
  }
  // Keeps the class's last method from remaining the current procedure once its code is done.
  be::opAttrs::setCurrentProc(nullptr);
}

// An exception from the methods leaves before the descriptor is emitted, so none is written for a
// partly compiled class.
void CompileDriver::compileModule(fe::JClass* cls) {
  compileClassMethods(cls);
  // The class's descriptor follows its methods, whose code it names.
  if (cls->isManaged()) {
    be::JavaDesc::emitClassDescriptor(cls);
    be::JavaDesc::finishModule();
  }
}

}  // namespace qjit::u
