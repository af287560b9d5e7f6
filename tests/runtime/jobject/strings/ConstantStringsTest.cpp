// A component's literal data: the header written in front of its character
// array at load, the characters made plain with the component's key, and
// heap Strings made over them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/strings/ConstantStrings.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using qkrn::jobject::strings::ConstantStrings;
using qkrn::jobject::strings::LiteralRecord;

// Literal data as a compiled component carries it: 16 bytes for the header,
// the array body with its length, the characters masked with a key.
struct LiteralImage {
  alignas(16) unsigned char chars[48 + 2 * 32] = {};
  LiteralRecord records[3] = {};
  uint64_t slots[3] = {};
  qkrn::bincomps::GlobalStringPool pool{};

  LiteralImage(const std::u16string& text, uint8_t key) {
    std::memset(chars, 0xee, 16);  // whatever the compiler left there
    *reinterpret_cast<uint32_t*>(chars + 16 + 16) = static_cast<uint32_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      const uint16_t c = text[i];
      chars[48 + 2 * i] = static_cast<unsigned char>(c) ^ key;
      chars[48 + 2 * i + 1] = static_cast<unsigned char>(c >> 8) ^ key;
    }
    pool.strings = reinterpret_cast<uint64_t>(slots);
    pool.stringsInfo = reinterpret_cast<uint64_t>(records);
    pool.javaStringChars = reinterpret_cast<uint64_t>(chars + 16);
  }
};

TEST(ConstantStrings, PrepareWritesTheArrayHeaderAndUnmasks) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  const std::u16string text = u"hello\u00e9\u4e2dworld";
  for (uint8_t key : {0x00, 0x5a, 0xff}) {
    LiteralImage image(text, key);
    k.image.cd->encryptionKey = key;
    ConstantStrings::prepareLiteral(&image.pool, k.image.cd);
    const auto* words = reinterpret_cast<const uint32_t*>(image.chars);
    EXPECT_EQ(words[0], 0xc2410000u);
    EXPECT_EQ(*reinterpret_cast<const uint64_t*>(image.chars + 8),
              reinterpret_cast<uint64_t>(qkrn::typedesc::builtin::BuiltinTypeDescs::arrayTD()));
    EXPECT_EQ(words[4], 0u);           // lock word
    EXPECT_EQ(words[6], 0x1030006u);   // bundle
    EXPECT_EQ(words[8], text.size());  // the length stays
    EXPECT_EQ(*reinterpret_cast<const uint64_t*>(image.chars + 0x28),
              reinterpret_cast<uint64_t>(qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(3)));
    EXPECT_EQ(std::memcmp(image.chars + 48, text.data(), 2 * text.size()), 0) << int(key);
  }
  k.image.cd->encryptionKey = 0;
}

TEST(ConstantStrings, NewLiteralStringsShareTheComponentsCharacters) {
  qvm::testing::ensureHeap();
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  k.string->objTypeInfo |= 1;
  qvm::testing::ThreadRecord t;
  LiteralImage image(u"xhelloworld", 0);
  ConstantStrings::prepareLiteral(&image.pool, k.image.cd);
  // "hello".hashCode() is 99162322; the record may leave the hash to the pool.
  image.records[0] = {99162322u, 1, 5};
  image.records[1] = {0, 1, 5};
  image.records[2] = {0, 6, 5};
  image.slots[2] = 0x1234561;  // already resolved
  for (uint32_t i = 0; i < 2; ++i) {
    const uint64_t ref = ConstantStrings::newLiteralString(t.ee(), &image.pool, i);
    ASSERT_NE(ref, 0u);
    const auto* body = reinterpret_cast<const unsigned char*>(ref - 1);
    EXPECT_EQ(*reinterpret_cast<const uint64_t*>(body - 8), reinterpret_cast<uint64_t>(k.string));
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(body + 4), 1);  // offset
    EXPECT_EQ(*reinterpret_cast<const uint64_t*>(body + 8), image.pool.javaStringChars + 1);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(body + 16), 5);         // count
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(body + 20), 99162322);  // hash
    EXPECT_EQ(image.slots[i], 0u);                                      // the slot is not written
  }
  EXPECT_EQ(ConstantStrings::newLiteralString(t.ee(), &image.pool, 2), 0x1234561u);
}

}  // namespace
