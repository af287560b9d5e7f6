// The C++ bodies of the runtime entries compiled code calls with absent
// descriptors (thunks of RuntimeEntries.def): casts and instance tests
// against absent classes, class initialisation, member values, interface
// tables and instantiation. Each answers from the descriptor once it is
// resolved; a null object answers before any resolution. Failures stay
// pending for the thunk, which throws them into the caller.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

extern "C" {
uint64_t VR_GenericCast_body(qkrn::thread::ExecEnv* ee, uint64_t ref,
                             qkrn::typedesc::AbsentTypeDesc* atd) noexcept;
uint64_t VR_GenericInstanceof_body(qkrn::thread::ExecEnv* ee, uint64_t ref,
                                   qkrn::typedesc::AbsentTypeDesc* atd) noexcept;
uint64_t VR_MetaArrayCast_body(qkrn::thread::ExecEnv* ee, uint64_t ref, uint32_t dims,
                               qkrn::typedesc::AbsentTypeDesc* elem) noexcept;
uint64_t VR_MetaArrayInstanceof_body(qkrn::thread::ExecEnv* ee, uint64_t ref, uint32_t dims,
                                     qkrn::typedesc::AbsentTypeDesc* elem) noexcept;
void VR_MetaClinit_body(qkrn::thread::ExecEnv* ee, qkrn::typedesc::AbsentTypeDesc* atd) noexcept;
uint32_t VR_MetaGetInstanceFieldOffset_body(qkrn::thread::ExecEnv* ee,
                                            qkrn::typedesc::AbsentTypeDesc* atd,
                                            uint32_t i) noexcept;
uint64_t VR_MetaGetStaticFieldAddr_body(qkrn::thread::ExecEnv* ee,
                                        qkrn::typedesc::AbsentTypeDesc* atd, uint32_t i) noexcept;
uint64_t VR_MetaGetMethodAddr_body(qkrn::thread::ExecEnv* ee, qkrn::typedesc::AbsentTypeDesc* atd,
                                   uint32_t i) noexcept;
uint64_t VR_MetaGetInterfaceVMT_body(qkrn::thread::ExecEnv* ee, uint64_t ref,
                                     qkrn::typedesc::AbsentTypeDesc* atd) noexcept;
uint64_t VR_MetaNEW_body(qkrn::thread::ExecEnv* ee, qkrn::typedesc::AbsentTypeDesc* atd) noexcept;
// Multi-dimensional arrays over an absent element class: the lengths as the
// allocation entries take them (32-bit, outermost first; 64-bit slots,
// innermost first).
uint64_t VR_MetaNEW_OPENV_body(qkrn::thread::ExecEnv* ee, qkrn::typedesc::AbsentTypeDesc* elem,
                               int32_t dims, int32_t count, const int32_t* lengths) noexcept;
uint64_t VR_MetaNEW_OPENV_REVERSE_body(qkrn::thread::ExecEnv* ee,
                                       qkrn::typedesc::AbsentTypeDesc* elem, int32_t dims,
                                       int32_t count, const int64_t* slots) noexcept;
}
