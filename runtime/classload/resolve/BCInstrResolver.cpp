#include "runtime/classload/resolve/BCInstrResolver.h"

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoadingErrors.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/jit/asm/AbsentStubsGenerator.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::classload::resolve {

using typedesc::ClassOrInterfTypeDesc;
using typedesc::Members;
using typedesc::classobj::ClassObject;

namespace {

bool isInitializer(const ResolvedMember& m) noexcept {
  ClassOrInterfTypeDesc* owner = m.ownerDesc();
  return owner != nullptr && m.index >= 0 &&
         (Members::methodModifiers(owner, static_cast<uint32_t>(m.index)) &
          BCInstrResolver::INITIALIZER) != 0;
}

bool needsStatic(int32_t kind) noexcept {
  return kind == BCInstrResolver::GET_STATIC || kind == BCInstrResolver::PUT_STATIC ||
         kind == BCInstrResolver::INVOKE_STATIC;
}

}  // namespace

// The tags of an absent type's members name the instruction that uses them:
//   0  invokevirtual      4  putfield
//   1  invokespecial      5  getfield
//   2  invokestatic       6  putstatic
//   3  invokeinterface    7  getstatic
// Tag 8 marks the flag word that follows a field's cell and is never
// resolved itself. Both mappings stop the process on a value outside their
// table: the values come from the kernel's own code generator and method
// handles, so an unknown one is an inconsistency, not bad input.
int32_t BCInstrResolver::kindOfAbsentTag(int32_t tag) noexcept {
  static constexpr int32_t kKinds[8] = {INVOKE_VIRTUAL,   INVOKE_SPECIAL, INVOKE_STATIC,
                                        INVOKE_INTERFACE, PUT_FIELD,      GET_FIELD,
                                        PUT_STATIC,       GET_STATIC};
  if (tag < 0 || tag > 7) QKRN_RUNTIME_ERROR("Unexpected absent member tag %d", tag);
  return kKinds[tag];
}

// Method-handle kinds: 1..7 as they are; newInvokeSpecial calls as invokespecial.
int32_t BCInstrResolver::kindOfReferenceKind(int32_t referenceKind) noexcept {
  if (referenceKind >= 1 && referenceKind <= 7) return referenceKind;
  if (referenceKind == 8) return INVOKE_SPECIAL;
  if (referenceKind == 9) return INVOKE_INTERFACE;
  QKRN_RUNTIME_ERROR("Unexpected method handle reference kind %d", referenceKind);
  return 0;
}

ResolvedMember* BCInstrResolver::resolve(thread::ExecEnv* ee, ResolvedMember* out, int32_t kind,
                                         bool interfaceRef, uint64_t referenced, uint64_t accessor,
                                         const char* name, const char* descriptor) noexcept {
  if (kind < GET_FIELD || kind > INVOKE_INTERFACE) {
    QKRN_RUNTIME_ERROR("Unexpected opcode %d", kind);
  }
  const bool field = kind <= PUT_STATIC;
  ResolvedMember* m =
      field
          ? Resolver::resolveField(ee, out, accessor, referenced, name, descriptor)
          : Resolver::resolveMethod(ee, out, accessor, referenced, name, interfaceRef, descriptor);
  if (m == nullptr) return nullptr;
  ClassOrInterfTypeDesc* ref = Resolver::descriptorOf(ee, referenced);
  if (ref == nullptr) return nullptr;
  if (kind == INVOKE_VIRTUAL && m->ownerDesc() != nullptr &&
      m->ownerDesc()->asTypeDesc()->isInterface()) {
    // A default or abstract interface method reached through a class: the
    // class's own entry for it carries its virtual-method table slot.
    ResolvedMember own;
    if (Resolver::findMethod(&own, ref, name, descriptor, false) != nullptr) *m = own;
  }
  // The static check comes before the final-store check: a store of the
  // wrong staticness is a class change, whatever the field's finality.
  if (needsStatic(kind) != ((m->modifiers & Resolver::STATIC) != 0)) {
    ClassLoadingErrors::raise(
        ee, "java.lang.IncompatibleClassChangeError",
        ClassObject::nameOf(ClassObject::fromReference(ref->asTypeDesc()->classObject)));
    return nullptr;
  }
  if ((kind == PUT_FIELD || kind == PUT_STATIC) && (m->modifiers & Resolver::FINAL) != 0) {
    ClassLoadingErrors::raise(ee, "java.lang.IllegalAccessError", nullptr);
    return nullptr;
  }
  if (kind != INVOKE_SPECIAL) return m;
  const bool initializer = isInitializer(*m);
  if (initializer && m->owner != ref->asTypeDesc()->classObject) {
    ClassLoadingErrors::raise(ee, "java.lang.NoSuchMethodError", name);
    return nullptr;
  }
  ResolvedMember* selected = m;
  const uint64_t refClass = ref->asTypeDesc()->classObject;
  if (accessor != 0 && accessor != refClass && !initializer &&
      Resolver::isSubclassOf(accessor, refClass)) {
    ClassOrInterfTypeDesc* start = ClassLinking::superclassOf(Resolver::descriptorOf(ee, accessor));
    selected = nullptr;
    int depth = 0;
    for (ClassOrInterfTypeDesc* c = start; c != nullptr && selected == nullptr && depth < 4096;
         c = ClassLinking::superclassOf(c), ++depth) {
      ResolvedMember hit;
      if (Resolver::findDeclaredMethod(&hit, c, name, descriptor, true) != nullptr &&
          (hit.modifiers & Resolver::STATIC) == 0) {
        *out = hit;
        selected = out;
      }
    }
    if (selected == nullptr) {
      selected = Resolver::selectSuperinterfaceMethod(out, start, name, descriptor);
    }
  }
  if (selected == nullptr || (selected->modifiers & Resolver::ABSTRACT) != 0) {
    ClassLoadingErrors::raise(ee, "java.lang.AbstractMethodError", nullptr);
    return nullptr;
  }
  if (selected->conflict != 0) {
    ClassLoadingErrors::raise(ee, "java.lang.IncompatibleClassChangeError",
                              "Conflicting default methods");
    return nullptr;
  }
  return selected;
}

namespace {

using jit::asm_::AbsentStubsGenerator;

// The method's flags word as the stub generator takes it: sign-extended.
int32_t flagsOf(const ClassOrInterfTypeDesc* owner, uint32_t index) noexcept {
  return static_cast<int16_t>(Members::methodModifiers(owner, index));
}

uint64_t virtualEntry(thread::ExecEnv* ee, ClassOrInterfTypeDesc* owner, uint32_t index) noexcept {
  if (owner->asTypeDesc()->isInterface()) {
    util::BStringBuffer name;
    name.appendStringRef(reinterpret_cast<const bincomps::ComponentDescriptor*>(owner->compDesc),
                         Members::methodName(owner, index));
    QKRN_RUNTIME_ERROR("Virtual entry of an interface method: %s.%s", owner->nameText(),
                       name.chars());
  }
  if (!Members::isVirtualMethod(owner, index)) {
    return AbsentStubsGenerator::checkMethod(owner, index, flagsOf(owner, index),
                                             owner->methodCodeAddress(index));
  }
  return AbsentStubsGenerator::virtualStub(ee, owner, index, flagsOf(owner, index));
}

}  // namespace

uint64_t BCInstrResolver::methodEntry(thread::ExecEnv* ee, int32_t kind,
                                      ClassOrInterfTypeDesc* owner, int32_t index) noexcept {
  if (owner == nullptr || index < 0) return 0;
  const auto i = static_cast<uint32_t>(index);
  switch (kind) {
    case INVOKE_VIRTUAL:
      return virtualEntry(ee, owner, i);
    case INVOKE_STATIC:
    case INVOKE_SPECIAL:
      return AbsentStubsGenerator::checkMethod(owner, i, flagsOf(owner, i),
                                               owner->methodCodeAddress(i));
    case INVOKE_INTERFACE:
      if (owner == typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Object)) {
        return virtualEntry(ee, owner, i);
      }
      // A method without a slot in the interface's table (a private one)
      // cannot be called through it.
      if (!Members::isVirtualMethod(owner, i)) {
        ClassLoadingErrors::raise(ee, "java.lang.IncompatibleClassChangeError", owner->nameText());
        return 0;
      }
      return AbsentStubsGenerator::interfaceStub(
          ee, reinterpret_cast<typedesc::InterfTypeDesc*>(owner), i, flagsOf(owner, i));
    default:
      return 0;
  }
}

}  // namespace qkrn::classload::resolve
