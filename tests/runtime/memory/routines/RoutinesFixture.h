// What the routine tests share: the test heap with the core descriptors,
// class descriptors of a given header template, object accessors, and a
// guard that makes any attempt to take the heap lock hang visibly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/HeapLock.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace routines {

using qkrn::typedesc::ClassTypeDesc;
using qkrn::typedesc::TypeDesc;

inline constexpr uint32_t kPrimTags = 0xc0400000u;
inline constexpr uint32_t kRefTags = 0xc0000000u;
inline constexpr uint32_t kLarge = 0x2000000u;
inline constexpr uint32_t kFinalizable = 2;
inline constexpr uint32_t kSmallKind = 0x37a1b10cu;
inline constexpr uint32_t kNormalKind = 0x7081b10cu;

inline void env() {
  qvm::testing::ensureHeap();
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  k.string->objTypeInfo |= 1;
  k.object->objTypeInfo |= 1;
}

// A class descriptor of a given template; the instance size follows the
// template's size field unless given. Descriptors live as long as the
// process, as the objects that name them do.
struct Klass {
  unsigned char* storage = keep();
  ClassTypeDesc* td() const { return reinterpret_cast<ClassTypeDesc*>(storage); }
  static unsigned char* keep() {
    static std::vector<std::unique_ptr<unsigned char[]>> all;
    all.emplace_back(new unsigned char[sizeof(ClassTypeDesc) + 64]());
    return all.back().get();
  }
  explicit Klass(uint32_t tmpl, uint32_t size = 0) {
    td()->tag = qkrn::typedesc::TAG_CLASS;
    td()->elemTypeCode = qkrn::typedesc::ETC_OTHER;
    td()->elemLog2size = 3;
    td()->magic = qkrn::typedesc::TD_MAGIC;
    td()->objTypeInfo = tmpl;
    td()->size = size != 0 ? size : (tmpl & 0x3ff8) - 16;
    td()->initialized = tmpl & 1;
  }
};

inline uint64_t header(uint64_t ref) {
  return ref - 0x11;
}
inline uint32_t tsWord(uint64_t ref) {
  return *reinterpret_cast<uint32_t*>(header(ref));
}
inline uint64_t word(uint64_t ref, uint32_t offset) {
  return *reinterpret_cast<uint64_t*>(header(ref) + offset);
}
inline uint8_t* bytes(uint64_t ref) {
  return reinterpret_cast<uint8_t*>(header(ref));
}
inline uint64_t objectSize(uint64_t ref) {
  return qkrn::jobject::HeapObj::sizeOf(reinterpret_cast<qkrn::jobject::HeapObj*>(header(ref)));
}
inline qkrn::jobject::JavaArray* array(uint64_t ref) {
  return reinterpret_cast<qkrn::jobject::JavaArray*>(ref - 1);
}
// The engine of the block an object lies in: SMALL, NORMAL, or LARGE (no
// block: its own chunk).
enum class Engine { Small, Normal, Large };
inline Engine engineOf(uint64_t ref) {
  if (tsWord(ref) & kLarge) return Engine::Large;
  const uint32_t kind = *reinterpret_cast<uint32_t*>(header(ref) & ~uint64_t{0x3fff});
  return kind == kNormalKind ? Engine::Normal : Engine::Small;
}
inline bool zeroFrom(uint64_t ref, uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i)
    if (bytes(ref)[i] != 0) return false;
  return true;
}
inline const TypeDesc* prim(uint32_t code) {
  return reinterpret_cast<const TypeDesc*>(qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(code));
}
inline const TypeDesc* objectTD() {
  return reinterpret_cast<const TypeDesc*>(fixture::CoreKernel::get().object);
}
inline uint8_t pattern(uint64_t i, uint32_t seed) {
  return static_cast<uint8_t>(i * 7 + seed * 13 + 1);
}

// While it lives, the heap lock looks held by another thread: a routine that
// tried to take it would wait forever instead of passing.
struct LockHeldElsewhere {
  uint32_t saved = qkrn::memory::HeapLock::count;
  LockHeldElsewhere() { qkrn::memory::HeapLock::count = 7; }
  ~LockHeldElsewhere() { qkrn::memory::HeapLock::count = saved; }
};

}  // namespace routines
