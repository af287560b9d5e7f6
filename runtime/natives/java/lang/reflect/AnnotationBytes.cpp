/*
 * Finds one block of a class's annotation record and hands it to Java as a byte array. ofClass,
 * ofField and ofMethod turn their item into an entry number, and arrayOfBlock looks the entry up
 * and picks the shape that goes with the block kind. A Converter then reads the little-endian
 * bytes through a bounded Reader and appends their big-endian form to a vector. The Java array is
 * allocated after the conversion has ended, because its size is known then, so no heap reference
 * is held while the block is parsed.
 */
#include "runtime/natives/java/lang/reflect/AnnotationBytes.h"

#include <cstring>
#include <new>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/StringRef.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace qkrn::natives::lang::reflect {

namespace {

using typedesc::ClassOrInterfTypeDesc;
using typedesc::Members;
using typedesc::MetaInfo;
using typedesc::RelOffset16;

// Nested annotations and arrays deeper than this are refused rather than
// followed (the class file format itself allows far less in practice).
constexpr int kMaxDepth = 256;

// Reads the record's little-endian structures, bounded by the block.
class Reader {
 public:
  Reader(const uint8_t* p, uint32_t n) : p_(p), end_(p + n) {}
  bool take(uint32_t n, const uint8_t** at) {
    // Compares the bytes left with n instead of forming p_ + n, which could point beyond the
    // block. On failure the position stays where it was: with 3 bytes left, take(4) answers false
    // and moves nothing.
    if (static_cast<uint64_t>(end_ - p_) < n) return false;
    *at = p_;
    p_ += n;
    return true;
  }
  bool u8(uint32_t* v) {
    const uint8_t* at;
    if (!take(1, &at)) return false;
    *v = *at;
    return true;
  }
  bool u16(uint32_t* v) {
    const uint8_t* at;
    if (!take(2, &at)) return false;
    uint16_t x;
    // Copied bytewise because a field may start at an odd address. The value comes out in host
    // order, which matches the record on a little-endian machine.
    std::memcpy(&x, at, 2);
    *v = x;
    return true;
  }
  bool u32(uint32_t* v) {
    const uint8_t* at;
    if (!take(4, &at)) return false;
    std::memcpy(v, at, 4);
    return true;
  }
  bool atEnd() const { return p_ == end_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

class Converter {
 public:
  Converter(const uint8_t* bytes, uint32_t length, const bincomps::ComponentDescriptor* cd,
            std::vector<uint8_t>* out)
      : in_(bytes, length), cd_(cd), out_(out) {}

  // Succeeds when the shape parses and ends exactly at the block's end, so leftover bytes fail
  // like missing ones. After a false result the output may hold the part written so far, and the
  // caller must drop it.
  bool run(AnnotationBytes::Shape shape) {
    bool ok = false;
    switch (shape) {
      case AnnotationBytes::Shape::List:
        ok = list();
        break;
      case AnnotationBytes::Shape::TypeList:
        ok = typeList();
        break;
      case AnnotationBytes::Shape::Parameters:
        ok = parameters();
        break;
      case AnnotationBytes::Shape::Value:
        ok = value(0);
        break;
    }
    return ok && in_.atEnd();
  }

 private:
  void put8(uint32_t v) { out_->push_back(static_cast<uint8_t>(v)); }
  void put16(uint32_t v) {
    // High byte first: 0x1234 is appended as 12 34. put8 cuts its argument to the low byte, so no
    // masking is needed here or in put32.
    put8(v >> 8);
    put8(v);
  }
  void put32(uint32_t v) {
    put16(v >> 16);
    put16(v);
  }

  bool copy8() {
    uint32_t v;
    if (!in_.u8(&v)) return false;
    put8(v);
    return true;
  }
  bool copy16() {
    uint32_t v;
    if (!in_.u16(&v)) return false;
    put16(v);
    return true;
  }
  bool copy32() {
    uint32_t v;
    if (!in_.u32(&v)) return false;
    put32(v);
    return true;
  }
  // A 64-bit value stored as its low word, then its high word.
  bool copy64() {
    uint32_t low;
    uint32_t high;
    // The two reads must stay in this order, low word first, while the output needs the high word
    // first. For 0x0000000100000002 the block holds 2 then 1, and the words written are 1 then 2.
    if (!in_.u32(&low) || !in_.u32(&high)) return false;
    put32(high);
    put32(low);
    return true;
  }

  // A member-name reference as its text in UTF-16 units.
  bool text() {
    uint32_t ref;
    if (!in_.u32(&ref)) return false;
    const int32_t n = typedesc::StringRef::countChars(cd_, ref);
    // The count goes out as a u2, so a text above 65535 units cannot be expressed and fails the
    // block.
    if (n < 0 || n > 0xffff) return false;
    // The extra unit keeps the buffer non-empty for a text of length 0.
    std::vector<uint16_t> chars(static_cast<size_t>(n) + 1);
    // The count was settled before decoding, so a decoder that yields another number would make
    // the written length wrong; the block is refused instead.
    if (typedesc::StringRef::decode(cd_, ref, chars.data()) != n) return false;
    put16(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) put16(chars[static_cast<size_t>(i)]);
    return true;
  }

  // Depth grows by one for each member value and by one again when that value is an annotation:
  // annotation(0) calls value(1), whose '@' case calls annotation(2). An annotation directly
  // inside another therefore uses two levels of kMaxDepth.
  bool annotation(int depth) {
    if (depth > kMaxDepth || !text()) return false;
    uint32_t pairs;
    if (!in_.u16(&pairs)) return false;
    put16(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
      if (!text() || !value(depth + 1)) return false;
    }
    return true;
  }

  bool value(int depth) {
    uint32_t tag;
    if (depth > kMaxDepth || !in_.u8(&tag)) return false;
    // The tag is written before it is known to be valid. An unknown one then returns false, and
    // the byte goes away with the rest of the output.
    put8(tag);
    switch (tag) {
      case 'B':
      case 'C':
      case 'I':
      case 'S':
      case 'Z':
      case 'F':
        return copy32();
      case 'D':
      case 'J':
        return copy64();
      case 's':
      case 'c':
        return text();
      case 'e':
        // The && also fixes the output order: the type descriptor is converted first, then the
        // constant name.
        return text() && text();
      case '@':
        return annotation(depth + 1);
      case '[': {
        uint32_t n;
        if (!in_.u16(&n)) return false;
        put16(n);
        for (uint32_t i = 0; i < n; ++i) {
          if (!value(depth + 1)) return false;
        }
        return true;
      }
      default:
        return false;
    }
  }

  // A count of 0 is a valid list and gives two zero bytes. Each annotation starts again at depth
  // 0, since the limit concerns nesting and not the number of annotations.
  bool list() {
    uint32_t n;
    if (!in_.u16(&n)) return false;
    put16(n);
    for (uint32_t i = 0; i < n; ++i) {
      if (!annotation(0)) return false;
    }
    return true;
  }

  // The target information of the type annotations a class, field or method
  // carries (those of code are not in the record).
  bool target() {
    uint32_t type;
    if (!in_.u8(&type)) return false;
    put8(type);
    switch (type) {
      case 0x00:  // type parameter
      case 0x01:
      case 0x16:  // formal parameter
        return copy8();
      case 0x11:  // type parameter bound
      case 0x12:
        return copy8() && copy8();
      case 0x10:  // supertype
      case 0x17:  // throws
        return copy16();
      case 0x13:  // field, result, receiver
      case 0x14:
      case 0x15:
        return true;
      default:
        return false;
    }
  }

  bool typeList() {
    uint32_t n;
    if (!in_.u16(&n)) return false;
    put16(n);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t steps;
      if (!target() || !in_.u8(&steps)) return false;
      put8(steps);
      // A path step is two bytes, so 3 steps copy 6. The count came from one byte, which keeps the
      // product at 510 or less.
      for (uint32_t k = 0; k < 2 * steps; ++k) {
        if (!copy8()) return false;
      }
      if (!annotation(0)) return false;
    }
    return true;
  }

  bool parameters() {
    uint32_t n;
    if (!in_.u8(&n)) return false;
    put8(n);
    for (uint32_t i = 0; i < n; ++i) {
      if (!list()) return false;
    }
    return true;
  }

  Reader in_;
  const bincomps::ComponentDescriptor* cd_;
  std::vector<uint8_t>* out_;
};

// Entry i of a narrow or wide array of record offsets (relative to the
// metadata), or null for none.
const uint8_t* entryAt(const MetaInfo* meta, const uint8_t* array, uint32_t i) noexcept {
  // An odd array address marks the wide form, whose value is added to the metadata address as it
  // is. A narrow value fits 16 bits and is resolved by RelOffset16::target.
  const int64_t v = RelOffset16::element(array, i, true);
  if (reinterpret_cast<uintptr_t>(array) & 1) {
    return v == 0 ? nullptr : reinterpret_cast<const uint8_t*>(meta) + v;
  }
  return RelOffset16::target(meta, static_cast<int16_t>(v));
}

// The u32-length-prefixed block of an entry of one of the record's kinds.
const uint8_t* blockAt(const ClassOrInterfTypeDesc* td, uint32_t kind, uint32_t entry) noexcept {
  // Two lookups: the record's entry `kind` leads to that kind's list, and the list's entry `entry`
  // leads to the block. Either may be absent, as may the record itself, and each case gives null.
  const MetaInfo* meta = Members::metaOf(td);
  const uint8_t* record = RelOffset16::target(meta, meta->annotations);
  if (record == nullptr) return nullptr;
  const uint8_t* lists = entryAt(meta, record, kind);
  return lists == nullptr ? nullptr : entryAt(meta, lists, entry);
}

AnnotationBytes::Shape shapeOf(AnnotationBytes::Block block) noexcept {
  switch (block) {
    case AnnotationBytes::Block::TypeAnnotations:
      return AnnotationBytes::Shape::TypeList;
    case AnnotationBytes::Block::Parameters:
      return AnnotationBytes::Shape::Parameters;
    case AnnotationBytes::Block::Default:
      return AnnotationBytes::Shape::Value;
    case AnnotationBytes::Block::Annotations:
      break;
  }
  return AnnotationBytes::Shape::List;
}

// No bytes give an array of length 0, not a 0 reference; 0 means the allocation failed. The copy
// is skipped for an empty vector because its data() may be null.
uint64_t newByteArray(thread::ExecEnv* ee, const std::vector<uint8_t>& bytes) noexcept {
  const uint64_t array = memory::jalloc::Allocator::newArray(
      ee,
      reinterpret_cast<const typedesc::TypeDesc*>(
          typedesc::builtin::PrimTypeCode::typeDescOf(typedesc::ETC_BYTE)),
      static_cast<int32_t>(bytes.size()));
  if (array == 0) return 0;
  auto* a = reinterpret_cast<jobject::JavaArray*>(jobject::JavaObj::fromReference(array));
  if (!bytes.empty()) std::memcpy(a->firstElement(), bytes.data(), bytes.size());
  return array;
}

uint64_t arrayOfBlock(thread::ExecEnv* ee, const ClassOrInterfTypeDesc* td,
                      AnnotationBytes::Block block, uint32_t entry) noexcept {
  const uint8_t* at = blockAt(td, static_cast<uint32_t>(block), entry);
  // An absent block gives 0 with nothing raised here, which callers can tell from a malformed
  // block's empty array.
  if (at == nullptr) return 0;
  uint32_t length;
  std::memcpy(&length, at, 4);
  std::vector<uint8_t> out;
  // The conversion grows a vector and may raise std::bad_alloc. This function is noexcept, so the
  // exception must be turned into a Java one here or the process would terminate.
  try {
    if (!AnnotationBytes::convert(at + 4, length, shapeOf(block),
                                  reinterpret_cast<const void*>(td->compDesc), &out)) {
      out.clear();
    }
  } catch (const std::bad_alloc&) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::OutOfMemoryError);
    return 0;
  }
  return newByteArray(ee, out);
}

}  // namespace

