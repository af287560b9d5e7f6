/*
 * Answers the array and interface checks of compiled code by passing each request to the static
 * tests of ArrayTypeChecks, TypeChecks and InterfaceTypeChecks, then shaping the outcome as a
 * reference, a 0/1 answer, a table pointer or a signed number. A failed check in an entry that
 * takes the thread record makes an exception pending and still returns normally, so the returned
 * value alone does not always tell success from failure. The entries keep no state of their own:
 * what a site remembers lives in the record its caller passes in. The static assertions come first
 * because assembly code relies on the same offsets, and a layout change must stop the build.
 */
#include "runtime/typechecks/TypeCheckEntries.h"

#include <cstddef>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/Eop.h"

using qkrn::typechecks::ArrayTypeChecks;
using qkrn::typechecks::InterfaceTypeChecks;
using qkrn::typechecks::InterfCast1LCache;
using qkrn::typechecks::InterfCheckcastCache;
using qkrn::typechecks::InterfInstanceofCache;
using qkrn::typechecks::InterfInstanceofCacheEx;
using qkrn::typechecks::TypeChecks;
using qkrn::typedesc::ClassTypeDesc;
using qkrn::typedesc::InterfTypeDesc;
using qkrn::typedesc::TypeDesc;

namespace {

// The offsets ArrayStoreCheck.S reads, from references (body + 1).
namespace decl = qkrn::jobject::ExportedDeclarations;
// A reference is the body address plus one, so each displacement is the field offset minus 1:
// offsets 8, 11 and 24 become 7, 10 and 23.
static_assert(decl::JavaArray::bundle_OFFS - 1 == 7 && decl::JavaArray::dimensions_OFFS - 1 == 10 &&
              decl::JavaArray::elemType_OFFS - 1 == 23);
// The descriptor word has offset 8; taking off 16 and the reference's extra 1 puts it 9 bytes
// below the reference value.
static_assert(decl::HeapObj::typeDesc_OFFS - 16 - 1 == -9);
static_assert(decl::JavaArray_EncodedBundle::FOR_OBJECT_ARRAY_1D_VAL == 0x01090006);
// The offsets InterfaceTableLookup.S and InterfaceCastRecord.S read.
static_assert(decl::ClassTypeDesc::interfCastTCache2L_OFFS == 0x124 &&
              decl::InterfTypeDesc::rtINum_OFFS == 0xa8);
static_assert(offsetof(qkrn::typechecks::InterfCast1LCache, negDistanceToTD) == 0 &&
              offsetof(qkrn::typechecks::InterfCast1LCache, ivmt) == 8);
static_assert(offsetof(qkrn::typechecks::InterfInstanceofCacheEx, negDistanceToTD) == 0 &&
              offsetof(qkrn::typechecks::InterfInstanceofCacheEx, ivmt) == 8 &&
              offsetof(qkrn::typechecks::InterfInstanceofCacheEx, falseClass) == 16 &&
              decl::ClassTypeDesc::interfInstanceofFalseCache2L_OFFS == 0x128);
// qkrn_typechecks_weakCastFromRich masks with the literal 0xfff8, so the largest distance must
// keep this value or the mask would cut distances short.
static_assert(decl::Eop_Plain::MAX_DISTANCE_VAL == 0xfff8);
static_assert(decl::ClassOrInterfTypeDesc::metaInfo_OFFS == 0x18 &&
              decl::ClassOrInterfTypeDesc::typesTable_OFFS == 0x20 &&
              decl::MetaInfo::superInterfsNum_OFFS == 0x3a &&
              decl::MetaInfo::superInterfs_OFFS == 0x3c &&
              decl::ClassMetaInfo::interfaceMethodTablesOffsets_OFFS == 0x40);

uint64_t address(const void* p) noexcept {
  return reinterpret_cast<uint64_t>(p);
}

}  // namespace

