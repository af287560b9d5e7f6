#include "compiler/be_386/components/MetaAccessEmitter.h"

#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/ListingMarker.h"
#include "compiler/be_386/components/RegisterRoles.h"
#include "compiler/be_386/components/ScratchScope.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qjit::be386 {

namespace {

using qkrn::assembler::Label;
using qkrn::assembler::Width;
using qkrn::assembler::md::CC;
using GPR = qkrn::assembler::md::GPR;

constexpr const char* kModule = "src/be_386/MetaAccessEmitter";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// The registers of the operations below, by what they hold; each operation
// acquires them from a scratch scope. A link cell's address; the word read
// from a member's cell (a static field's address, an instance field's
// offset, then the field's address); the object whose field is accessed;
// the value stored (its low word, then the high word of a two-word value);
// the scratch of a load; and the flag word after a cell that tells a long
// interface reference's field.
constexpr GPR kCellAddress = GPR::RAX;
constexpr GPR kCellValue = regs::kInstructionScratch;
constexpr GPR kObject = GPR::RAX;
constexpr GPR kValue = GPR::RAX;
constexpr GPR kValueHigh = GPR::RCX;
constexpr GPR kLoadScratch = GPR::RCX;
constexpr GPR kFlag = GPR::RDX;

// The words a `new` reads: in the absent descriptor, the resolved
// descriptor and the byte asking for the first instantiation to be
// recorded; in the resolved one, its tag, access flags and initialised word.
namespace decl = qkrn::jobject::ExportedDeclarations;
constexpr int32_t kLinkResolvedDisp = decl::AbsentTypeDesc::resolvedTypeDesc_OFFS;
constexpr int32_t kLinkNewLogDisp = decl::AbsentTypeDesc::logNewInstance_OFFS;
constexpr int32_t kTagDisp = decl::TypeDesc::tag_OFFS;
constexpr int32_t kClassTag = decl::TDTag::CLASS_VAL;
constexpr int32_t kAccFlagsDisp = decl::ClassOrInterfTypeDesc::accFlags_OFFS;
constexpr int32_t kInitialisedDisp = decl::ClassOrInterfTypeDesc::initialized_OFFS;
constexpr int32_t kAbstractFlag = 0x400;  // ACC_ABSTRACT

}  // namespace

CodeEmitter& MetaAccessEmitter::e() const {
  check(codeEmitter() != nullptr, __LINE__);
  return *codeEmitter();
}

CallLowering& MetaAccessEmitter::calls() const {
  check(callLowering() != nullptr, __LINE__);
  return *callLowering();
}

RuntimeEntry MetaAccessEmitter::resolvingEntry(int32_t kind) {
  switch (kind) {
    case kVirtualMethod:
    case kSpecialMethod:
    case kStaticMethod:
    case kInterfaceMethod:
      return RuntimeEntry::VR_MetaGetMethodAddr;
    case kInstanceFieldStore:
    case kInstanceFieldLoad:
      return RuntimeEntry::VR_MetaGetInstanceFieldOffset;
    case kStaticFieldStore:
    case kStaticFieldLoad:
      return RuntimeEntry::VR_MetaGetStaticFieldAddr;
    default:
      u::ErrorUtil::shouldNotReachHereInfo("link-cache member kind " + std::to_string(kind));
  }
}

const CallTarget& MetaAccessEmitter::linkOf(const CodeGenClass& cls) const {
  const CallTarget* link = cls.linkSymbol();
  check(link != nullptr && link->callTargetKind() == CallTargetKind::DIRECT, __LINE__);
  return *link;
}

const CodeGenClass& MetaAccessEmitter::innermost(const CodeGenClass& arrayClass) const {
  const CodeGenClass* element = arrayClass.innermostElement();
  check(element != nullptr, __LINE__);
  return *element;
}

void MetaAccessEmitter::loadLinkCell(const CodeGenMethod& member, int32_t kind, int32_t index,
                                     GPR dst) {
  check(kind >= kVirtualMethod && kind <= kInterfaceMethod, __LINE__);
  const CodeGenClass* owner = member.declaringClass();
  check(owner != nullptr, __LINE__);
  loadCell(member, *owner, kind, index, dst, std::nullopt);
}

void MetaAccessEmitter::loadLinkCell(const CodeGenField& member, int32_t kind, int32_t index,
                                     GPR dst) {
  loadCell(member, member.declaringClass(), kind, index, dst, std::nullopt);
}

void MetaAccessEmitter::loadCell(const MemberSlotSource& member, const CodeGenClass& owner,
                                 int32_t kind, int32_t index, GPR dst, std::optional<GPR> flag) {
  const RuntimeEntry entry = resolvingEntry(kind);
  check(!(flag && kind <= kInterfaceMethod), __LINE__);
  const CallTarget& link = linkOf(owner);
  const int32_t slot = member.slot(kind, index);
  CodeEmitter& a = e();
  ScratchScope scratch(a.scratchRegisters());
  const GPR address = scratch.acquire(kCellAddress);
  const AddrMode cell =
      a.symbolOperand(link, address).disposed(kLinkCellBase + 8 * slot).as(Width::QWORD);
  Label* done = a.newLabel();
  a.mov(dst, cell);
  a.cmp(dst, -1);
  a.jcc(CC::NZ, done);
  calls().callRuntime(entry, {&link, IntArgument::valueOf(slot)});
  if (dst != regs::kResult) a.mov(dst, regs::kResult);
  a.bind(done);
  // The flag is the word after the cell itself (the cell's value is an
  // offset or an address, not the cell's place).
  if (flag) a.mov(*flag, cell.disposed(a.wordSize()));
}

