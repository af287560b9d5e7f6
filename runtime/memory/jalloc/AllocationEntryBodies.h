// The C++ routines behind the allocation entries' slow paths, which the
// entries reach through the thunks generated from RuntimeEntries.def
// (internal entries qkrn_alloc_*): each takes the thread record first.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

extern "C" {
// `cellBytes` is the whole cell, header included, and has to agree with the size in the class's
// template, which becomes the header's size.
uint64_t qkrn_alloc_newFixed(qkrn::thread::ExecEnv* ee, qkrn::typedesc::ClassTypeDesc* td,
                             uint64_t cellBytes) noexcept;
// Answers the same reference. It does not test whether the class is finalizable, so the caller
// decides that.
uint64_t qkrn_alloc_registerFinalizable(qkrn::thread::ExecEnv* ee, uint64_t ref) noexcept;
uint64_t qkrn_alloc_newInstance(qkrn::thread::ExecEnv* ee,
                                qkrn::typedesc::ClassTypeDesc* td) noexcept;
// `tag` becomes the header's tag word as it stands, except for 48-byte cells.
uint64_t qkrn_alloc_newArraySized(qkrn::thread::ExecEnv* ee, uint64_t tag,
                                  const qkrn::typedesc::TypeDesc* elem, int32_t length,
                                  uint64_t cellBytes) noexcept;
uint64_t qkrn_alloc_newArrayGeneric(qkrn::thread::ExecEnv* ee, uint64_t tag,
                                    const qkrn::typedesc::TypeDesc* elem, int32_t length) noexcept;
// `tag` is ignored. The caller must pick a cell that holds the String and `count` characters.
uint64_t qkrn_alloc_newStringSized(qkrn::thread::ExecEnv* ee, uint64_t tag, int32_t count,
                                   uint64_t cellBytes) noexcept;
uint64_t qkrn_alloc_newStringGeneric(qkrn::thread::ExecEnv* ee, uint64_t tag,
                                     int32_t count) noexcept;
uint64_t qkrn_alloc_newObjectArray(qkrn::thread::ExecEnv* ee, int32_t length) noexcept;
uint64_t qkrn_alloc_newCharArray(qkrn::thread::ExecEnv* ee, int32_t length) noexcept;
// Allocates the outermost level only; its elements start as null.
uint64_t qkrn_alloc_newArrayMD1Spec(qkrn::thread::ExecEnv* ee, const qkrn::typedesc::TypeDesc* elem,
                                    int32_t dims, int32_t length) noexcept;
uint64_t qkrn_alloc_newArray2D(qkrn::thread::ExecEnv* ee, const qkrn::typedesc::TypeDesc* elem,
                               int32_t length0, int32_t length1) noexcept;
// `lengths` runs from the outermost dimension inwards. `count` may be smaller than `dims`, and the
// levels without a length stay null.
uint64_t qkrn_alloc_newArrayMD(qkrn::thread::ExecEnv* ee, const qkrn::typedesc::TypeDesc* elem,
                               int32_t dims, int32_t count, const int32_t* lengths) noexcept;
uint64_t qkrn_alloc_newArrayMDReverse(qkrn::thread::ExecEnv* ee,
                                      const qkrn::typedesc::TypeDesc* elem, int32_t dims,
                                      int32_t count, const int64_t* slots) noexcept;
// `keep` counts elements, not bytes. A nonzero `noInPlace` forces a copy; otherwise the answer may
// be the same array, so use the returned reference.
uint64_t qkrn_alloc_expandArray(qkrn::thread::ExecEnv* ee, uint64_t array, int32_t newLength,
                                int32_t keep, int32_t noInPlace) noexcept;
}