extern "C" {

// ---- Arrays ----

void qkrn_typechecks_checkArrayStore(qkrn::thread::ExecEnv* ee, uint64_t array,
                                     uint64_t value) noexcept {
  // canStore repeats the quick accepts, null included, so this body is correct for any value and
  // does not depend on what was tested before the call. It performs no store; it only leaves the
  // exception pending.
  if (!ArrayTypeChecks::canStore(array, value)) {
    qkrn::excepts::StandardExceptions::throwCode(ee,
                                                 qkrn::excepts::ExceptionCode::ArrayStoreException);
  }
}

// Null must be let through first, because isArrayInstance reads the object's header. The 0
// returned after a failure is the same value a null reference gives, so only the pending exception
// separates the two.
uint64_t VR_ArrayCast_body(qkrn::thread::ExecEnv* ee, uint64_t ref, uint32_t dims,
                           TypeDesc* elem) noexcept {
  if (ref == 0 || ArrayTypeChecks::isArrayInstance(ref, dims, elem)) return ref;
  TypeChecks::raiseClassCast(ee, ref);
  return 0;
}

// The source class and site arguments do not influence the answer; they are accepted and dropped.
uint64_t VR_ArrayCastFrom(qkrn::thread::ExecEnv* ee, uint64_t ref, uint32_t dims, TypeDesc* elem,
                          void*, uint32_t) noexcept {
  return VR_ArrayCast_body(ee, ref, dims, elem);
}

// Null answers 0 here although the cast accepts it. The bool widens to 64 bits on return, which
// fills the whole result register.
uint64_t VR_ArrayIs_body(uint64_t ref, uint32_t dims, TypeDesc* elem) noexcept {
  return ref != 0 && ArrayTypeChecks::isArrayInstance(ref, dims, elem);
}

uint64_t VR_ArrayIsFrom(uint64_t ref, uint32_t dims, TypeDesc* elem, void*, uint32_t) noexcept {
  return VR_ArrayIs_body(ref, dims, elem);
}

// The reference comes back unchanged and the type is not looked at, so this cast cannot fail.
uint64_t VR_UnmanagedCast(uint64_t ref, TypeDesc*) noexcept {
  return ref;
}

uint64_t VR_UnmanagedArrayCast(uint64_t ref, uint32_t, TypeDesc*) noexcept {
  return ref;
}

// Null answers 1 for a non-primitive type, so null elements pass the per-element test of an array
// copy.
uint64_t arraycopy_x86_isAssignable(uint64_t ref, TypeDesc* type) noexcept {
  return TypeChecks::isNullOrInstance(ref, type);
}

TypeDesc* arraycopy_x86_objarrays_check0(uint64_t src, uint64_t dst) noexcept {
  return ArrayTypeChecks::objarraysCheck(src, dst);
}

// ---- Uncached interface checks ----

uint64_t* qkrn_typechecks_mightInterfaceCast(uint64_t ref, InterfTypeDesc* i) noexcept {
  return InterfaceTypeChecks::mightInterfaceCast(ref, i);
}

// The reference must not be null, since classOf reads its header without a test. When the class
// lacks the interface, null is returned with ClassCastException pending.
uint64_t* VR_icast0(qkrn::thread::ExecEnv* ee, uint64_t ref, InterfTypeDesc* i) noexcept {
  uint64_t* table = InterfaceTypeChecks::findIVMT(TypeChecks::classOf(ref), i);
  if (table == nullptr) TypeChecks::raiseClassCast(ee, ref);
  return table;
}

uint64_t VR_iis0(uint64_t ref, InterfTypeDesc* i) noexcept {
  return InterfaceTypeChecks::implementsInterface(TypeChecks::classOf(ref), i);
}

void VR_InterfaceCheckCast(qkrn::thread::ExecEnv* ee, uint64_t ref, InterfTypeDesc* i) noexcept {
  InterfaceTypeChecks::checkCast(ee, ref, i);
}

void VR_InterfaceCheckCastFrom(qkrn::thread::ExecEnv* ee, uint64_t ref, InterfTypeDesc* i, void*,
                               uint32_t) noexcept {
  InterfaceTypeChecks::checkCast(ee, ref, i);
}

// ---- Cached interface checks ----

uint64_t* VR_WeakInterfCastWithCache(uint64_t ref, InterfTypeDesc* i,
                                     InterfCast1LCache* record) noexcept {
  // A weak cast never raises. A class without the interface gets the incompatible-class table from
  // resolveIVMT, which moves the error to the moment a method is called through it; a null
  // reference simply gets no table.
  if (ref == 0) return nullptr;
  uint64_t* table = InterfaceTypeChecks::cachedCast(TypeChecks::classOf(ref), i, record);
  return table != nullptr ? table : InterfaceTypeChecks::resolveIVMT(ref, i);
}

// A null result has two meanings: the reference was null, which passes, or the cast failed and an
// exception is pending.
uint64_t* VR_InterfaceCheckCastEx(qkrn::thread::ExecEnv* ee, uint64_t ref, InterfTypeDesc* i,
                                  InterfCast1LCache* record) noexcept {
  if (ref == 0) return nullptr;
  uint64_t* table = InterfaceTypeChecks::cachedCast(TypeChecks::classOf(ref), i, record);
  if (table == nullptr) TypeChecks::raiseClassCast(ee, ref);
  return table;
}

// Differs from VR_InterfaceCheckCastEx in that it goes straight to the look-up that refills the
// record, without probing the record first, and requires a non-null reference.
uint64_t* VR_icastZ(qkrn::thread::ExecEnv* ee, uint64_t ref, InterfTypeDesc* i,
                    InterfCast1LCache* record) noexcept {
  uint64_t* table = InterfaceTypeChecks::lookupAndFill(TypeChecks::classOf(ref), i, record);
  if (table == nullptr) TypeChecks::raiseClassCast(ee, ref);
  return table;
}

uint64_t VR_EnrichInterfaceWithCache(uint64_t ref, InterfTypeDesc* i,
                                     InterfCast1LCache* record) noexcept {
  if (ref == 0) return 0;
  const ClassTypeDesc* c = TypeChecks::classOf(ref);
  uint64_t* table = InterfaceTypeChecks::cachedCast(c, i, record);
  // A class without the interface is no error here: the plain reference goes back, without a
  // distance in it.
  if (table == nullptr) return ref;
  // Tables lie in front of the descriptor, so the subtraction must be in this order to stay
  // positive: a descriptor at 0x5000 with its table at 0x4fc0 gives distance 0x40.
  return qkrn::jobject::Eop::encode(ref, address(c) - address(table));
}

void VR_InterfaceCheckCastWithCache(qkrn::thread::ExecEnv* ee, uint64_t ref, InterfTypeDesc* i,
                                    InterfCheckcastCache* record) noexcept {
  const ClassTypeDesc* c = TypeChecks::classOf(ref);
  if (InterfaceTypeChecks::implementsInterface(c, i)) {
    // Relaxed order is enough because this one word is the whole record: a reader sees one
    // complete class address or another, and no further data has to become visible with it. A
    // failing class is not recorded.
    __atomic_store_n(&record->successClass, address(c), __ATOMIC_RELAXED);
  } else {
    TypeChecks::raiseClassCast(ee, ref);
  }
}

uint64_t* VR_InterfaceInstanceofEx(uint64_t ref, InterfTypeDesc* i,
                                   InterfInstanceofCacheEx* record) noexcept {
  return InterfaceTypeChecks::instanceofEx(ref, i, record);
}

// Works on a class descriptor, so the caller has dealt with null and read the header already. A
// positive answer touches only trueClass and a negative one only the falseClass side, so a site
// can remember one class of each kind.
uint64_t VR_iisZ(ClassTypeDesc* c, InterfTypeDesc* i, InterfInstanceofCache* record) noexcept {
  if (InterfaceTypeChecks::implementsInterface(c, i)) {
    __atomic_store_n(&record->trueClass, address(c), __ATOMIC_RELAXED);
    return 1;
  }
  InterfaceTypeChecks::evictFalseClass(&record->falseClass, c, i);
  return 0;
}

// ---- Enriched references ----

int64_t qkrn_typechecks_cast(qkrn::thread::ExecEnv* ee, uint64_t ref, InterfTypeDesc* i,
                             InterfCast1LCache* record) noexcept {
  return InterfaceTypeChecks::cast(ee, ref, i, record);
}

int64_t qkrn_typechecks_weakCast(uint64_t ref, InterfTypeDesc* i,
                                 InterfCast1LCache* record) noexcept {
  return InterfaceTypeChecks::weakCast(ref, i, record);
}

int64_t qkrn_typechecks_weakCastNoCache(uint64_t ref, InterfTypeDesc* i) noexcept {
  return InterfaceTypeChecks::weakCastNoCache(ref, i);
}

int64_t qkrn_typechecks_weakCastFromRich(uint64_t value, InterfTypeDesc* i) noexcept {
  // Plain references are odd, being the body address plus one, so a clear bit 0 marks a value that
  // already carries its distance. The mask keeps bits 3 to 15: a value ending in 0x0048 answers
  // 0x48 with no look-up.
  if ((value & 1) == 0) return static_cast<int64_t>(value & 0xfff8);
  return InterfaceTypeChecks::weakCastNoCache(value, i);
}

int64_t qkrn_typechecks_instof(uint64_t ref, InterfTypeDesc* i,
                               InterfInstanceofCacheEx* record) noexcept {
  return InterfaceTypeChecks::instof(ref, i, record);
}

}  // extern "C"
