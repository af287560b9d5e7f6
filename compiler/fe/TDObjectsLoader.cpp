#include "compiler/fe/TDObjectsLoader.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/FormatIds.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TimeRec.h"
#include "compiler/fe/DescriptorSignatures.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/IRNames.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/KnownNames.h"
#include "compiler/u/JitRtIntfModule.h"

namespace qjit::fe_TD {

namespace {

using qkrn::common::jit::CompiledType;

constexpr const char* kModule = "src/fe_TD/TDObjectsLoader";

// The kernel's compiled type of a class, attached to its module object.
class CompiledTypeAttr final : public fe::IRAttr {
 public:
  const char* recordKind() const override { return "CompiledTypeAttr"; }
  CompiledType type = 0;
  // A class whose methods are declared on demand: whether each method, by
  // kernel index, is declared (or left out) yet, and each one declared.
  std::vector<uint8_t>* settled = nullptr;
  std::vector<fe::JMethod*>* methods = nullptr;
};

struct LoaderState {
  bool initialised = false;
  int8_t kind = 0;
  TDClassCompleter completer;
};

LoaderState& st() {
  static LoaderState s;
  return s;
}

CompiledTypeAttr* compiledTypeAttr(fe::JClass* cls) {
  auto* attr = static_cast<CompiledTypeAttr*>(fe::AttrAPI::find(*cls->moduleObject(), st().kind));
  u::Assert::check(attr != nullptr, kModule, 55);
  return attr;
}

u::KernelTypeInfo& kernel() {
  return u::JIT_RT_intfModule::typeInfo();
}

fe::Name text(qkrn::common::jit::QStringRef s) {
  return u::JIT_RT_intfModule::text(s);
}

// The class of a kernel type, resolved in the context of `cls` without a
// reference-list entry.
fe::JClass* classOf(fe::JClass* cls, CompiledType type) {
  qkrn::common::jit::ClassRef object = kernel().getClassObject(type);
  return cls->lookupNested(u::TypeInfoCalls::getName(u::TypeInfoCalls::handle(object)), false);
}

// Whether a class is the kernel's compiler interface class, whose members
// are the runtime procedures and data entries of its catalogue.
bool isCompilerInterface(fe::JClass* cls) {
  return cls->className().equals(
      known::KnownNames::className(known::KnownNames::kCompilerInterface));
}

// Flags2 bits copied from the kernel's modifiers unchanged.
constexpr uint32_t kCopiedModifiers = 0x200000 | 0x100 | 0x40000 | 0x80000 | 0x100000;

}  // namespace

void TDObjectsLoader::init() {
  LoaderState& s = st();
  if (s.initialised) return;
  fe::pcNames::init();
  fe::ExtraPass::init();
  fe::AttrAPI::init();
  u::TimeRec::init();
  u::JIT_RT_intfModule::init();
  u::FormatIds::init();
  fe::Numerate::init();
  fe::NameTable::init();
  fe::pcO::init();
  fe::pcK::init();
  s.kind = fe::AttrAPI::newKind();
  s.initialised = true;
}

bool TDObjectsLoader::initialised() {
  return st().initialised;
}

TDClassCompleter& TDObjectsLoader::completer() {
  return st().completer;
}

int8_t TDObjectsLoader::exceptionOfCode(int32_t code) {
  switch (code & 0xFFFF) {
    case 8:
      return 12;
    case 9:
      return 10;
    case 10:
      return 14;
    case 12:
      return 4;
    case 14:
      return 13;
    case 18:
      return 1;
    case 20:
      return 7;
    default:
      u::Traps::caseTrap();
  }
}

fe::JClass* TDObjectsLoader::loadClass(const u::ClassHandle* classObject, const fe::Name& name) {
  u::Assert::check(u::TypeInfoCalls::isCompiled(classObject), kModule, 160);
  CompiledType ct = kernel().asCompiled(u::TypeInfoCalls::ref(classObject));
  u::Assert::check(ct != 0, kModule, 163);
  auto mods = static_cast<uint32_t>(kernel().getModifiers(ct));
  auto access = static_cast<uint32_t>(kernel().getAccessFlags(ct));
  int32_t loader = u::TypeInfoCalls::getClassloaderID(classObject);
  uint32_t flags2 = mods & 0x761fu;
  if (loader == 0) flags2 |= 0x10000u;
  if (loader == 1) flags2 |= 0x20000u;
  flags2 |= mods & kCopiedModifiers;
  u::Assert::check((access & ~0x7631u) == 0, kModule, 145);
  fe::JClass* cls =
      fe::pcO::newClass(fe::pcNames::newLoaderName(name, classObject), flags2, access, 0x800003u);
  if ((mods & kDeprecated) != 0) cls->setAttrBit(6);
  if ((mods & kCustomClassLoader) != 0) cls->setStateBit(9);
  if ((mods & kVerifyError) != 0) {
    int8_t number = exceptionOfCode(kernel().getVerificationErrorCode(ct));
    fe::Name message = text(kernel().getVerificationErrorMessage(ct));
    if ((mods & kClassDefError) != 0) {
      cls->stubClassWithThrow(number, message);
    } else {
      cls->stubMembersWithThrow(number, message);
    }
  }
  cls->setObjFlag(12);
  cls->setObjFlag(11);
  if ((access & fe::acc_interface) == 0) {
    cls->setIndexM(kernel().getInheritanceLevel(ct));
    u::Assert::check(!cls->stateBit(3), "src/fe/pcO", 2479);
    cls->kernelObjectSize = kernel().getObjectSize(ct);
  } else {
    cls->setIndexM(0);
  }
  u::Assert::check(!cls->stateBit(2), "src/fe/pcO", 2516);
  cls->setNumber2(u::TypeInfoCalls::getID(classObject));
  if (fe::pcO::isJitToMem()) {
    fe::ObjectModelAttrs::setIndexAttr(cls->moduleObject(),
                                       u::JIT_RT_intfModule::output().createTypeDescSymbol(ct));
  }
  auto* attr = fe::RequestArena::current().make<CompiledTypeAttr>();
  attr->type = ct;
  fe::AttrAPI::add(*cls->moduleObject(), attr, st().kind);
  cls->setCompleter(&st().completer);
  cls->pending = kPendingParts;
  return cls;
}

CompiledType TDObjectsLoader::compiledTypeOf(fe::JClass* cls) {
  return compiledTypeAttr(cls)->type;
}

void TDObjectsLoader::checkClass(fe::JClass* cls) {
  int32_t unit = fe::pcK::currentNumber();
  // The compiler interface class's natives are the kernel's runtime
  // procedures, reached through the kernel's symbols of them: their static
  // counterparts (the link slots of natives compiled here) would never be
  // used.
  fe::ExtraPass::checkClass(cls, !isCompilerInterface(cls));
  u::Assert::check(fe::pcK::currentNumber() == unit, kModule, 352);
}

void TDObjectsLoader::loadSuperclass(fe::JClass* cls, CompiledType ct) {
  if (!cls->className().equals("java/lang/Object") && (cls->access & fe::acc_interface) == 0) {
    cls->addRef41(classOf(cls, kernel().getSuperclass(ct)));
  }
  cls->removePending(1u << fe::part_superclass);
}

void TDObjectsLoader::loadInterfaces(fe::JClass* cls, CompiledType ct) {
  int32_t n = kernel().getInterfacesNum(ct);
  cls->removePending(1u << fe::part_superinterfaces);
  if (n > 0) {
    std::vector<fe::JClass*> interfaces;
    for (int32_t i = 0; i < n; ++i)
      interfaces.push_back(classOf(cls, kernel().getSuperInterface(ct, i)));
    cls->addRefs(interfaces);
  }
}

void TDObjectsLoader::loadComponentName(fe::JClass* cls, CompiledType ct) {
  cls->removePending(1u << fe::part_componentName);
  cls->setNameB(text(kernel().getComponentName(ct)));
}

void TDObjectsLoader::loadHostClass(fe::JClass* cls, CompiledType ct) {
  cls->removePending(1u << 16);
  CompiledType host = kernel().getHostClass(ct);
  if (host != 0) cls->setLinkedClassB(classOf(cls, host));
}

namespace {

// Declares method j of the kernel's class; none for a method the class
// leaves out (0x200).
fe::JMethod* declareMethod(fe::JClass* cls, CompiledType ct, int32_t j, bool inMemory) {
  auto m = static_cast<uint32_t>(kernel().getMethodModifiers(ct, j));
  if ((m & 0x200u) != 0) {
    u::Assert::check((m & fe::acc_static) == 0, kModule, 319);
    u::Assert::check((cls->access & fe::acc_interface) == 0, kModule, 320);
    return nullptr;
  }
  fe::JMethod* method = cls->addMethod(text(kernel().getMethodName(ct, j)),
                                       text(kernel().getMethodSig(ct, j)), m, 2, true);
  // A constructor of a compiled class carries the constructor mark as one
  // read from a class file does: it takes no part in override search and
  // gets no virtual-table slot, so the class's slots are the ones its
  // compiled descriptor has.
  if (fe::isExactly<fe::JVirtualMethod>(method) &&
      method->nameString().equals(fe::NameTable::wellKnown().init)) {
    method->access |= fe::acc_constructor;
  }
  if (fe::isExactly<fe::JVirtualMethod>(method)) {
    u::Assert::check(kernel().getMethodVirtualNum(ct, j) != static_cast<int32_t>(0x80000000u),
                     "src/fe/pcO", 4853);
  }
  if (inMemory && (m & fe::acc_abstract) == 0 && !method->flagBit3()) {
    u::Assert::check((m & 0x200u) == 0, kModule, 331);
    fe::ObjectModelAttrs::setIndexAttr(method,
                                       u::JIT_RT_intfModule::output().createMethodSymbol(ct, j));
  }
  return method;
}

bool sameText(const fe::Name& name, std::string_view kernelText) {
  return static_cast<size_t>(name.length()) == kernelText.size() &&
         std::equal(kernelText.begin(), kernelText.end(), name.data(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// Reads the descriptor of method j as its declaration would: the classes it
// names are resolved now, in the order a whole declaration resolves them,
// and the method finds its signature read when it is declared.
// A descriptor string the kernel passed before (`read`) was read already.
void readSignature(fe::JClass* cls, CompiledType ct, int32_t j,
                   std::vector<qkrn::common::jit::QStringRef>& read) {
  qkrn::common::jit::QStringRef sig = kernel().getMethodSig(ct, j);
  if (std::find(read.begin(), read.end(), sig) != read.end()) return;
  read.push_back(sig);
  fe::Name descriptor = text(sig);
  fe::DescriptorSignature& signature = fe::DescriptorSignatures::of(cls, descriptor);
  fe::DescriptorSignatures::resultOf(cls, signature, descriptor);
}

// Whether method j of the compiler interface class is declared with the
// class: its instance methods (the virtual-table slots and overrides see
// every one), its static initializer and a main; and those it leaves out
// (0x200), to be refused as a whole declaration refuses them.
bool declaredWithClass(uint32_t modifiers, CompiledType ct, int32_t j) {
  if ((modifiers & fe::acc_static) == 0 || (modifiers & 0x200u) != 0) return true;
  std::string_view name = qkrn::common::jit::KernelBytes::string(kernel().getMethodName(ct, j));
  const fe::WellKnownNames& w = fe::NameTable::wellKnown();
  return sameText(w.clinit, name) || sameText(w.main, name);
}

// Declares the methods of a class declared on demand that `wanted` selects,
// in the order a whole declaration takes, and checks them as the class's
// check did its first ones. The methods part stays made.
template <class Wanted>
std::vector<fe::JMethod*> declareOnDemand(fe::JClass* cls, Wanted wanted) {
  u::TimeRec::Scope phase(u::TimeRec::kTdObjectsLoader);
  CompiledTypeAttr* attr = compiledTypeAttr(cls);
  int32_t unit = fe::pcK::currentNumber();
  fe::pcK::setCurrentNumber(cls->number);
  const bool listPlaced = cls->stateBit(1);
  std::vector<fe::JMethod*> declared;
  for (int32_t j = static_cast<int32_t>(attr->settled->size()) - 1; j >= 0; --j) {
    uint8_t& settled = (*attr->settled)[static_cast<size_t>(j)];
    if (settled != 0 || !wanted(attr->type, j)) continue;
    settled = 1;
    fe::JMethod* method = declareMethod(cls, attr->type, j, false);
    (*attr->methods)[static_cast<size_t>(j)] = method;
    if (method != nullptr) declared.push_back(method);
  }
  // Adding a method clears the placed-list bit the class had.
  if (listPlaced) cls->setStateBit(1);
  fe::pcK::setCurrentNumber(unit);
  return declared;
}

}  // namespace

void TDClassCompleter::declareMethodsNamed(fe::JClass* cls, const fe::Name& name) {
  std::vector<fe::JMethod*> declared = declareOnDemand(cls, [&name](CompiledType ct, int32_t j) {
    return sameText(name, qkrn::common::jit::KernelBytes::string(kernel().getMethodName(ct, j)));
  });
  fe::ExtraPass::checkDeclaredMethods(cls, declared, cls->methodList);
}

void TDClassCompleter::declareRemainingMethods(fe::JClass* cls) {
  std::vector<fe::JMethod*> declared =
      declareOnDemand(cls, [](CompiledType, int32_t) { return true; });
  // The kernel's methods in index order, after any the compiler added at the
  // front since; the static initializer in its place.
  CompiledTypeAttr* attr = compiledTypeAttr(cls);
  std::vector<fe::IRObject*> added;
  for (fe::IRObject* o = cls->methodList; o != nullptr; o = o->next) {
    if (std::find(attr->methods->begin(), attr->methods->end(), o) == attr->methods->end()) {
      added.push_back(o);
    }
  }
  fe::IRObject* list = nullptr;
  for (auto it = attr->methods->rbegin(); it != attr->methods->rend(); ++it) {
    if (*it != nullptr) list = fe::pcO::linkObject(list, *it);
  }
  for (auto it = added.rbegin(); it != added.rend(); ++it) list = fe::pcO::linkObject(list, *it);
  cls->setMethodList(list);
  int32_t unit = fe::pcK::currentNumber();
  fe::pcK::setCurrentNumber(cls->number);
  fe::Numerate::placeClassInitializer(cls);
  fe::pcK::setCurrentNumber(unit);
  fe::ExtraPass::checkDeclaredMethods(cls, declared, list);
}

void TDObjectsLoader::loadMembers(fe::JClass* cls, CompiledType ct) {
  u::TimeRec::Scope phase(u::TimeRec::kTdObjectsLoader);
  int32_t unit = fe::pcK::currentNumber();
  fe::pcK::setCurrentNumber(cls->number);
  u::Assert::check(cls->className().equals(u::TypeInfoCalls::getName(
                       u::TypeInfoCalls::handle(kernel().getClassObject(ct)))),
                   kModule, 299);
  // Made before anything is added: the adds read these parts.
  cls->removePending((1u << fe::part_methods) | (1u << fe::part_fields));
  // The members of the kernel's compiler interface class are its runtime
  // procedures and data entries, which have no code or storage in the class:
  // code reaches them through the kernel's symbols of the procedures (see
  // opStd), never through symbols of the class's members, which would name
  // address 0.
  const bool inMemory = fe::pcO::isJitToMem() && !isCompilerInterface(cls);
  for (int32_t i = kernel().getFieldsNum(ct) - 1; i >= 0; --i) {
    auto m = static_cast<uint32_t>(kernel().getFieldModifiers(ct, i));
    fe::JVarMember* f = cls->addField(text(kernel().getFieldName(ct, i)),
                                      text(kernel().getFieldSig(ct, i)), m, 2, true);
    if ((m & fe::acc_static) == 0) {
      static_cast<fe::JInstanceField*>(f)->setNumber(kernel().getFieldOffset(ct, i));
    } else if (inMemory) {
      fe::ObjectModelAttrs::setIndexAttr(f,
                                         u::JIT_RT_intfModule::output().createFieldSymbol(ct, i));
    }
  }
  const int32_t count = kernel().getMethodsNum(ct);
  if (isCompilerInterface(cls)) {
    // Its static methods, nearly all of it, wait for a look-up of their
    // name: a request reaches a few of its runtime procedures.
    CompiledTypeAttr* attr = compiledTypeAttr(cls);
    attr->settled = fe::RequestArena::current().make<std::vector<uint8_t>>(count, 0);
    attr->methods = fe::RequestArena::current().make<std::vector<fe::JMethod*>>(count, nullptr);
    std::vector<qkrn::common::jit::QStringRef> read;
    for (int32_t j = count - 1; j >= 0; --j) {
      auto m = static_cast<uint32_t>(kernel().getMethodModifiers(ct, j));
      if (declaredWithClass(m, ct, j)) {
        (*attr->settled)[static_cast<size_t>(j)] = 1;
        (*attr->methods)[static_cast<size_t>(j)] = declareMethod(cls, ct, j, false);
      } else {
        readSignature(cls, ct, j, read);
      }
    }
  } else {
    for (int32_t j = count - 1; j >= 0; --j) declareMethod(cls, ct, j, inMemory);
  }
  cls->setStateBit(0);
  fe::Numerate::placeClassInitializer(cls);
  fe::pcK::setCurrentNumber(unit);
}

void TDClassCompleter::complete(fe::JClass* cls, uint32_t mask) {
  u::Assert::check(cls->objFlag12(), kModule, 360);
  CompiledType ct = TDObjectsLoader::compiledTypeOf(cls);
  u::Assert::check((mask & (1u << 5)) == 0, kModule, 364);
  u::Assert::check((mask & (1u << 3)) == 0, kModule, 365);
  u::Assert::check((mask & (1u << 12)) == 0, kModule, 366);
  auto take = [&mask](uint32_t bits) {
    if ((mask & bits) == 0) return false;
    mask &= ~bits;
    return true;
  };
  if (take(1u << fe::part_superclass)) TDObjectsLoader::loadSuperclass(cls, ct);
  if (take(1u << fe::part_superinterfaces)) TDObjectsLoader::loadInterfaces(cls, ct);
  if (take(1u << fe::part_componentName)) TDObjectsLoader::loadComponentName(cls, ct);
  if (take((1u << fe::part_methods) | (1u << fe::part_fields))) {
    TDObjectsLoader::loadMembers(cls, ct);
    TDObjectsLoader::checkClass(cls);
    // Checked with the methods declared so far; the others are checked as
    // they come.
    if (isCompilerInterface(cls)) cls->methodsOnDemand = true;
  }
  if (take(1u << 16)) TDObjectsLoader::loadHostClass(cls, ct);
  u::Assert::check(mask == 0, kModule, 394);
}

}  // namespace qjit::fe_TD
