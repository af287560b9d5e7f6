/*
 * Emits the x86-64 code for field accesses, allocations, array accesses and type tests, with
 * values travelling between bytecodes on the operand stack. An index form first asks the constant
 * pool for the reference and branches on its state: resolved references go to the inline forms
 * here, linked ones to the meta-access emitter, failed ones to a throw. Field accesses and
 * allocations make their activation and initialisation checks while the operands still lie on the
 * stack, because those checks may call the runtime. The inline type tests and the array store pop
 * first, so they declare the registers that must outlive such a call. Code emission, call lowering
 * and the pool are reached through accessors that refuse a null collaborator.
 */
#include "compiler/be_386/components/Amd64RuntimeCheckEmitter.h"

#include <functional>
#include <vector>

#include "assembler/bytes/Segment.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/ListingMarker.h"
#include "compiler/be_386/components/MetaAccessEmitter.h"
#include "compiler/be_386/components/RegisterRoles.h"
#include "compiler/be_386/components/ScratchScope.h"
#include "compiler/fe_jbc/ConstantPoolView.h"

namespace qjit::be386 {

namespace {

using qkrn::assembler::Label;
using qkrn::assembler::Width;
using qkrn::assembler::md::AddrMode;
using qkrn::assembler::md::CC;
using GPR = qkrn::assembler::md::GPR;

constexpr const char* kModule = "src/be_386/Amd64RuntimeCheckEmitter";

// Attaches this module's name to a failed assertion; callers pass __LINE__ so that the report
// points at them.
void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// The registers of the operations below, by what they hold. Each operation
// acquires those it uses from a scratch scope, so two that are in use at
// the same time cannot be one register.
//
// Field and element accesses: the base of the accessed field or element (an
// object, an array, a static field's address), an array index, the value
// stored (its low word, then the high word of a two-word value), the
// scratch of a load, and a static field's address when it is loaded.
constexpr GPR kBase = regs::kInstructionScratch;
// Shares a register with kAddress, which is possible because an element access has no static
// address to hold and a static access has no index.
constexpr GPR kIndex = GPR::RAX;
constexpr GPR kValue = GPR::RDX;
// The same register as kLoadScratch: stores need a high word and loads need a scratch, and no
// operation here acquires both.
constexpr GPR kValueHigh = GPR::RCX;
constexpr GPR kLoadScratch = GPR::RCX;
constexpr GPR kAddress = GPR::RAX;
// checkcast of a class: the reference, kept across the activation check and
// pushed back, and the walk up its descriptor's display.
constexpr GPR kCastReference = GPR::RDX;
// Must differ from kCastReference, since the reference has to survive the walk to be pushed back
// or handed to the throw.
constexpr GPR kCastWalk = GPR::RAX;
// instanceof: the reference is tested where the runtime procedures take
// their first argument, the answer is built in the result register, and the
// inline test walks the display in its own register.
constexpr GPR kTested = regs::kRuntimeArgument0;
// Being the result register, it already holds the answer after a runtime type test, so the inline
// and the called paths can join without a move.
constexpr GPR kAnswer = regs::kResult;
constexpr GPR kTestWalk = GPR::RDX;

}  // namespace

Amd64RuntimeCheckEmitter::Amd64RuntimeCheckEmitter(const CodeGenEnvironment& environment)
    : RuntimeCheckEmitter(environment, u::Architecture::AMD64) {}

// The constructor receives only the environment, so a use before this collaborator is present
// stops at the check instead of dereferencing null.
MetaAccessEmitter& Amd64RuntimeCheckEmitter::meta() const {
  check(metaAccessEmitter() != nullptr, __LINE__);
  return *metaAccessEmitter();
}

// Index operations need the current method to have a constant pool; one without it fails the check
// here.
fe_jbc::ConstantPoolView& Amd64RuntimeCheckEmitter::pool() const {
  fe_jbc::ConstantPoolView* p = method().constantPool();
  check(p != nullptr, __LINE__);
  return *p;
}

// Narrows a reference to the three states the callers handle. A FAILED result also guarantees a
// non-null failure(), which is why callers dereference it without a test of their own.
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

// Call this only after FAILED has been ruled out; a reference without a class fails the check.
const CodeGenClass& Amd64RuntimeCheckEmitter::classOf(const ConstantPoolReference& ref) {
  const CodeGenClass* c = ref.referencedClass();
  check(c != nullptr, __LINE__);
  return *c;
}

// Common path of the four field bytecodes. The access kind decides between static and instance and
// between get and put, while the pool entry gives the value's type. A failed reference is dealt
// with before field() is read, since the field is required only in the other two states.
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
  // The meta-access emitter takes over the whole access here, so none of this class's own
  // activation or initialisation checks are emitted for it.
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
    // The declaring class serves as the class to activate, so on this path the activation and the
    // initialisation check concern the same class.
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

// Exactly one of the two callbacks runs, or neither when the reference failed. The callbacks
// receive a class already checked to be non-null.
void Amd64RuntimeCheckEmitter::classByIndex(
    int32_t cpIndex, const std::function<void(const CodeGenClass&)>& resolved,
    const std::function<void(const CodeGenClass&)>& linked) {
  ConstantPoolReference* ref = pool().classRef(cpIndex);
  switch (stateOf(ref)) {
    case MethodRefState::RESOLVED:
      return resolved(classOf(*ref));
    case MethodRefState::LINKED_AT_RUN_TIME:
      return linked(classOf(*ref));
    // stateOf has rejected unknown states, so only FAILED arrives here and failure() is present.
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

// Does not go through classByIndex because an unmanaged method has to be intercepted between the
// states: a resolved class is still handled normally, but a linked or failed one becomes a fatal
// error there.
void Amd64RuntimeCheckEmitter::checkCast(int32_t cpIndex) {
  ConstantPoolReference* ref = pool().classRef(cpIndex);
  const int32_t state = stateOf(ref);
  if (state == MethodRefState::RESOLVED) return checkCast(classOf(*ref));
  if (!managed()) return calls().emitFatalError("unmanaged cast to inaccessible class");
  if (state == MethodRefState::LINKED_AT_RUN_TIME) return meta().checkCast(classOf(*ref));
  throwResolutionError(*ref->failure());
}

// Pushes the class object of a constant. For String[][] the runtime gets the symbol of String and
// the count 2; for plain String it gets the same symbol and 0.
void Amd64RuntimeCheckEmitter::classConstant(int32_t cpIndex) {
  ConstantPoolReference* ref = pool().classRef(cpIndex);
  const int32_t state = stateOf(ref);
  // Comes before classOf, which would fail its check on a reference that has no class.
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
  // The plain entry suffices when the element class needs no activation; otherwise the activating
  // entry also receives the current class and the activation value, so no separate check is
  // emitted beforehand.
  if (!needsActivationCheck(*element)) {
    calls().callRuntime(RuntimeEntry::VR_GetClassObject, {symbol, IntArgument::valueOf(n)});
  } else {
    const CodeGenClass* own = environment().currentClass();
    check(own != nullptr, __LINE__);
    calls().callRuntime(RuntimeEntry::VR_GetClassObjectActivate,
                        {symbol, IntArgument::valueOf(n), own->symbol(),
                         IntArgument::valueOf(element->activationValue(own))});
  }
  e().push(regs::kResult);
}

CodeEmitter& Amd64RuntimeCheckEmitter::e() const {
  check(codeEmitter() != nullptr, __LINE__);
  return *codeEmitter();
}

CallLowering& Amd64RuntimeCheckEmitter::calls() const {
  check(callLowering() != nullptr, __LINE__);
  return *callLowering();
}

// Judged by the calling convention of the method being compiled. It selects between runtime calls
// that throw and fatal errors or unmanaged entries.
bool Amd64RuntimeCheckEmitter::managed() const {
  return isManaged(method().callingConvention());
}

// Answers false for anything that is not a class or interface, so a caller holding an array must
// ask about its innermost element.
bool Amd64RuntimeCheckEmitter::needsActivationCheck(const CodeGenClass& cls) const {
  return cls.isClassOrInterface() && cls.needsActivationCheckFrom(environment().currentClass());
}

// Emits the activation of a class, or of an array's innermost element, and emits nothing when the
// current class does not need it. For int[][] the element is int, which is neither class nor
// interface, so no call results.
void Amd64RuntimeCheckEmitter::activationCheck(const CodeGenClass& cls) {
  const CodeGenClass* c = &cls;
  if (c->isArray()) {
    c = c->innermostElement();
    check(c != nullptr, __LINE__);
  }
  if (!needsActivationCheck(*c)) return;
  ListingMarker marker(e(), "activation check", c->name());
  const CodeGenClass* own = environment().currentClass();
  auto n = IntArgument::valueOf(c->activationValue(own));
  // The two targets name the class differently: output to memory passes the class symbol itself,
  // the other passes a TDIndexSymbol to a separate entry. The initialisation check and the
  // instantiation error make the same distinction.
  if (e().targetPlatform().outputToMemory()) {
    calls().callRuntime(RuntimeEntry::VRS_Activate, {c->symbol(), n});
  } else {
    calls().callRuntime(RuntimeEntry::VR_Activate, {TDIndexSymbol(*c), n});
  }
}

// For callers that have already popped operands into registers. The live set is declared only when
// a call will follow and is cleared straight after, so it does not carry over to later runtime
// calls.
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

// Emits a compare and a branch around the runtime call, so a class whose initialised word is
// non-zero costs no call. Classes that need no initialisation produce no code.
void Amd64RuntimeCheckEmitter::initialisationCheck(const CodeGenClass& cls) {
  if (!cls.needsInitialisation()) return;
  CodeEmitter& a = e();
  ListingMarker marker(a, "initialisation check", cls.name());
  const CallTarget* symbol = cls.symbol();
  check(symbol != nullptr, __LINE__);
  Label* done = a.newLabel();
  {
    // The address register is needed only to form the compared operand, so the scope ends before
    // the runtime call is lowered.
    ScratchScope scratch(a.scratchRegisters());
    const GPR address = scratch.acquire(kAddress);
    a.cmp(a.symbolOperand(*symbol, address).disposed(kInitialisedDisp).as(Width::QWORD), 0);
  }
  a.jcc(CC::NZ, done);
  if (managed()) {
    if (a.targetPlatform().outputToMemory()) {
      calls().callRuntime(RuntimeEntry::Q2J_INIT_CLASS, {symbol});
    } else {
      calls().callRuntime(RuntimeEntry::VR_Clinit, {TDIndexSymbol(cls)});
    }
  } else {
    // An unmanaged method does not run the initialiser; reaching this point with the word still
    // zero ends in a fatal error.
    calls().emitFatalError("clinit<" + cls.name() + "> in unmanaged context");
  }
  a.bind(done);
}

// The object reference stays on the operand stack during the activation check, so no register has
// to be preserved across its possible call.
void Amd64RuntimeCheckEmitter::getInstanceField(const CodeGenField& field, TypeKind kind) {
  kind = plainKind(kind);
  activationCheck(field.declaringClass());
  CodeEmitter& a = e();
  {
    ScratchScope scratch(a.scratchRegisters());
    const GPR object = scratch.acquire(kBase);
    const GPR load = scratch.acquire(kLoadScratch);
    a.pop(object);
    // Must precede the field read, which addresses memory at the object plus the field's offset.
    a.nullCheck(object);
    a.pushFromMemory(kind, CodeEmitter::fieldOperand(object, field.offset()), load,
                     field.isVolatile());
  }
  // A field with a known class gets its pushed value checked against that class; without one only
  // the kind is checked. The scratch scope has closed by now, leaving its registers free for the
  // check.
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
  ScratchScope scratch(a.scratchRegisters());
  const GPR object = scratch.acquire(kBase);
  const GPR value = scratch.acquire(kValue);
  const GPR high = scratch.acquire(kValueHigh);
  // The value was pushed last and comes off first, with the object reference below it. A two-word
  // kind fills both registers.
  a.popValue(kind, value, high);
  a.pop(object);
  a.nullCheck(object);
  storeField(kind, value, high, CodeEmitter::fieldOperand(object, field.offset()), field);
}

// Both checks come before any register is acquired, since either may call the runtime.
void Amd64RuntimeCheckEmitter::getStaticField(const CodeGenField& field, const CodeGenClass& cls,
                                              TypeKind kind) {
  kind = plainKind(kind);
  activationCheck(cls);
  initialisationCheck(field.declaringClass());
  CodeEmitter& a = e();
  const CallTarget* symbol = field.symbol();
  check(symbol != nullptr, __LINE__);
  {
    ScratchScope scratch(a.scratchRegisters());
    const GPR load = scratch.acquire(kLoadScratch);
    // Such a field has no storage to read: its value is the symbol's own address, which is pushed
    // directly.
    if (field.standsForAddress()) {
      a.pushAddressValue(*symbol, kind, load);
    } else {
      const GPR address = scratch.acquire(kAddress);
      a.pushFromMemory(kind, a.symbolOperand(*symbol, address), load, field.isVolatile());
    }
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
  // A field whose value is an address has no storage, so a store to it is refused at compile time.
  check(!field.standsForAddress(), __LINE__);
  activationCheck(cls);
  initialisationCheck(field.declaringClass());
  CodeEmitter& a = e();
  const CallTarget* symbol = field.symbol();
  check(symbol != nullptr, __LINE__);
  ScratchScope scratch(a.scratchRegisters());
  const GPR value = scratch.acquire(kValue);
  const GPR high = scratch.acquire(kValueHigh);
  const GPR address = scratch.acquire(kBase);
  a.popValue(kind, value, high);
  storeField(kind, value, high, a.symbolOperand(*symbol, address), field);
}

// Last step of both field stores, with the value already popped and the destination formed.
// References are checked before they are written.
void Amd64RuntimeCheckEmitter::storeField(TypeKind kind, GPR value, GPR high,
                                          const AddrMode& destination, const CodeGenField& field) {
  CodeEmitter& a = e();
  if (isReference(kind)) a.checkReference(value);
  // plainKind has turned INTERFACE into CLASS before this point, so interface values are covered
  // by the CLASS case.
  if (field.holdsLongInterface() && (kind == TypeKind::CLASS || kind == TypeKind::ARRAY)) {
    u::ErrorUtil::notImplemented(kTargetFlagsNames.name(TargetFlags::AMD64_LONGINTERFACES));
  }
  a.store(kind, value, high, destination, field.isVolatile());
}

// Pushes the new object, or emits a throw of an instantiation error for an abstract class or
// interface; nothing is pushed on the throwing paths.
void Amd64RuntimeCheckEmitter::allocate(const CodeGenClass& cls) {
  ListingMarker marker(e(), "new", cls.name());
  activationCheck(cls);
  const CallTarget* symbol = cls.symbol();
  check(symbol != nullptr, __LINE__);
  // A first `new` initialises the class (and its superclasses).
  initialisationCheck(cls);
  if (!cls.isAbstract() && !cls.isInterface()) {
    calls().callRuntime(RuntimeEntry::VR_NEW, {symbol});
    e().push(regs::kResult);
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
  ListingMarker marker(e(), "newarray", nameOf(kind));
  // The shift is the logarithm of the element size: a four-byte int gives 2, an eight-byte long
  // gives 3.
  const int32_t shift = sizeShift(kind, u::Architecture::AMD64);
  const CallTarget& arrayClass = environment().primitiveArrayClass(kind);
  {
    ScratchScope scratch(e().scratchRegisters());
    const GPR length = scratch.acquire();
    e().pop(length);
    calls().callRuntime(RuntimeEntry::VR_NEW_PRIMARRAY,
                        {IntArgument::valueOf(shift), &arrayClass, length});
  }
  e().push(regs::kResult);
}

// The element decides the route. A plain class takes its length in a register and calls the
// single-dimension entry; an array class goes through the multi-dimension entry.
void Amd64RuntimeCheckEmitter::newReferenceArray(const CodeGenClass& element) {
  ListingMarker marker(e(), "anewarray", element.name());
  if (!element.isArray()) {
    activationCheck(element);
    {
      ScratchScope scratch(e().scratchRegisters());
      const GPR length = scratch.acquire();
      e().pop(length);
      calls().callRuntime(RuntimeEntry::VR_NEW_REFARRAY,
                          {IntArgument::valueOf(0), element.symbol(), length});
    }
    e().push(regs::kResult);
    return;
  }
  // An array of arrays: a multi-array with one length given; the new array
  // has one dimension more than its element.
  const CodeGenClass* innermost = element.innermostElement();
  check(innermost != nullptr, __LINE__);
  activationCheck(*innermost);
  // For new String[5][] the element is String[] with one dimension, so the call gets String, 2 and
  // 1. The length 5 is not popped here; it remains on the operand stack as the call's one variable
  // argument.
  calls().callRuntime(RuntimeEntry::VR_NEW_ARRAY_MD_REVERSE,
                      {innermost->symbol(), IntArgument::valueOf(element.dimensions() + 1),
                       IntArgument::valueOf(1), u::VarArgCount(1)});
  e().push(regs::kResult);
}

// The number of lengths given may be smaller than the array's rank, but not zero or larger. For
// new int[3][4][] the rank passed is 3 and the count 2, with both lengths left on the operand
// stack.
void Amd64RuntimeCheckEmitter::newMultiArray(const CodeGenClass& arrayClass, int32_t dimensions) {
  const CodeGenClass* innermost = arrayClass.innermostElement();
  check(innermost != nullptr && dimensions >= 1 && dimensions <= arrayClass.dimensions(), __LINE__);
  ListingMarker marker(e(), "multianewarray", arrayClass.name());
  activationCheck(*innermost);
  calls().callRuntime(RuntimeEntry::VR_NEW_ARRAY_MD_REVERSE,
                      {innermost->symbol(), IntArgument::valueOf(arrayClass.dimensions()),
                       IntArgument::valueOf(dimensions), u::VarArgCount(dimensions)});
  e().push(regs::kResult);
}

void Amd64RuntimeCheckEmitter::arrayLength() {
  CodeEmitter& a = e();
  ScratchScope scratch(a.scratchRegisters());
  const GPR array = scratch.acquire();
  const GPR load = scratch.acquire();
  a.pop(array);
  // The length is read from the array's own memory, so null has to be caught first.
  a.nullCheck(array);
  a.pushFromMemory(TypeKind::INT, CodeEmitter::arrayLengthOperand(array), load, false);
}

void Amd64RuntimeCheckEmitter::arrayLoad(TypeKind kind) {
  kind = plainKind(kind);
  CodeEmitter& a = e();
  {
    ScratchScope scratch(a.scratchRegisters());
    const GPR index = scratch.acquire(kIndex);
    const GPR array = scratch.acquire(kBase);
    const GPR load = scratch.acquire(kLoadScratch);
    a.pop(index);
    // The index takes part in 64-bit addressing, so the upper half must be known. Writing a 32-bit
    // register clears it: -1 becomes 0x00000000FFFFFFFF instead of keeping stale high bits.
    a.mov(index.asReg32(), index.asReg32());  // the index, zero-extended
    a.pop(array);
    a.nullCheck(array);
    // Follows the null check because the bound belongs to the array, and precedes the read because
    // the element address is valid only for an index in range.
    a.boundsCheck(array, index);
    a.pushFromMemory(kind, CodeEmitter::arrayElementOperand(array, index, kind), load, false);
  }
  if (isReference(kind)) a.checkStackTopReference();
}

// Pops value, index and array in that order, then checks null, bounds and element type before the
// single write, so a failing check leaves the array unchanged.
void Amd64RuntimeCheckEmitter::arrayStore(TypeKind kind) {
  kind = plainKind(kind);
  CodeEmitter& a = e();
  ScratchScope scratch(a.scratchRegisters());
  const GPR value = scratch.acquire(kValue);
  const GPR high = scratch.acquire(kValueHigh);
  const GPR index = scratch.acquire(kIndex);
  const GPR array = scratch.acquire(kBase);
  a.popValue(kind, value, high);
  a.pop(index);
  a.mov(index.asReg32(), index.asReg32());  // the index, zero-extended
  a.pop(array);
  a.nullCheck(array);
  a.boundsCheck(array, index);
  // The element-type check applies to references only, and an unmanaged method skips it.
  if (isReference(kind) && managed()) {
    // Only the low value register is kept across the call below, so a two-word reference would
    // lose its high half; such a kind is rejected.
    if (slots(kind) != 1) throw u::InternalError("hiSrc must not be used and saved");
    // All three are needed again by the store after the call.
    GPR live[] = {array, index, value};
    calls().setLiveRegisters(live);
    calls().callRuntime(RuntimeEntry::VR_CheckArrayStore, {array, value});
    calls().clearLiveRegisters();
  }
  if (isReference(kind)) a.checkReference(value);
  a.store(kind, value, high, CodeEmitter::arrayElementOperand(array, index, kind), false);
}

// Replaces the descriptor in reg by the ancestor recorded at the given level, which must be at
// least 1. Callers then compare it with the wanted class. The register is overwritten, so the
// reference itself must be held elsewhere.
void Amd64RuntimeCheckEmitter::loadAncestor(GPR reg, int32_t level, Label* fail) {
  CodeEmitter& a = e();
  if (level > kInlineDisplayLevels) {
    // The overflow table is consulted only after this test, since a shallower class has no entry
    // for the level.
    a.cmp(AddrMode::M(Width::DWORD, reg, kLevelDisp), level);
    a.jcc(CC::L, fail);
    a.mov(reg, AddrMode::M(Width::QWORD, reg, kOverflowDisplayDisp));
    // Level 7 is the first overflow entry, at offset 0; level 9 lies at (9 - 7) * 8 = 16.
    a.mov(reg, AddrMode::M(Width::QWORD, reg, (level - 7) * 8));
  } else {
    // Level 1 reads 0xb8 and level 6 reads 0xb8 + 40 = 0xe0, just below the overflow pointer at
    // 0xe8. No level test is emitted here, so fail goes unused and the caller's compare alone
    // decides.
    a.mov(reg, AddrMode::M(Width::QWORD, reg, kDisplayDisp + (level - 1) * 8));
  }
}

// Classes are tested inline through the display, while arrays and interfaces call the runtime. In
// each case a successful cast leaves the reference on top of the operand stack.
void Amd64RuntimeCheckEmitter::checkCast(const CodeGenClass& cls) {
  CodeEmitter& a = e();
  const CodeGenClass* own = environment().currentClass();
  if (cls.isClass()) {
    const int32_t level = cls.depth();
    // Depth 0 is the root of the hierarchy, which every reference satisfies, so the operand simply
    // stays where it is.
    if (level == 0) return;
    if (!managed()) return;  // unmanaged casts are not checked on this platform
    ListingMarker marker(a, "checkcast", cls.name());
    Label* done = a.newLabel();
    Label* fail = a.newLabel();
    ScratchScope scratch(a.scratchRegisters());
    const GPR reference = scratch.acquire(kCastReference);
    a.pop(reference);
    a.test(reference, reference);
    // A null reference passes any cast; it goes straight to done and is pushed back.
    a.jcc(CC::Z, done);
    activationCheckKeeping(cls, {reference});
    // Acquired only now, so that it is not in use during the activation call, which has to
    // preserve just the reference.
    const GPR walk = scratch.acquire(kCastWalk);
    a.mov(walk, CodeEmitter::typeDescriptorOperand(reference));
    loadAncestor(walk, level, fail);
    a.compareWithAddress(walk, *cls.symbol());
    a.jcc(CC::Z, done);
    // Reached both from a level that is too deep for the object's class and by falling through
    // after an unequal compare.
    a.bind(fail);
    calls().callRuntime(RuntimeEntry::VR_ThrowClassCastExceptionByObj, {reference});
    a.bind(done);
    a.push(reference);
    return;
  }
  if (cls.isArray()) {
    const CodeGenClass* element = cls.innermostElement();
    check(element != nullptr, __LINE__);
    ListingMarker marker(a, "checkcast", cls.name());
    // The reference stays on the operand stack; its copy is the runtime
    // procedure's first argument.
    ScratchScope scratch(a.scratchRegisters());
    const GPR reference = scratch.acquire(regs::kRuntimeArgument0);
    a.mov(reference, a.stackTop());
    auto d = IntArgument::valueOf(cls.dimensions());
    if (!managed()) {
      calls().callRuntime(RuntimeEntry::VR_UnmanagedArrayCast, {reference, d, element->symbol()});
    } else if (!needsActivationCheck(*element)) {
      // The reference was copied, not popped, so when the call returns there is nothing to push.
      calls().callRuntime(RuntimeEntry::VR_ArrayCast, {reference, d, element->symbol()});
    } else {
      check(own != nullptr, __LINE__);
      calls().callRuntime(RuntimeEntry::VR_ArrayCastFrom,
                          {reference, d, element->symbol(), own->symbol(),
                           IntArgument::valueOf(element->activationValue(own))});
    }
    return;
  }
  check(cls.isInterface(), __LINE__);
  ListingMarker marker(a, "checkcast", cls.name());
  ScratchScope scratch(a.scratchRegisters());
  const GPR reference = scratch.acquire(regs::kRuntimeArgument0);
  a.mov(reference, a.stackTop());
  if (!managed()) {
    calls().callRuntime(RuntimeEntry::VR_UnmanagedCast, {reference, cls.symbol()});
  } else if (!needsActivationCheck(cls)) {
    calls().callRuntime(RuntimeEntry::VR_InterfaceCheckCast, {reference, cls.symbol()});
  } else {
    // The current class is required only by this variant, which is why a null one is tolerated
    // until here.
    check(own != nullptr, __LINE__);
    calls().callRuntime(
        RuntimeEntry::VR_InterfaceCheckCastFrom,
        {reference, cls.symbol(), own->symbol(), IntArgument::valueOf(cls.activationValue(own))});
  }
}

// Every route ends with the answer in the low byte of the result register, and the tail widens and
// pushes it. Null gives 0 on the class and interface routes without a descriptor being read.
void Amd64RuntimeCheckEmitter::instanceOf(const CodeGenClass& cls) {
  CodeEmitter& a = e();
  const CodeGenClass* own = environment().currentClass();
  ListingMarker marker(a, "instanceof", cls.name());
  Label* done = a.newLabel();
  ScratchScope scratch(a.scratchRegisters());
  const GPR reference = scratch.acquire(kTested);
  const GPR answer = scratch.acquire(kAnswer);
  if (cls.isClass()) {
    const int32_t level = cls.depth();
    a.pop(reference);
    // Has to come before the test because xor changes the flags. The zero is already the right
    // answer for the branches that leave early.
    a.xor_(answer.asReg32(), answer.asReg32());
    a.test(reference, reference);
    if (level == 0) {
      // With the root class as target, being non-null is the whole test.
      a.set(CC::NZ, answer.asReg8());
    } else {
      a.jcc(CC::Z, done);
      // The zeroed answer is kept along with the reference, because a level failure afterwards
      // jumps to done and relies on it.
      activationCheckKeeping(cls, {reference, answer});
      const GPR walk = scratch.acquire(kTestWalk);
      a.mov(walk, CodeEmitter::typeDescriptorOperand(reference));
      // Passing done as the failure label turns a too shallow class into the answer 0.
      loadAncestor(walk, level, done);
      a.compareWithAddress(walk, *cls.symbol());
      a.set(CC::Z, answer.asReg8());
    }
  } else if (cls.isArray()) {
    const CodeGenClass* element = cls.innermostElement();
    check(element != nullptr, __LINE__);
    // No null test is emitted on this route; the reference goes to the runtime as it is, and the
    // call's result is the answer.
    a.pop(reference);
    auto d = IntArgument::valueOf(cls.dimensions());
    if (!needsActivationCheck(*element)) {
      calls().callRuntime(RuntimeEntry::VR_ArrayIs, {reference, d, element->symbol()});
    } else {
      check(own != nullptr, __LINE__);
      calls().callRuntime(RuntimeEntry::VR_ArrayIsFrom,
                          {reference, d, element->symbol(), own->symbol(),
                           IntArgument::valueOf(element->activationValue(own))});
    }
  } else {
    check(cls.isInterface(), __LINE__);
    a.pop(reference);
    a.test(reference, reference);
    a.set(CC::NZ, answer.asReg8());
    // Setting the byte leaves the flags alone, so this still branches on the test above. For null
    // the byte is 0; otherwise the runtime call's result replaces the provisional 1.
    a.jcc(CC::Z, done);
    activationCheckKeeping(cls, {reference, answer});
    calls().callRuntime(RuntimeEntry::VR_iis0, {reference, cls.symbol()});
  }
  a.bind(done);
  // Setting a condition writes only the low byte, so the rest of the register is cleared before
  // the push.
  a.movzx(answer.asReg32(), answer.asReg8());
  a.push(answer);
}

// Accepts only the entries listed here and raises an internal error for any other. A managed
// method passes the message to the entry as a string constant; an unmanaged one stops with a fatal
// error made of the entry's name and the message.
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
