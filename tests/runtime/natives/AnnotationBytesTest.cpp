// The kernel's conversion of the reflection record's annotation blocks into
// the library's self-contained bytes, over hand-made blocks: texts become
// UTF-16 units, values big-endian, and a block that is not whole structures
// of its length is refused (the library then reports AnnotationFormatError).
#include "runtime/natives/java/lang/reflect/AnnotationBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/common/ComponentDescriptor.h"

namespace {

using qkrn::natives::lang::reflect::AnnotationBytes;
using Shape = AnnotationBytes::Shape;
using Bytes = std::vector<uint8_t>;

// A component whose member-name pool holds the texts the blocks refer to.
class Pool {
 public:
  Pool() {
    qkrn::bincomps::ComponentDescriptor::init(&cd_);
    chars_.reserve(256);
  }
  // A short-form reference to the (modified UTF-8) text.
  uint32_t ref(const std::string& text) {
    const auto offset = static_cast<uint32_t>(chars_.size());
    chars_.insert(chars_.end(), text.begin(), text.end());
    cd_.byteStringChars = reinterpret_cast<uint64_t>(chars_.data());
    return offset | (static_cast<uint32_t>(text.size()) << 24);
  }
  const void* component() const { return &cd_; }

 private:
  qkrn::bincomps::ComponentDescriptor cd_;
  std::vector<uint8_t> chars_;
};

// The record's little-endian pieces.
void u8(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
}
void u16(Bytes& b, uint32_t v) {
  u8(b, v);
  u8(b, v >> 8);
}
void u32(Bytes& b, uint32_t v) {
  u16(b, v);
  u16(b, v >> 16);
}

bool convert(const Bytes& block, Shape shape, const Pool& pool, Bytes* out) {
  return AnnotationBytes::convert(block.data(), static_cast<uint32_t>(block.size()), shape,
                                  pool.component(), out);
}

TEST(AnnotationBytes, ListsBecomeSelfContainedBigEndianStructures) {
  Pool pool;
  Bytes block;
  u16(block, 1);                // one annotation
  u32(block, pool.ref("LA;"));  // its type
  u16(block, 3);                // three pairs
  u32(block, pool.ref("v"));    // v = 'I' 0x01020304
  u8(block, 'I');
  u32(block, 0x01020304);
  u32(block, pool.ref("s"));  // s = "\u00e9" (modified UTF-8 c3 a9)
  u8(block, 's');
  u32(block, pool.ref("\xc3\xa9"));
  u32(block, pool.ref("j"));  // j = 'J' 0x1122334455667788: low word first
  u8(block, 'J');
  u32(block, 0x55667788);
  u32(block, 0x11223344);
  Bytes out;
  ASSERT_TRUE(convert(block, Shape::List, pool, &out));
  const Bytes expected = {0, 1,                                       // count
                          0, 3, 0, 'L', 0,   'A',  0,    ';',         // "LA;"
                          0, 3,                                       // pairs
                          0, 1, 0, 'v', 'I', 1,    2,    3,    4,     // v
                          0, 1, 0, 's', 's', 0,    1,    0x00, 0xe9,  // s
                          0, 1, 0, 'j', 'J', 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  EXPECT_EQ(out, expected);
}

TEST(AnnotationBytes, DefaultsParametersAndTypeAnnotationsConvert) {
  Pool pool;
  // An array default of an enum constant and a nested annotation without pairs.
  Bytes value;
  u8(value, '[');
  u16(value, 2);
  u8(value, 'e');
  u32(value, pool.ref("LE;"));
  u32(value, pool.ref("X"));
  u8(value, '@');
  u32(value, pool.ref("LN;"));
  u16(value, 0);
  Bytes out;
  ASSERT_TRUE(convert(value, Shape::Value, pool, &out));
  EXPECT_EQ(out, (Bytes{'[', 0,   2,   'e', 0, 3, 0,   'L', 0,   'E', 0,   ';', 0, 1,
                        0,   'X', '@', 0,   3, 0, 'L', 0,   'N', 0,   ';', 0,   0}));
  // Two parameters, the second with no annotations.
  Bytes params;
  u8(params, 2);
  u16(params, 1);
  u32(params, pool.ref("LP;"));
  u16(params, 0);
  u16(params, 0);
  out.clear();
  ASSERT_TRUE(convert(params, Shape::Parameters, pool, &out));
  EXPECT_EQ(out, (Bytes{2, 0, 1, 0, 3, 0, 'L', 0, 'P', 0, ';', 0, 0, 0, 0}));
  // A throws-clause type annotation (u16 target information) with one path step.
  Bytes types;
  u16(types, 1);
  u8(types, 0x17);
  u16(types, 0x0102);
  u8(types, 1);
  u8(types, 3);
  u8(types, 0);
  u32(types, pool.ref("LT;"));
  u16(types, 0);
  out.clear();
  ASSERT_TRUE(convert(types, Shape::TypeList, pool, &out));
  EXPECT_EQ(out, (Bytes{0, 1, 0x17, 1, 2, 1, 3, 0, 0, 3, 0, 'L', 0, 'T', 0, ';', 0, 0}));
}

TEST(AnnotationBytes, MalformedBlocksAreRefused) {
  Pool pool;
  const uint32_t type = pool.ref("LA;");
  auto annotationWith = [&](uint8_t tag) {
    Bytes b;
    u16(b, 1);
    u32(b, type);
    u16(b, 1);
    u32(b, type);
    u8(b, tag);
    u32(b, 7);
    return b;
  };
  Bytes whole = annotationWith('I');
  Bytes truncated(whole.begin(), whole.end() - 1);
  Bytes trailing = whole;
  trailing.push_back(0);
  Bytes moreAnnotations = whole;
  moreAnnotations[0] = 2;
  Bytes badTarget;
  u16(badTarget, 1);
  u8(badTarget, 0x40);  // a local variable's: never on a class or member
  Bytes params;
  u8(params, 3);  // three parameters, no lists
  struct Case {
    const char* what;
    Bytes block;
    Shape shape;
  } cases[] = {
      {"the compiler's mark of an unreadable attribute", {}, Shape::List},
      {"a value cut short", truncated, Shape::List},
      {"bytes past the structures", trailing, Shape::List},
      {"a count beyond the block", moreAnnotations, Shape::List},
      {"an unknown value tag", annotationWith('X'), Shape::List},
      {"an unknown target type", badTarget, Shape::TypeList},
      {"parameter lists missing", params, Shape::Parameters},
      {"a default without its value", {}, Shape::Value},
  };
  Bytes out;
  ASSERT_TRUE(convert(whole, Shape::List, pool, &out));
  for (const Case& c : cases) {
    out.clear();
    EXPECT_FALSE(convert(c.block, c.shape, pool, &out)) << c.what;
  }
  // Nesting deeper than the converter follows is refused, not recursed into.
  Bytes deep;
  for (int i = 0; i < 300; ++i) {
    u8(deep, '[');
    u16(deep, 1);
  }
  u8(deep, 'I');
  u32(deep, 0);
  out.clear();
  EXPECT_FALSE(convert(deep, Shape::Value, pool, &out));
}

}  // namespace