void MetaAccessEmitter::getStatic(const CodeGenField& field, TypeKind kind) {
  CodeEmitter& a = e();
  {
    ScratchScope scratch(a.scratchRegisters());
    const GPR fieldAddress = scratch.acquire(kCellValue);
    loadCell(field, field.declaringClass(), kStaticFieldLoad, 1, fieldAddress, std::nullopt);
    a.pushFromMemory(kind, AddrMode::M(Width::QWORD, fieldAddress), scratch.acquire(kLoadScratch),
                     true);
  }
  if (field.typeClass() != nullptr) {
    a.checkStackTop(*field.typeClass());
  } else {
    a.checkStackTop(kind);
  }
}

void MetaAccessEmitter::getField(const CodeGenField& field, TypeKind kind) {
  CodeEmitter& a = e();
  {
    ScratchScope scratch(a.scratchRegisters());
    const GPR fieldAddress = scratch.acquire(kCellValue);
    loadCell(field, field.declaringClass(), kInstanceFieldLoad, 1, fieldAddress, std::nullopt);
    const GPR object = scratch.acquire(kObject);
    a.pop(object);
    a.nullCheck(object);
    a.lea(fieldAddress, AddrMode::M(object, fieldAddress, -1));
    a.pushFromMemory(kind, AddrMode::M(Width::QWORD, fieldAddress), scratch.acquire(kLoadScratch),
                     true);
  }
  if (field.typeClass() != nullptr) {
    a.checkStackTop(*field.typeClass());
  } else {
    a.checkStackTop(kind);
  }
}

bool MetaAccessEmitter::storesLongForm(const CodeGenField& field, TypeKind kind) const {
  return isReference(kind) && field.holdsLongInterface();
}

void MetaAccessEmitter::putStatic(const CodeGenField& field, TypeKind kind) {
  ScratchScope scratch(e().scratchRegisters());
  std::optional<GPR> flag;
  if (storesLongForm(field, kind)) flag = scratch.acquire(kFlag);
  const GPR fieldAddress = scratch.acquire(kCellValue);
  loadCell(field, field.declaringClass(), kStaticFieldStore, 1, fieldAddress, flag);
  storeThrough(field, kind, fieldAddress, flag);
}

void MetaAccessEmitter::putField(const CodeGenField& field, TypeKind kind) {
  CodeEmitter& a = e();
  ScratchScope scratch(a.scratchRegisters());
  std::optional<GPR> flag;
  if (storesLongForm(field, kind)) flag = scratch.acquire(kFlag);
  const GPR fieldAddress = scratch.acquire(kCellValue);
  loadCell(field, field.declaringClass(), kInstanceFieldStore, 1, fieldAddress, flag);
  // The object lies under the value; it is dropped after the store.
  const GPR object = scratch.acquire(kObject);
  a.mov(object, AddrMode::M(Width::QWORD, regs::kStack, slots(kind) * a.wordSize()));
  a.nullCheck(object);
  a.lea(fieldAddress, AddrMode::M(object, fieldAddress, -1));
  scratch.release(object);
  storeThrough(field, kind, fieldAddress, flag);
  a.popWord(scratch.acquire());
}

void MetaAccessEmitter::storeThrough(const CodeGenField& field, TypeKind kind, GPR address,
                                     std::optional<GPR> flag) {
  check(address != kValue && address != kFlag, __LINE__);
  CodeEmitter& a = e();
  ScratchScope scratch(a.scratchRegisters());
  const GPR value = scratch.acquire(kValue);
  const GPR high = scratch.acquire(kValueHigh);
  const AddrMode destination = AddrMode::M(Width::QWORD, address);
  if (!flag) {
    a.popValue(kind, value, high);
    a.store(kind, value, std::nullopt, destination, true);
    return;
  }
  Label* longForm = a.newLabel();
  Label* done = a.newLabel();
  a.cmp(*flag, 1);
  a.jcc(CC::Z, longForm);
  a.popValue(kind, value, high);
  a.store(kind, value, std::nullopt, destination, true);
  a.jmp(done);
  a.bind(longForm);
  storeLongInterfaceField(field, address, value, *flag);
  a.bind(done);
}

