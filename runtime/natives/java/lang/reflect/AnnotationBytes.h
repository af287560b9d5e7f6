// The annotation blocks of a class's reflection record as the byte arrays the
// class library parses (Class.getRawAnnotations, the annotations,
// parameterAnnotations and annotationDefault fields of Field, Method and
// Constructor).
//
// The record keeps the class file's annotation structures with texts as
// member-name references into the class's component. The arrays handed to
// Java are self-contained: the same structures, big-endian, with every
// constant inline:
//   text           u2 n, then n UTF-16 units
//   annotation     text (type descriptor), u2 pairs, per pair text (name) and value
//   element value  u1 tag; B C I S Z F: s4; D J: s8; s c: text; e: text (type
//                  descriptor), text (constant name); @: annotation;
//                  [: u2 n, n values
//   list           u2 n, n annotations
//   type list      u2 n, per entry u1 target type, its target information
//                  (u1, u1 u1 or u2 by the type), u1 path length, two bytes
//                  per path step, annotation
//   parameters     u1 n, n lists
// A block that does not hold whole structures of its length (the compiler
// marks an attribute it could not read whole that way) becomes an empty
// array, which the library reports as AnnotationFormatError.
#pragma once

#include <cstdint>
#include <vector>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::typedesc {
struct ClassOrInterfTypeDesc;
}

namespace qkrn::natives::lang::reflect {

struct AnnotationBytes {
  // The record's blocks, in its order.
  enum class Block : uint8_t {
    Annotations = 0,      // per item (class, fields, methods): visible annotations
    TypeAnnotations = 2,  // per item: visible type annotations
    Parameters = 4,       // per method: visible parameter annotations
    Default = 6,          // per method: the annotation default
  };
  // The shape a block's bytes hold.
  enum class Shape : uint8_t { List, TypeList, Parameters, Value };

  // A new byte[] of the class's own (item 0), field i's (item 1 + i) or
  // method i's (item 1 + fieldNum + i) block of a per-item kind, or of
  // method i's block of a per-method kind. 0 when the record has no such
  // block, and 0 with OutOfMemoryError pending when the array cannot be made.
  static uint64_t ofClass(thread::ExecEnv* ee, const typedesc::ClassOrInterfTypeDesc* td,
                          Block block) noexcept;
  static uint64_t ofField(thread::ExecEnv* ee, const typedesc::ClassOrInterfTypeDesc* td,
                          Block block, uint32_t field) noexcept;
  static uint64_t ofMethod(thread::ExecEnv* ee, const typedesc::ClassOrInterfTypeDesc* td,
                           Block block, uint32_t method) noexcept;

  // The self-contained form of one block's bytes (after its u32 length) of
  // a shape, texts taken from `component` (a ComponentDescriptor); false when
  // the bytes are not whole structures of exactly `length` bytes. Raises
  // std::bad_alloc when `out` cannot grow.
  static bool convert(const uint8_t* bytes, uint32_t length, Shape shape, const void* component,
                      std::vector<uint8_t>* out);
};

}  // namespace qkrn::natives::lang::reflect
