// What the allocation-entry tests read off a new object: its header words,
// its size, whether its body is zero, and the full check of an array header.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace qvm::testing {

inline constexpr uint32_t kPrimTags = 0xc0400000u;
inline constexpr uint32_t kRefTags = 0xc0000000u;
inline constexpr uint32_t kLarge = 0x2000000u;

inline uint64_t header(uint64_t ref) {
  return ref - 0x11;
}
inline uint32_t tsWord(uint64_t ref) {
  return *reinterpret_cast<uint32_t*>(header(ref));
}
inline uint64_t word(uint64_t ref, uint32_t offset) {
  return *reinterpret_cast<uint64_t*>(header(ref) + offset);
}
inline uint64_t objectSize(uint64_t ref) {
  return qkrn::jobject::HeapObj::sizeOf(reinterpret_cast<qkrn::jobject::HeapObj*>(header(ref)));
}
inline bool bodyIsZero(uint64_t ref, uint32_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i)
    if (reinterpret_cast<unsigned char*>(header(ref))[i] != 0) return false;
  return true;
}
inline const qkrn::typedesc::TypeDesc* prim(uint32_t code) {
  return reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
      qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(code));
}
inline const void* arrayTD() {
  return qkrn::typedesc::builtin::BuiltinTypeDescs::arrayTD();
}

// A one-level array header: tags (TSWord without its size bits), size, the
// common array descriptor, lock 0, tag 6, element type code, dimensions,
// length, element descriptor, and zero elements.
inline void checkArray(uint64_t ref, const qkrn::typedesc::TypeDesc* elem, int32_t length,
                       uint32_t tags, uint64_t bytes, uint32_t dims = 1) {
  ASSERT_NE(ref, 0u);
  EXPECT_EQ(tsWord(ref) & ~0x3ff8u, tags) << length;
  EXPECT_EQ(objectSize(ref), bytes) << length;
  EXPECT_EQ(word(ref, 8), reinterpret_cast<uint64_t>(arrayTD()));
  auto* a = reinterpret_cast<qkrn::jobject::JavaArray*>(ref - 1);
  EXPECT_EQ(a->lockWord, 0u);
  EXPECT_EQ(a->tag, 6);
  EXPECT_EQ(a->elemTypeCode, reinterpret_cast<const uint8_t*>(elem)[0x0a]);
  EXPECT_EQ(a->dimensions, dims);
  EXPECT_EQ(a->length, static_cast<uint32_t>(length));
  EXPECT_EQ(a->elemType, reinterpret_cast<uint64_t>(elem));
  EXPECT_TRUE(bodyIsZero(ref, 0x30, bytes)) << length;
}

}  // namespace qvm::testing