void MetaAccessEmitter::newObject(const CodeGenClass& cls) {
  CodeEmitter& a = e();
  ListingMarker marker(a, "new, linked at run time,", cls.name());
  const CallTarget& link = linkOf(cls);
  Label* slow = a.newLabel();
  Label* done = a.newLabel();
  {
    // Once the descriptor names a class that can be instantiated and is
    // initialised, and the first `new` has been through VR_MetaNEW, the
    // site allocates as a `new` of a class known when it was compiled.
    // Descriptors never move and these words of a published one no longer
    // change (the initialised word only from 0 to set), so the test is
    // sound without a lock; any other case takes VR_MetaNEW, which resolves,
    // initialises and raises.
    ScratchScope scratch(a.scratchRegisters());
    const GPR address = scratch.acquire(kCellAddress);
    const GPR td = scratch.acquire(regs::kRuntimeArgument0);
    const AddrMode descriptor = a.symbolOperand(link, address);
    a.cmp(descriptor.disposed(kLinkNewLogDisp).as(Width::BYTE), 0);
    a.jcc(CC::NZ, slow);
    a.mov(td, descriptor.disposed(kLinkResolvedDisp).as(Width::QWORD));
    a.test(td, td);
    a.jcc(CC::Z, slow);
    a.cmp(AddrMode::M(Width::WORD, td, kTagDisp), kClassTag);
    a.jcc(CC::NZ, slow);
    a.test(AddrMode::M(Width::WORD, td, kAccFlagsDisp), kAbstractFlag);
    a.jcc(CC::NZ, slow);
    a.cmp(AddrMode::M(Width::QWORD, td, kInitialisedDisp), 0);
    a.jcc(CC::Z, slow);
    calls().callRuntime(RuntimeEntry::VR_NEW, {td});
  }
  a.jmp(done);
  a.bind(slow);
  calls().callRuntime(RuntimeEntry::VR_MetaNEW, {&link});
  a.bind(done);
  a.push(regs::kResult);
}

void MetaAccessEmitter::newReferenceArray(const CodeGenClass& element) {
  const CodeGenClass& inner = element.isArray() ? innermost(element) : element;
  const int32_t dimensions = element.isArray() ? element.dimensions() + 1 : 1;
  ListingMarker marker(e(), "anewarray, linked at run time,", element.name());
  calls().callRuntime(RuntimeEntry::VR_MetaNEW_OPENV_REVERSE,
                      {&linkOf(inner), IntArgument::valueOf(dimensions), IntArgument::valueOf(1),
                       u::VarArgCount(1)});
  e().push(regs::kResult);
}

void MetaAccessEmitter::newMultiArray(const CodeGenClass& arrayClass, int32_t dimensions) {
  check(dimensions >= 1 && dimensions <= arrayClass.dimensions(), __LINE__);
  ListingMarker marker(e(), "multianewarray, linked at run time,", arrayClass.name());
  calls().callRuntime(
      RuntimeEntry::VR_MetaNEW_OPENV_REVERSE,
      {&linkOf(innermost(arrayClass)), IntArgument::valueOf(arrayClass.dimensions()),
       IntArgument::valueOf(dimensions), u::VarArgCount(dimensions)});
  e().push(regs::kResult);
}

void MetaAccessEmitter::classObject(const CodeGenClass& cls, int32_t n) {
  calls().callRuntime(RuntimeEntry::VR_GetClassObject, {&linkOf(cls), IntArgument::valueOf(n)});
  e().push(regs::kResult);
}

void MetaAccessEmitter::instanceOf(const CodeGenClass& cls) {
  CodeEmitter& a = e();
  ListingMarker marker(a, "instanceof, linked at run time,", cls.name());
  {
    ScratchScope scratch(a.scratchRegisters());
    const GPR reference = scratch.acquire();
    a.pop(reference);
    if (cls.isArray()) {
      calls().callRuntime(
          RuntimeEntry::VR_MetaArrayInstanceof,
          {reference, IntArgument::valueOf(cls.dimensions()), &linkOf(innermost(cls))});
    } else {
      calls().callRuntime(RuntimeEntry::VR_GenericInstanceof, {reference, &linkOf(cls)});
    }
  }
  a.movzx(regs::kResult.asReg32(), regs::kResult.asReg8());
  a.push(regs::kResult);
}

void MetaAccessEmitter::checkCast(const CodeGenClass& cls) {
  CodeEmitter& a = e();
  ListingMarker marker(a, "checkcast, linked at run time,", cls.name());
  // The reference stays on the operand stack; the runtime tests its copy.
  ScratchScope scratch(a.scratchRegisters());
  const GPR reference = scratch.acquire();
  a.mov(reference, a.stackTop());
  if (cls.isArray()) {
    calls().callRuntime(
        RuntimeEntry::VR_MetaArrayCast,
        {reference, IntArgument::valueOf(cls.dimensions()), &linkOf(innermost(cls))});
  } else {
    calls().callRuntime(RuntimeEntry::VR_GenericCast, {reference, &linkOf(cls)});
  }
}

void Amd64MetaAccessEmitter::storeLongInterfaceField(const CodeGenField&, GPR, GPR, GPR) {
  calls().callRuntime(
      RuntimeEntry::VR_FatalError,
      {record()->newStringConstant("Long interfaces are not supported", "LongInterfaceMessage")});
}

}  // namespace qjit::be386
