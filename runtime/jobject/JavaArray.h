// Array bodies. An array describes its own type: the body repeats the tag,
// element code, dimension count and element type of an array descriptor, and
// the header's descriptor is the one built-in array descriptor.
#pragma once

#include <cstdint>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::jobject {

struct JavaArray {
  static constexpr uint32_t HEADER_SIZE = decl::JavaArray_Instance::HEADER_SIZE_VAL;
  static constexpr uint32_t BODY_OFFS = decl::JavaArray::ARRAY_BODY_OFFS_VAL;
  static constexpr uint16_t ARRAY_OBJECT_TAG = decl::TDTag::ARRAY_OBJECT_VAL;
  static constexpr uint32_t FOR_OBJECT_ARRAY_1D =
      decl::JavaArray_EncodedBundle::FOR_OBJECT_ARRAY_1D_VAL;
  static constexpr uint32_t FOR_BYTE_ARRAY_1D =
      decl::JavaArray_EncodedBundle::FOR_BYTE_ARRAY_1D_VAL;
  static constexpr uint32_t FOR_CHAR_ARRAY_1D =
      decl::JavaArray_EncodedBundle::FOR_CHAR_ARRAY_1D_VAL;

  uint32_t lockWord;
  uint32_t unnamed4;
  union {
    uint32_t bundle;
    struct {
      uint16_t tag;
      uint8_t elemTypeCode;
      uint8_t dimensions;
    };
  };
  uint32_t unnamed12;
  uint32_t length;
  uint32_t unnamed20;
  uint64_t elemType;
  char elements[];

  static constexpr uint32_t makeBundle(uint8_t elemCode, uint8_t dims) noexcept {
    return ARRAY_OBJECT_TAG | (uint32_t{elemCode} << 16) | (uint32_t{dims} << 24);
  }

  // Formats the body: lock word 0, tag 6, the element descriptor's element
  // code, dimensions, length and element type.
  static void formatBody(JavaArray* a, uint8_t dims, const void* elemTypeDesc,
                         uint32_t len) noexcept {
    a->lockWord = 0;
    a->bundle = makeBundle(static_cast<const uint8_t*>(elemTypeDesc)[0x0a], dims);
    a->length = len;
    a->elemType = reinterpret_cast<uint64_t>(elemTypeDesc);
  }

  static uint64_t sizeWithHeader(uint64_t byteLength) noexcept { return byteLength + HEADER_SIZE; }
  char* firstElement() noexcept { return elements; }
  // One dimension and a primitive element code (0..8).
  bool isPrimitive1D() const noexcept { return dimensions == 1 && elemTypeCode <= 8; }
};
QVM_DECL_ASSERT_LAYOUT(JavaArray)

}  // namespace qkrn::jobject
