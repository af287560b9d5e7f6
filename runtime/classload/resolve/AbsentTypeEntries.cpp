/*
 * Carries out casts, type tests, class initialization, member lookups and allocations for types
 * given by an absent type descriptor. The type entries first turn it into the real descriptor
 * through resolved, then use the ordinary checks and allocators; the member entries ask
 * AbsentTypes::memberValue instead. A failed resolution leaves its exception pending in the
 * environment, and entries that return a reference, an address or a test result then answer 0.
 * Since 0 can also be a regular answer, the pending exception is what tells them apart.
 */
#include "runtime/classload/resolve/AbsentTypeEntries.h"

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoadingErrors.h"
#include "runtime/classload/resolve/AbsentTypes.h"
#include "runtime/memory/jalloc/AllocationEntryBodies.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/util/BStringBuffer.h"

using qkrn::classload::ClassInitialization;
using qkrn::classload::ClassLoadingErrors;
using qkrn::classload::resolve::AbsentTypes;
using qkrn::typechecks::ArrayTypeChecks;
using qkrn::typechecks::InterfaceTypeChecks;
using qkrn::typechecks::TypeChecks;
using qkrn::typedesc::AbsentTypeDesc;
using qkrn::typedesc::TypeDesc;

namespace {

// The offsets GenericChecks.S reads.
namespace decl = qkrn::jobject::ExportedDeclarations;
// Assembly cannot see the C++ layout, so these checks stop the build when a field or tag moves
// away from the numbers used there. A change here needs the same change in GenericChecks.S.
static_assert(decl::AbsentTypeDesc::resolvedTypeDesc_OFFS == 0x10 &&
              decl::TypeDesc::tag_OFFS == 8 && decl::TDTag::CLASS_VAL == 3 &&
              decl::TDTag::INTERFACE_VAL == 4 && decl::ClassTypeDesc::level_OFFS == 0xb4 &&
              decl::ClassTypeDesc::base_OFFS == 0xb8 && decl::ClassTypeDesc::base0_OFFS == 0xe8 &&
              decl::ClassTypeDesc::BASE_INLINE_VAL == 6);
static_assert(decl::ObjTags::ARRAY_MASK_VAL == 0x40000000 && decl::HeapObj::tsWord_OFFS == 0 &&
              decl::JavaArray::dimensions_OFFS - 1 == 10 &&
              decl::JavaArray::elemType_OFFS - 1 == 23);

// The resolved descriptor: read from the descriptor when another use
// published it, resolved otherwise (null with the failure pending).
TypeDesc* resolved(qkrn::thread::ExecEnv* ee, AbsentTypeDesc* atd) noexcept {
  // The acquire load keeps the descriptor's contents from being read ahead of the address that
  // another thread published.
  if (uint64_t td = __atomic_load_n(&atd->resolvedTypeDesc, __ATOMIC_ACQUIRE)) {
    return reinterpret_cast<TypeDesc*>(td);
  }
  return AbsentTypes::resolveAbsent(ee, atd);
}

// td must really be an ElemTypeDesc, because its name is read through that cast.
void raiseNamingClass(qkrn::thread::ExecEnv* ee, const char* errorClass,
                      const TypeDesc* td) noexcept {
  ClassLoadingErrors::raise(ee, errorClass,
                            reinterpret_cast<const qkrn::typedesc::ElemTypeDesc*>(td)->nameText());
}

}  // namespace

uint64_t VR_GenericCast_body(qkrn::thread::ExecEnv* ee, uint64_t ref,
                             AbsentTypeDesc* atd) noexcept {
  // Null passes every cast, so it returns before resolution: casting null neither resolves the
  // type nor raises an error for a missing one.
  if (ref == 0) return 0;
  TypeDesc* td = resolved(ee, atd);
  if (td == nullptr) return 0;
  if (TypeChecks::isNullOrInstance(ref, td)) return ref;
  TypeChecks::raiseClassCast(ee, ref);
  return 0;
}

uint64_t VR_GenericInstanceof_body(qkrn::thread::ExecEnv* ee, uint64_t ref,
                                   AbsentTypeDesc* atd) noexcept {
  if (ref == 0) return 0;
  TypeDesc* td = resolved(ee, atd);
  // 0 stands both for "not an instance" and for a failed resolution; only the latter leaves the
  // resolution failure pending.
  return td != nullptr && TypeChecks::isNullOrInstance(ref, td) ? 1 : 0;
}

uint64_t VR_MetaArrayCast_body(qkrn::thread::ExecEnv* ee, uint64_t ref, uint32_t dims,
                               AbsentTypeDesc* elem) noexcept {
  if (ref == 0) return 0;
  TypeDesc* td = resolved(ee, elem);
  if (td == nullptr) return 0;
  // The target is given in two parts, dimension count and element type: for Foo[][] they are 2 and
  // Foo. Only the element type needs resolving.
  if (ArrayTypeChecks::isArrayInstance(ref, dims, td)) return ref;
  TypeChecks::raiseClassCast(ee, ref);
  return 0;
}

