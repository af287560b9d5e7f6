#include "compiler/be_386/components/Amd64RuntimeCheckEmitter.h"

#include <functional>
#include <vector>

#include "assembler/bytes/Segment.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/MetaAccessEmitter.h"
#include "compiler/fe_jbc/ConstantPoolView.h"

namespace qjit::be386 {

namespace {

using qkrn::assembler::Label;
using qkrn::assembler::Width;
using qkrn::assembler::md::AddrMode;
using qkrn::assembler::md::CC;
using qkrn::assembler::md::Register32;
using qkrn::assembler::md::Register8;
using GPR = qkrn::assembler::md::GPR;

constexpr const char* kModule = "src/be_386/Amd64RuntimeCheckEmitter";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

}  // namespace

Amd64RuntimeCheckEmitter::Amd64RuntimeCheckEmitter(const CodeGenEnvironment& environment)
    : RuntimeCheckEmitter(environment, u::Architecture::AMD64) {}

MetaAccessEmitter& Amd64RuntimeCheckEmitter::meta() const {
  check(metaAccessEmitter() != nullptr, __LINE__);
  return *metaAccessEmitter();
}

fe_jbc::ConstantPoolView& Amd64RuntimeCheckEmitter::pool() const {
  fe_jbc::ConstantPoolView* p = method().constantPool();
  check(p != nullptr, __LINE__);
  return *p;
}

int32_t Amd64RuntimeCheckEmitter::stateOf(const ConstantPoolReference* ref) {
  check(ref != nullptr, __LINE__);
  const int32_t state = ref->state();
  if (state == MethodRefState::RESOLVED || state == MethodRefState::LINKED_AT_RUN_TIME) {
    return state;
  }
  if (state == MethodRefState::FAILED) {
    check(ref->failure() != nullptr, __LINE__);
    return state;
  }
  u::ErrorUtil::shouldNotReachHereInfo("constant-pool reference state " + std::to_string(state));
}

const CodeGenClass& Amd64RuntimeCheckEmitter::classOf(const ConstantPoolReference& ref) {
  const CodeGenClass* c = ref.referencedClass();
  check(c != nullptr, __LINE__);
  return *c;
}

void Amd64RuntimeCheckEmitter::fieldByIndex(int32_t cpIndex, fe_jbc::FieldAccessKind access) {
  fe_jbc::ConstantPoolView& p = pool();
  ConstantPoolReference* ref = p.fieldRef(cpIndex, access);
  const int32_t state = stateOf(ref);
  if (state == MethodRefState::FAILED) {
    throwResolutionError(*ref->failure());
    return;
  }
  const CodeGenField* field = ref->field();
  check(field != nullptr, __LINE__);
  const TypeKind kind = plainKind(p.fieldType(cpIndex));
  const bool isStatic = fe_jbc::isStatic(access);
  const bool isPut = fe_jbc::isPut(access);
  if (state == MethodRefState::LINKED_AT_RUN_TIME) {
    MetaAccessEmitter& m = meta();
    if (isStatic) {
      isPut ? m.putStatic(*field, kind) : m.getStatic(*field, kind);
    } else {
      isPut ? m.putField(*field, kind) : m.getField(*field, kind);
    }
    return;
  }
  if (isStatic) {
    const CodeGenClass& owner = field->declaringClass();
    isPut ? putStaticField(*field, owner, kind) : getStaticField(*field, owner, kind);
  } else {
    isPut ? putInstanceField(*field, kind) : getInstanceField(*field, kind);
  }
}

void Amd64RuntimeCheckEmitter::getField(int32_t cpIndex) {
  fieldByIndex(cpIndex, fe_jbc::FieldAccessKind::GETFIELD);
}

void Amd64RuntimeCheckEmitter::putField(int32_t cpIndex) {
  fieldByIndex(cpIndex, fe_jbc::FieldAccessKind::PUTFIELD);
}

void Amd64RuntimeCheckEmitter::getStatic(int32_t cpIndex) {
  fieldByIndex(cpIndex, fe_jbc::FieldAccessKind::GETSTATIC);
}

void Amd64RuntimeCheckEmitter::putStatic(int32_t cpIndex) {
  fieldByIndex(cpIndex, fe_jbc::FieldAccessKind::PUTSTATIC);
}

void Amd64RuntimeCheckEmitter::classByIndex(
    int32_t cpIndex, const std::function<void(const CodeGenClass&)>& resolved,
    const std::function<void(const CodeGenClass&)>& linked) {
  ConstantPoolReference* ref = pool().classRef(cpIndex);
  switch (stateOf(ref)) {
    case MethodRefState::RESOLVED:
      return resolved(classOf(*ref));
    case MethodRefState::LINKED_AT_RUN_TIME:
      return linked(classOf(*ref));
    default:
      return throwResolutionError(*ref->failure());
  }
}

void Amd64RuntimeCheckEmitter::newObject(int32_t cpIndex) {
  classByIndex(
      cpIndex, [this](const CodeGenClass& c) { allocate(c); },
      [this](const CodeGenClass& c) { meta().newObject(c); });
}

void Amd64RuntimeCheckEmitter::newReferenceArray(int32_t cpIndex) {
  classByIndex(
      cpIndex, [this](const CodeGenClass& c) { newReferenceArray(c); },
      [this](const CodeGenClass& c) { meta().newReferenceArray(c); });
}

void Amd64RuntimeCheckEmitter::newMultiArray(int32_t cpIndex, int32_t dimensions) {
  classByIndex(
      cpIndex, [this, dimensions](const CodeGenClass& c) { newMultiArray(c, dimensions); },
      [this, dimensions](const CodeGenClass& c) { meta().newMultiArray(c, dimensions); });
}

void Amd64RuntimeCheckEmitter::instanceOf(int32_t cpIndex) {
  classByIndex(
      cpIndex, [this](const CodeGenClass& c) { instanceOf(c); },
      [this](const CodeGenClass& c) { meta().instanceOf(c); });
}

void Amd64RuntimeCheckEmitter::checkCast(int32_t cpIndex) {
  ConstantPoolReference* ref = pool().classRef(cpIndex);
  const int32_t state = stateOf(ref);
  if (state == MethodRefState::RESOLVED) return checkCast(classOf(*ref));
  if (!managed()) return calls().emitFatalError("unmanaged cast to inaccessible class");
  if (state == MethodRefState::LINKED_AT_RUN_TIME) return meta().checkCast(classOf(*ref));
  throwResolutionError(*ref->failure());
}

void Amd64RuntimeCheckEmitter::classConstant(int32_t cpIndex) {
  ConstantPoolReference* ref = pool().classRef(cpIndex);
  const int32_t state = stateOf(ref);
  if (state == MethodRefState::FAILED) return throwResolutionError(*ref->failure());
  // An array class is reached through its innermost element class and its
  // dimension count.
  const CodeGenClass& cls = classOf(*ref);
  const CodeGenClass* element = &cls;
  int32_t n = 0;
  if (cls.isArray()) {
    element = cls.innermostElement();
    check(element != nullptr, __LINE__);
    n = cls.dimensions();
  }
  if (state == MethodRefState::LINKED_AT_RUN_TIME) return meta().classObject(*element, n);
  const CallTarget* symbol = element->symbol();
  check(symbol != nullptr, __LINE__);
  if (!needsActivationCheck(*element)) {
    calls().callRuntime(RuntimeEntry::VR_GetClassObject, {symbol, IntArgument::valueOf(n)});
  } else {
    const CodeGenClass* own = environment().currentClass();
    check(own != nullptr, __LINE__);
    calls().callRuntime(RuntimeEntry::VR_GetClassObjectActivate,
                        {symbol, IntArgument::valueOf(n), own->symbol(),
                         IntArgument::valueOf(element->activationValue(own))});
  }
  e().push(GPR::RAX);
}

CodeEmitter& Amd64RuntimeCheckEmitter::e() const {
  check(codeEmitter() != nullptr, __LINE__);
  return *codeEmitter();
}

CallLowering& Amd64RuntimeCheckEmitter::calls() const {
  check(callLowering() != nullptr, __LINE__);
  return *callLowering();
}

bool Amd64RuntimeCheckEmitter::managed() const {
  return isManaged(method().callingConvention());
}

bool Amd64RuntimeCheckEmitter::needsActivationCheck(const CodeGenClass& cls) const {
  return cls.isClassOrInterface() && cls.needsActivationCheckFrom(environment().currentClass());
}

void Amd64RuntimeCheckEmitter::activationCheck(const CodeGenClass& cls) {
  const CodeGenClass* c = &cls;
  if (c->isArray()) {
    c = c->innermostElement();
    check(c != nullptr, __LINE__);
  }
  if (!needsActivationCheck(*c)) return;
  const CodeGenClass* own = environment().currentClass();
  auto n = IntArgument::valueOf(c->activationValue(own));
  if (e().targetPlatform().outputToMemory()) {
    calls().callRuntime(RuntimeEntry::VRS_Activate, {c->symbol(), n});
  } else {
    calls().callRuntime(RuntimeEntry::VR_Activate, {TDIndexSymbol(*c), n});
  }
}

void Amd64RuntimeCheckEmitter::activationCheckKeeping(const CodeGenClass& cls,
                                                      std::initializer_list<GPR> live) {
  if (!needsActivationCheck(cls)) return;
  calls().setLiveRegisters(std::span<const GPR>(live.begin(), live.size()));
  activationCheck(cls);
  calls().clearLiveRegisters();
}

void Amd64RuntimeCheckEmitter::initialisationCheck() {
  const CodeGenClass* own = method().declaringClass();
  if (own == nullptr) u::ErrorUtil::notImplemented("initialisationCheck");
  initialisationCheck(*own);
}

void Amd64RuntimeCheckEmitter::initialisationCheck(const CodeGenClass& cls) {
  if (!cls.needsInitialisation()) return;
  CodeEmitter& a = e();
  const CallTarget* symbol = cls.symbol();
  check(symbol != nullptr, __LINE__);
  Label* done = a.newLabel();
  a.cmp(a.symbolOperand(*symbol, GPR::RAX).disposed(kInitialisedDisp).as(Width::QWORD), 0);
  a.jcc(CC::NZ, done);
  if (managed()) {
    if (a.targetPlatform().outputToMemory()) {
      calls().callRuntime(RuntimeEntry::Q2J_INIT_CLASS, {symbol});
    } else {
      calls().callRuntime(RuntimeEntry::VR_Clinit, {TDIndexSymbol(cls)});
    }
  } else {
    calls().emitFatalError("clinit<" + cls.name() + "> in unmanaged context");
  }
  a.bind(done);
}

void Amd64RuntimeCheckEmitter::getInstanceField(const CodeGenField& field, TypeKind kind) {
  kind = plainKind(kind);
  activationCheck(field.declaringClass());
  CodeEmitter& a = e();
  a.pop(GPR::RBX);
  a.nullCheck(GPR::RBX);
  a.pushFromMemory(kind, CodeEmitter::fieldOperand(GPR::RBX, field.offset()), GPR::RCX,
                   field.isVolatile());
  if (field.typeClass() != nullptr) {
    a.checkStackTop(*field.typeClass());
  } else {
    a.checkStackTop(kind);
  }
}

void Amd64RuntimeCheckEmitter::putInstanceField(const CodeGenField& field, TypeKind kind) {
  kind = plainKind(kind);
  activationCheck(field.declaringClass());
  CodeEmitter& a = e();
  a.popValue(kind, GPR::RDX, GPR::RCX);
  a.pop(GPR::RBX);
  a.nullCheck(GPR::RBX);
  storeField(kind, CodeEmitter::fieldOperand(GPR::RBX, field.offset()), field);
}

void Amd64RuntimeCheckEmitter::getStaticField(const CodeGenField& field, const CodeGenClass& cls,
                                              TypeKind kind) {
  kind = plainKind(kind);
  activationCheck(cls);
  initialisationCheck(field.declaringClass());
  CodeEmitter& a = e();
  const CallTarget* symbol = field.symbol();
  check(symbol != nullptr, __LINE__);
  if (field.standsForAddress()) {
    a.pushAddressValue(*symbol, kind, GPR::RCX);
  } else {
    a.pushFromMemory(kind, a.symbolOperand(*symbol, GPR::RAX), GPR::RCX, field.isVolatile());
  }
  if (field.typeClass() != nullptr) {
    a.checkStackTop(*field.typeClass());
  } else {
    a.checkStackTop(kind);
  }
}

void Amd64RuntimeCheckEmitter::putStaticField(const CodeGenField& field, const CodeGenClass& cls,
                                              TypeKind kind) {
  kind = plainKind(kind);
  check(!field.standsForAddress(), __LINE__);
  activationCheck(cls);
  initialisationCheck(field.declaringClass());
  CodeEmitter& a = e();
  const CallTarget* symbol = field.symbol();
  check(symbol != nullptr, __LINE__);
  a.popValue(kind, GPR::RDX, GPR::RCX);
  storeField(kind, a.symbolOperand(*symbol, GPR::RBX), field);
}

void Amd64RuntimeCheckEmitter::storeField(TypeKind kind, const AddrMode& destination,
                                          const CodeGenField& field) {
  CodeEmitter& a = e();
  if (isReference(kind)) a.checkReference(GPR::RDX);
  if (field.holdsLongInterface() && (kind == TypeKind::CLASS || kind == TypeKind::ARRAY)) {
    u::ErrorUtil::notImplemented(kTargetFlagsNames.name(TargetFlags::AMD64_LONGINTERFACES));
  }
  a.store(kind, GPR::RDX, GPR::RCX, destination, field.isVolatile());
}

void Amd64RuntimeCheckEmitter::allocate(const CodeGenClass& cls) {
  activationCheck(cls);
  const CallTarget* symbol = cls.symbol();
  check(symbol != nullptr, __LINE__);
  // A first `new` initialises the class (and its superclasses).
  initialisationCheck(cls);
  if (!cls.isAbstract() && !cls.isInterface()) {
    calls().callRuntime(RuntimeEntry::VR_NEW, {symbol});
    e().push(GPR::RAX);
  } else if (e().targetPlatform().outputToMemory()) {
    calls().callRuntime(RuntimeEntry::VRS_ThrowInstantiationError, {symbol});
  } else {
    calls().callRuntime(RuntimeEntry::VR_ThrowInstantiationError, {TDIndexSymbol(cls)});
  }
}

void Amd64RuntimeCheckEmitter::newPrimitiveArray(TypeKind kind) {
  // The entry takes the element size as its shift.
  if (!isPrimitive(kind)) {
    u::ErrorUtil::shouldNotReachHereInfo("no primitive array of " + std::string(nameOf(kind)));
  }
  const int32_t shift = sizeShift(kind, u::Architecture::AMD64);
  const CallTarget& arrayClass = environment().primitiveArrayClass(kind);
  e().pop(GPR::RAX);
  calls().callRuntime(RuntimeEntry::VR_NEW_PRIMARRAY,
                      {IntArgument::valueOf(shift), &arrayClass, GPR::RAX});
  e().push(GPR::RAX);
}

void Amd64RuntimeCheckEmitter::newReferenceArray(const CodeGenClass& element) {
  if (!element.isArray()) {
    activationCheck(element);
    e().pop(GPR::RAX);
    calls().callRuntime(RuntimeEntry::VR_NEW_REFARRAY,
                        {IntArgument::valueOf(0), element.symbol(), GPR::RAX});
    e().push(GPR::RAX);
    return;
  }
  // An array of arrays: a multi-array with one length given; the new array
  // has one dimension more than its element.
  const CodeGenClass* innermost = element.innermostElement();
  check(innermost != nullptr, __LINE__);
  activationCheck(*innermost);
  calls().callRuntime(RuntimeEntry::VR_NEW_ARRAY_MD_REVERSE,
                      {innermost->symbol(), IntArgument::valueOf(element.dimensions() + 1),
                       IntArgument::valueOf(1), u::VarArgCount(1)});
  e().push(GPR::RAX);
}

void Amd64RuntimeCheckEmitter::newMultiArray(const CodeGenClass& arrayClass, int32_t dimensions) {
  const CodeGenClass* innermost = arrayClass.innermostElement();
  check(innermost != nullptr && dimensions >= 1 && dimensions <= arrayClass.dimensions(), __LINE__);
  activationCheck(*innermost);
  calls().callRuntime(RuntimeEntry::VR_NEW_ARRAY_MD_REVERSE,
                      {innermost->symbol(), IntArgument::valueOf(arrayClass.dimensions()),
                       IntArgument::valueOf(dimensions), u::VarArgCount(dimensions)});
  e().push(GPR::RAX);
}

void Amd64RuntimeCheckEmitter::arrayLength() {
  CodeEmitter& a = e();
  a.pop(GPR::RAX);
  a.nullCheck(GPR::RAX);
  a.pushFromMemory(TypeKind::INT, CodeEmitter::arrayLengthOperand(GPR::RAX), GPR::RBX, false);
}

void Amd64RuntimeCheckEmitter::arrayLoad(TypeKind kind) {
  kind = plainKind(kind);
  CodeEmitter& a = e();
  a.pop(GPR::RAX);
  a.mov(Register32::EAX, Register32::EAX);  // the index, zero-extended
  a.pop(GPR::RBX);
  a.nullCheck(GPR::RBX);
  a.boundsCheck(GPR::RBX, GPR::RAX);
  a.pushFromMemory(kind, CodeEmitter::arrayElementOperand(GPR::RBX, GPR::RAX, kind), GPR::RCX,
                   false);
  if (isReference(kind)) a.checkStackTopReference();
}

void Amd64RuntimeCheckEmitter::arrayStore(TypeKind kind) {
  kind = plainKind(kind);
  CodeEmitter& a = e();
  a.popValue(kind, GPR::RDX, GPR::RCX);
  a.pop(GPR::RAX);
  a.mov(Register32::EAX, Register32::EAX);  // the index, zero-extended
  a.pop(GPR::RBX);
  a.nullCheck(GPR::RBX);
  a.boundsCheck(GPR::RBX, GPR::RAX);
  if (isReference(kind) && managed()) {
    if (slots(kind) != 1) throw u::InternalError("hiSrc must not be used and saved");
    GPR live[] = {GPR::RBX, GPR::RAX, GPR::RDX};
    calls().setLiveRegisters(live);
    calls().callRuntime(RuntimeEntry::VR_CheckArrayStore, {GPR::RBX, GPR::RDX});
    calls().clearLiveRegisters();
  }
  if (isReference(kind)) a.checkReference(GPR::RDX);
  a.store(kind, GPR::RDX, GPR::RCX, CodeEmitter::arrayElementOperand(GPR::RBX, GPR::RAX, kind),
          false);
}

void Amd64RuntimeCheckEmitter::loadAncestor(GPR reg, int32_t level, Label* fail) {
  CodeEmitter& a = e();
  if (level > kInlineDisplayLevels) {
    a.cmp(AddrMode::M(Width::DWORD, reg, kLevelDisp), level);
    a.jcc(CC::L, fail);
    a.mov(reg, AddrMode::M(Width::QWORD, reg, kOverflowDisplayDisp));
    a.mov(reg, AddrMode::M(Width::QWORD, reg, (level - 7) * 8));
  } else {
    a.mov(reg, AddrMode::M(Width::QWORD, reg, kDisplayDisp + (level - 1) * 8));
  }
}

void Amd64RuntimeCheckEmitter::checkCast(const CodeGenClass& cls) {
  CodeEmitter& a = e();
  const CodeGenClass* own = environment().currentClass();
  if (cls.isClass()) {
    const int32_t level = cls.depth();
    if (level == 0) return;
    if (!managed()) return;  // unmanaged casts are not checked on this platform
    Label* done = a.newLabel();
    Label* fail = a.newLabel();
    a.pop(GPR::RDX);
    a.test(GPR::RDX, GPR::RDX);
    a.jcc(CC::Z, done);
    activationCheckKeeping(cls, {GPR::RDX});
    a.mov(GPR::RAX, CodeEmitter::typeDescriptorOperand(GPR::RDX));
    loadAncestor(GPR::RAX, level, fail);
    a.compareWithAddress(GPR::RAX, *cls.symbol());
    a.jcc(CC::Z, done);
    a.bind(fail);
    calls().callRuntime(RuntimeEntry::VR_ThrowClassCastExceptionByObj, {GPR::RDX});
    a.bind(done);
    a.push(GPR::RDX);
    return;
  }
  if (cls.isArray()) {
    const CodeGenClass* element = cls.innermostElement();
    check(element != nullptr, __LINE__);
    a.mov(GPR::RCX, a.stackTop());
    auto d = IntArgument::valueOf(cls.dimensions());
    if (!managed()) {
      calls().callRuntime(RuntimeEntry::VR_UnmanagedArrayCast, {GPR::RCX, d, element->symbol()});
    } else if (!needsActivationCheck(*element)) {
      calls().callRuntime(RuntimeEntry::VR_ArrayCast, {GPR::RCX, d, element->symbol()});
    } else {
      check(own != nullptr, __LINE__);
      calls().callRuntime(RuntimeEntry::VR_ArrayCastFrom,
                          {GPR::RCX, d, element->symbol(), own->symbol(),
                           IntArgument::valueOf(element->activationValue(own))});
    }
    return;
  }
  check(cls.isInterface(), __LINE__);
  a.mov(GPR::RCX, a.stackTop());
  if (!managed()) {
    calls().callRuntime(RuntimeEntry::VR_UnmanagedCast, {GPR::RCX, cls.symbol()});
  } else if (!needsActivationCheck(cls)) {
    calls().callRuntime(RuntimeEntry::VR_InterfaceCheckCast, {GPR::RCX, cls.symbol()});
  } else {
    check(own != nullptr, __LINE__);
    calls().callRuntime(
        RuntimeEntry::VR_InterfaceCheckCastFrom,
        {GPR::RCX, cls.symbol(), own->symbol(), IntArgument::valueOf(cls.activationValue(own))});
  }
}

void Amd64RuntimeCheckEmitter::instanceOf(const CodeGenClass& cls) {
  CodeEmitter& a = e();
  const CodeGenClass* own = environment().currentClass();
  Label* done = a.newLabel();
  if (cls.isClass()) {
    const int32_t level = cls.depth();
    a.pop(GPR::RCX);
    a.xor_(Register32::EAX, Register32::EAX);
    a.test(GPR::RCX, GPR::RCX);
    if (level == 0) {
      a.set(CC::NZ, Register8::AL);
    } else {
      a.jcc(CC::Z, done);
      activationCheckKeeping(cls, {GPR::RCX, GPR::RAX});
      a.mov(GPR::RDX, CodeEmitter::typeDescriptorOperand(GPR::RCX));
      loadAncestor(GPR::RDX, level, done);
      a.compareWithAddress(GPR::RDX, *cls.symbol());
      a.set(CC::Z, Register8::AL);
    }
  } else if (cls.isArray()) {
    const CodeGenClass* element = cls.innermostElement();
    check(element != nullptr, __LINE__);
    a.pop(GPR::RCX);
    auto d = IntArgument::valueOf(cls.dimensions());
    if (!needsActivationCheck(*element)) {
      calls().callRuntime(RuntimeEntry::VR_ArrayIs, {GPR::RCX, d, element->symbol()});
    } else {
      check(own != nullptr, __LINE__);
      calls().callRuntime(RuntimeEntry::VR_ArrayIsFrom,
                          {GPR::RCX, d, element->symbol(), own->symbol(),
                           IntArgument::valueOf(element->activationValue(own))});
    }
  } else {
    check(cls.isInterface(), __LINE__);
    a.pop(GPR::RCX);
    a.test(GPR::RCX, GPR::RCX);
    a.set(CC::NZ, Register8::AL);
    a.jcc(CC::Z, done);
    activationCheckKeeping(cls, {GPR::RCX, GPR::RAX});
    calls().callRuntime(RuntimeEntry::VR_iis0, {GPR::RCX, cls.symbol()});
  }
  a.bind(done);
  a.movzx(Register32::EAX, Register8::AL);
  a.push(GPR::RAX);
}

void Amd64RuntimeCheckEmitter::throwResolutionError(RuntimeEntry entry,
                                                    const std::string& message) {
  static constexpr RuntimeEntry kThrows[] = {RuntimeEntry::VR_ThrowNoClassDefFoundError,
                                             RuntimeEntry::VR_ThrowNoSuchFieldError,
                                             RuntimeEntry::VR_ThrowNoSuchMethodError,
                                             RuntimeEntry::VR_ThrowVerifyError,
                                             RuntimeEntry::VR_ThrowClassFormatError,
                                             RuntimeEntry::VR_ThrowAbstractMethodError,
                                             RuntimeEntry::VR_ThrowClassCircularityError,
                                             RuntimeEntry::VR_ThrowIllegalAccessError,
                                             RuntimeEntry::VR_ThrowUnsupportedClassVersionError,
                                             RuntimeEntry::VR_ThrowIncompatibleClassChangeError,
                                             RuntimeEntry::VR_FatalError};
  bool known = false;
  for (RuntimeEntry t : kThrows) known = known || t == entry;
  if (!known) throw u::InternalError("Unsupported throw proc: " + std::string(nameOf(entry)));
  if (!managed()) {
    calls().emitFatalError(std::string(nameOf(entry)) + ": " + message);
    return;
  }
  calls().callRuntime(entry, {record()->newStringConstant(message, "ResolutionMessage")});
}

}  // namespace qjit::be386
