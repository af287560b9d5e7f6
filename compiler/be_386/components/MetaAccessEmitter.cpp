#include "compiler/be_386/components/MetaAccessEmitter.h"

#include <string>

#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/ListingMarker.h"
#include "compiler/u/CompilerError.h"
#include "compiler/u/ErrorUtil.h"

namespace qjit::be386 {

namespace {

using qkrn::assembler::Label;
using qkrn::assembler::Width;
using qkrn::assembler::md::CC;
using qkrn::assembler::md::Register32;
using qkrn::assembler::md::Register8;

constexpr const char* kModule = "src/be_386/MetaAccessEmitter";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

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
  const AddrMode cell =
      a.symbolOperand(link, GPR::RAX).disposed(kLinkCellBase + 8 * slot).as(Width::QWORD);
  Label* done = a.newLabel();
  a.mov(dst, cell);
  a.cmp(dst, -1);
  a.jcc(CC::NZ, done);
  calls().callRuntime(entry, {&link, IntArgument::valueOf(slot)});
  if (dst != GPR::RAX) a.mov(dst, GPR::RAX);
  a.bind(done);
  // The flag is the word after the cell itself (the cell's value is an
  // offset or an address, not the cell's place).
  if (flag) a.mov(*flag, cell.disposed(a.wordSize()));
}

void MetaAccessEmitter::getStatic(const CodeGenField& field, TypeKind kind) {
  CodeEmitter& a = e();
  loadCell(field, field.declaringClass(), kStaticFieldLoad, 1, GPR::RBX, std::nullopt);
  a.pushFromMemory(kind, AddrMode::M(Width::QWORD, GPR::RBX), GPR::RCX, true);
  if (field.typeClass() != nullptr) {
    a.checkStackTop(*field.typeClass());
  } else {
    a.checkStackTop(kind);
  }
}

void MetaAccessEmitter::getField(const CodeGenField& field, TypeKind kind) {
  CodeEmitter& a = e();
  loadCell(field, field.declaringClass(), kInstanceFieldLoad, 1, GPR::RBX, std::nullopt);
  a.pop(GPR::RAX);
  a.nullCheck(GPR::RAX);
  a.lea(GPR::RBX, AddrMode::M(GPR::RAX, GPR::RBX, -1));
  a.pushFromMemory(kind, AddrMode::M(Width::QWORD, GPR::RBX), GPR::RCX, true);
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
  std::optional<GPR> flag;
  if (storesLongForm(field, kind)) flag = GPR::RDX;
  loadCell(field, field.declaringClass(), kStaticFieldStore, 1, GPR::RBX, flag);
  storeThrough(field, kind, GPR::RBX, flag);
}

void MetaAccessEmitter::putField(const CodeGenField& field, TypeKind kind) {
  std::optional<GPR> flag;
  if (storesLongForm(field, kind)) flag = GPR::RDX;
  CodeEmitter& a = e();
  loadCell(field, field.declaringClass(), kInstanceFieldStore, 1, GPR::RBX, flag);
  a.mov(GPR::RAX, AddrMode::M(Width::QWORD, GPR::RSP, slots(kind) * a.wordSize()));
  a.nullCheck(GPR::RAX);
  a.lea(GPR::RBX, AddrMode::M(GPR::RAX, GPR::RBX, -1));
  storeThrough(field, kind, GPR::RBX, flag);
  a.popWord(GPR::RAX);
}

void MetaAccessEmitter::storeThrough(const CodeGenField& field, TypeKind kind, GPR address,
                                     std::optional<GPR> flag) {
  check(address != GPR::RAX && address != GPR::RDX, __LINE__);
  CodeEmitter& a = e();
  const AddrMode destination = AddrMode::M(Width::QWORD, address);
  if (!flag) {
    a.popValue(kind, GPR::RAX, GPR::RCX);
    a.store(kind, GPR::RAX, std::nullopt, destination, true);
    return;
  }
  Label* longForm = a.newLabel();
  Label* done = a.newLabel();
  a.cmp(*flag, 1);
  a.jcc(CC::Z, longForm);
  a.popValue(kind, GPR::RAX, GPR::RCX);
  a.store(kind, GPR::RAX, std::nullopt, destination, true);
  a.jmp(done);
  a.bind(longForm);
  storeLongInterfaceField(field, address, GPR::RAX, *flag);
  a.bind(done);
}

void MetaAccessEmitter::newObject(const CodeGenClass& cls) {
  ListingMarker marker(e(), "new, linked at run time,", cls.name());
  calls().callRuntime(RuntimeEntry::VR_MetaNEW, {&linkOf(cls)});
  e().push(GPR::RAX);
}

void MetaAccessEmitter::newReferenceArray(const CodeGenClass& element) {
  const CodeGenClass& inner = element.isArray() ? innermost(element) : element;
  const int32_t dimensions = element.isArray() ? element.dimensions() + 1 : 1;
  ListingMarker marker(e(), "anewarray, linked at run time,", element.name());
  calls().callRuntime(RuntimeEntry::VR_MetaNEW_OPENV_REVERSE,
                      {&linkOf(inner), IntArgument::valueOf(dimensions), IntArgument::valueOf(1),
                       u::VarArgCount(1)});
  e().push(GPR::RAX);
}

void MetaAccessEmitter::newMultiArray(const CodeGenClass& arrayClass, int32_t dimensions) {
  check(dimensions >= 1 && dimensions <= arrayClass.dimensions(), __LINE__);
  ListingMarker marker(e(), "multianewarray, linked at run time,", arrayClass.name());
  calls().callRuntime(
      RuntimeEntry::VR_MetaNEW_OPENV_REVERSE,
      {&linkOf(innermost(arrayClass)), IntArgument::valueOf(arrayClass.dimensions()),
       IntArgument::valueOf(dimensions), u::VarArgCount(dimensions)});
  e().push(GPR::RAX);
}

void MetaAccessEmitter::classObject(const CodeGenClass& cls, int32_t n) {
  calls().callRuntime(RuntimeEntry::VR_GetClassObject, {&linkOf(cls), IntArgument::valueOf(n)});
  e().push(GPR::RAX);
}

void MetaAccessEmitter::instanceOf(const CodeGenClass& cls) {
  CodeEmitter& a = e();
  ListingMarker marker(a, "instanceof, linked at run time,", cls.name());
  a.pop(GPR::RAX);
  if (cls.isArray()) {
    calls().callRuntime(
        RuntimeEntry::VR_MetaArrayInstanceof,
        {GPR::RAX, IntArgument::valueOf(cls.dimensions()), &linkOf(innermost(cls))});
  } else {
    calls().callRuntime(RuntimeEntry::VR_GenericInstanceof, {GPR::RAX, &linkOf(cls)});
  }
  a.movzx(Register32::EAX, Register8::AL);
  a.push(GPR::RAX);
}

void MetaAccessEmitter::checkCast(const CodeGenClass& cls) {
  CodeEmitter& a = e();
  ListingMarker marker(a, "checkcast, linked at run time,", cls.name());
  a.mov(GPR::RAX, a.stackTop());
  if (cls.isArray()) {
    calls().callRuntime(
        RuntimeEntry::VR_MetaArrayCast,
        {GPR::RAX, IntArgument::valueOf(cls.dimensions()), &linkOf(innermost(cls))});
  } else {
    calls().callRuntime(RuntimeEntry::VR_GenericCast, {GPR::RAX, &linkOf(cls)});
  }
}

void Amd64MetaAccessEmitter::storeLongInterfaceField(const CodeGenField&, GPR, GPR, GPR) {
  calls().callRuntime(
      RuntimeEntry::VR_FatalError,
      {record()->newStringConstant("Long interfaces are not supported", "LongInterfaceMessage")});
}

}  // namespace qjit::be386