uint64_t VR_MetaArrayInstanceof_body(qkrn::thread::ExecEnv* ee, uint64_t ref, uint32_t dims,
                                     AbsentTypeDesc* elem) noexcept {
  if (ref == 0) return 0;
  TypeDesc* td = resolved(ee, elem);
  return td != nullptr && ArrayTypeChecks::isArrayInstance(ref, dims, td) ? 1 : 0;
}

void VR_MetaClinit_body(qkrn::thread::ExecEnv* ee, AbsentTypeDesc* atd) noexcept {
  TypeDesc* td = resolved(ee, atd);
  // Only classes and interfaces have an initializer to run, and the cast below is valid for no
  // other type.
  if (td == nullptr || !td->isClassOrInterface()) return;
  auto* c = reinterpret_cast<qkrn::typedesc::ClassOrInterfTypeDesc*>(td);
  // A nonzero flag skips the call; the acquire load makes the effects of the finished
  // initialization visible to the code that follows.
  if (__atomic_load_n(&c->initialized, __ATOMIC_ACQUIRE) == 0) {
    ClassInitialization::ensureInitialized(ee, c);
  }
}

uint32_t VR_MetaGetInstanceFieldOffset_body(qkrn::thread::ExecEnv* ee, AbsentTypeDesc* atd,
                                            uint32_t i) noexcept {
  return static_cast<uint32_t>(AbsentTypes::memberValue(ee, atd, i));
}

uint64_t VR_MetaGetStaticFieldAddr_body(qkrn::thread::ExecEnv* ee, AbsentTypeDesc* atd,
                                        uint32_t i) noexcept {
  // memberValue reports failure with its own value, UNRESOLVED, which must not reach the caller as
  // an address; it becomes 0.
  const int64_t v = AbsentTypes::memberValue(ee, atd, i);
  return v == AbsentTypes::UNRESOLVED ? 0 : static_cast<uint64_t>(v);
}

uint64_t VR_MetaGetMethodAddr_body(qkrn::thread::ExecEnv* ee, AbsentTypeDesc* atd,
                                   uint32_t i) noexcept {
  const int64_t v = AbsentTypes::memberValue(ee, atd, i);
  return v == AbsentTypes::UNRESOLVED ? 0 : static_cast<uint64_t>(v);
}

uint64_t VR_MetaGetInterfaceVMT_body(qkrn::thread::ExecEnv* ee, uint64_t ref,
                                     AbsentTypeDesc* atd) noexcept {
  // A null receiver gives 0 without resolving the type or raising anything here.
  if (ref == 0) return 0;
  TypeDesc* td = resolved(ee, atd);
  if (td == nullptr) return 0;
  // Code compiled for an interface call meets a class: a class change of
  // the program, raised naming the class.
  if (!td->isInterface()) {
    raiseNamingClass(ee, "java.lang.IncompatibleClassChangeError", td);
    return 0;
  }
  return reinterpret_cast<uint64_t>(InterfaceTypeChecks::mightInterfaceCast(
      ref, reinterpret_cast<qkrn::typedesc::InterfTypeDesc*>(td)));
}

uint64_t VR_MetaNEW_body(qkrn::thread::ExecEnv* ee, AbsentTypeDesc* atd) noexcept {
  TypeDesc* td = resolved(ee, atd);
  if (td == nullptr) return 0;
  const auto* c = reinterpret_cast<const qkrn::typedesc::ClassOrInterfTypeDesc*>(td);
  // Both refusals, a type that is not a class and a class with the 0x400 access flag, come before
  // any allocation. They also make the ClassTypeDesc cast below valid.
  if (!td->isClass() || (c->accFlags & 0x400) != 0) {
    raiseNamingClass(ee, "java.lang.InstantiationError", td);
    return 0;
  }
  // Usage-list recording has no implementation; the flag still clears.
  atd->logNewInstance = 0;
  return qkrn::memory::jalloc::Allocator::newInstance(
      ee, reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(td));
}

uint64_t VR_MetaNEW_OPENV_body(qkrn::thread::ExecEnv* ee, AbsentTypeDesc* elem, int32_t dims,
                               int32_t count, const int32_t* lengths) noexcept {
  // The element type is resolved before the lengths are looked at, so a resolution failure takes
  // precedence over a bad length.
  TypeDesc* td = resolved(ee, elem);
  return td != nullptr ? qkrn_alloc_newArrayMD(ee, td, dims, count, lengths) : 0;
}

// Differs from the entry above in that the lengths arrive in 64-bit slots; they are passed on
// untouched, and the allocator deals with their order.
uint64_t VR_MetaNEW_OPENV_REVERSE_body(qkrn::thread::ExecEnv* ee, AbsentTypeDesc* elem,
                                       int32_t dims, int32_t count, const int64_t* slots) noexcept {
  TypeDesc* td = resolved(ee, elem);
  return td != nullptr ? qkrn_alloc_newArrayMDReverse(ee, td, dims, count, slots) : 0;
}