bool AnnotationBytes::convert(const uint8_t* bytes, uint32_t length, Shape shape,
                              const void* component, std::vector<uint8_t>* out) {
  Converter converter(bytes, length, static_cast<const bincomps::ComponentDescriptor*>(component),
                      out);
  return converter.run(shape);
}

uint64_t AnnotationBytes::ofClass(thread::ExecEnv* ee, const ClassOrInterfTypeDesc* td,
                                  Block block) noexcept {
  return arrayOfBlock(ee, td, block, 0);
}

uint64_t AnnotationBytes::ofField(thread::ExecEnv* ee, const ClassOrInterfTypeDesc* td, Block block,
                                  uint32_t field) noexcept {
  // Entry 0 is the class itself, so field 2 is entry 3.
  return arrayOfBlock(ee, td, block, 1 + field);
}

uint64_t AnnotationBytes::ofMethod(thread::ExecEnv* ee, const ClassOrInterfTypeDesc* td,
                                   Block block, uint32_t method) noexcept {
  // Per-item kinds list the class, then the fields, then the methods; the other kinds list methods
  // alone. In a class with 3 fields, method 1 is entry 1 + 3 + 1 = 5 for Annotations but entry 1
  // for Default.
  const bool perItem = block == Block::Annotations || block == Block::TypeAnnotations;
  return arrayOfBlock(ee, td, block, perItem ? 1 + Members::fieldNum(td) + method : method);
}

}  // namespace qkrn::natives::lang::reflect
