// The C++ bodies of the type-check entries of compiled code, called through
// generated thunks (RuntimeEntries.def). Bodies that take the thread record
// first may leave ClassCastException or ArrayStoreException pending; their
// thunks throw it into the compiled caller. Boolean answers fill the whole
// result register.
#pragma once

#include <cstdint>

#include "runtime/typechecks/TypeChecks.h"

namespace qkrn::thread {
struct ExecEnv;
}

extern "C" {

// ---- Arrays ----
// The store check after VR_CheckArrayStore's fast accepts (ArrayStoreCheck.S).
void qkrn_typechecks_checkArrayStore(qkrn::thread::ExecEnv* ee, uint64_t array,
                                     uint64_t value) noexcept;
// The C++ bodies behind VR_ArrayCast and VR_ArrayIs (GenericChecks.S), which
// answer null and the accepted arrays without a call.
uint64_t VR_ArrayCast_body(qkrn::thread::ExecEnv* ee, uint64_t ref, uint32_t dims,
                           qkrn::typedesc::TypeDesc* elem) noexcept;
uint64_t VR_ArrayCastFrom(qkrn::thread::ExecEnv* ee, uint64_t ref, uint32_t dims,
                          qkrn::typedesc::TypeDesc* elem, void* fromClass, uint32_t site) noexcept;
uint64_t VR_ArrayIs_body(uint64_t ref, uint32_t dims, qkrn::typedesc::TypeDesc* elem) noexcept;
uint64_t VR_ArrayIsFrom(uint64_t ref, uint32_t dims, qkrn::typedesc::TypeDesc* elem,
                        void* fromClass, uint32_t site) noexcept;
uint64_t VR_UnmanagedCast(uint64_t ref, qkrn::typedesc::TypeDesc* type) noexcept;
uint64_t VR_UnmanagedArrayCast(uint64_t ref, uint32_t dims,
                               qkrn::typedesc::TypeDesc* elem) noexcept;
uint64_t arraycopy_x86_isAssignable(uint64_t ref, qkrn::typedesc::TypeDesc* type) noexcept;
qkrn::typedesc::TypeDesc* arraycopy_x86_objarrays_check0(uint64_t src, uint64_t dst) noexcept;

// ---- Uncached interface checks ----
// The look-up after the class-word test of VR_MightInterfaceCast and
// InterfaceCalls_getIVMT (InterfaceTableLookup.S).
uint64_t* qkrn_typechecks_mightInterfaceCast(uint64_t ref,
                                             qkrn::typedesc::InterfTypeDesc* i) noexcept;
uint64_t* VR_icast0(qkrn::thread::ExecEnv* ee, uint64_t ref,
                    qkrn::typedesc::InterfTypeDesc* i) noexcept;
uint64_t VR_iis0(uint64_t ref, qkrn::typedesc::InterfTypeDesc* i) noexcept;
void VR_InterfaceCheckCast(qkrn::thread::ExecEnv* ee, uint64_t ref,
                           qkrn::typedesc::InterfTypeDesc* i) noexcept;
void VR_InterfaceCheckCastFrom(qkrn::thread::ExecEnv* ee, uint64_t ref,
                               qkrn::typedesc::InterfTypeDesc* i, void* fromClass,
                               uint32_t site) noexcept;

// ---- Cached interface checks ----
uint64_t* VR_WeakInterfCastWithCache(uint64_t ref, qkrn::typedesc::InterfTypeDesc* i,
                                     qkrn::typechecks::InterfCast1LCache* record) noexcept;
uint64_t* VR_InterfaceCheckCastEx(qkrn::thread::ExecEnv* ee, uint64_t ref,
                                  qkrn::typedesc::InterfTypeDesc* i,
                                  qkrn::typechecks::InterfCast1LCache* record) noexcept;
uint64_t* VR_icastZ(qkrn::thread::ExecEnv* ee, uint64_t ref, qkrn::typedesc::InterfTypeDesc* i,
                    qkrn::typechecks::InterfCast1LCache* record) noexcept;
uint64_t VR_EnrichInterfaceWithCache(uint64_t ref, qkrn::typedesc::InterfTypeDesc* i,
                                     qkrn::typechecks::InterfCast1LCache* record) noexcept;
void VR_InterfaceCheckCastWithCache(qkrn::thread::ExecEnv* ee, uint64_t ref,
                                    qkrn::typedesc::InterfTypeDesc* i,
                                    qkrn::typechecks::InterfCheckcastCache* record) noexcept;
uint64_t* VR_InterfaceInstanceofEx(uint64_t ref, qkrn::typedesc::InterfTypeDesc* i,
                                   qkrn::typechecks::InterfInstanceofCacheEx* record) noexcept;
uint64_t VR_iisZ(qkrn::typedesc::ClassTypeDesc* c, qkrn::typedesc::InterfTypeDesc* i,
                 qkrn::typechecks::InterfInstanceofCache* record) noexcept;

// ---- Enriched references ----
// The cast after IFaceOps_cast's record and class-word hits
// (InterfaceCastRecord.S).
int64_t qkrn_typechecks_cast(qkrn::thread::ExecEnv* ee, uint64_t ref,
                             qkrn::typedesc::InterfTypeDesc* i,
                             qkrn::typechecks::InterfCast1LCache* record) noexcept;
// The weak cast and the instance-of test after IFaceOps_weakCast's and
// IFaceOps_instof's fast answers (InterfaceCastRecord.S).
int64_t qkrn_typechecks_weakCast(uint64_t ref, qkrn::typedesc::InterfTypeDesc* i,
                                 qkrn::typechecks::InterfCast1LCache* record) noexcept;
// The C++ twins of IFaceOps_weakCastNoCache and IFaceOps_weakCastFromRich
// (InterfaceTableLookup.S); the first is also the entry's look-up for a
// class that does not list the interface. Null answers -1.
int64_t qkrn_typechecks_weakCastNoCache(uint64_t ref, qkrn::typedesc::InterfTypeDesc* i) noexcept;
int64_t qkrn_typechecks_weakCastFromRich(uint64_t value,
                                         qkrn::typedesc::InterfTypeDesc* i) noexcept;
int64_t qkrn_typechecks_instof(uint64_t ref, qkrn::typedesc::InterfTypeDesc* i,
                               qkrn::typechecks::InterfInstanceofCacheEx* record) noexcept;

}  // extern "C"
