// java.lang.String objects made from the kernel's text: modified UTF-8
// against the bytes Java's writeUTF produced, UTF-16 copies, byte buffers,
// and the key/separate boundary.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/jobject/JavaString.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using qkrn::jobject::JavaString;

// Makes java.lang.String objects on a test heap, reads them back through JavaString's accessors
// and copies their text into BStringBuffer, comparing each result with vectors from a file or with
// lengths and bytes worked out by hand. The tests share one environment, which sets up the heap
// and the String class before the first allocation; its thread record supplies the ee() that the
// allocating calls take. Strings are passed around as plain uint64_t references, and 0 is the
// result when there is no input text.
struct JavaStringEnv {
  qvm::testing::ThreadRecord t;
  JavaStringEnv() {
    qvm::testing::ensureHeap();
    fixture::CoreKernel::get().string->objTypeInfo |= 1;
  }
};

JavaStringEnv& javaStringEnv() {
  // Created on first use and never deleted, so the thread record stays valid for every test and no
  // destructor runs at exit.
  static JavaStringEnv* e = new JavaStringEnv();
  return *e;
}

// Copies by count, not up to a terminator, so a 0 unit inside the string takes part in the
// comparison.
std::vector<uint16_t> charsOf(uint64_t s) {
  const uint16_t* c = JavaString::chars(s);
  return std::vector<uint16_t>(c, c + JavaString::count(s));
}

TEST(JavaString, NewStringUTFDecodesWhatJavaEncoded) {
  JavaStringEnv& e = javaStringEnv();
  std::ifstream in(QSTRING_VECTORS);
  ASSERT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string bytesHex, byteHash, stringHash, units;
    // The byte hash is read only to step over its column. An empty text is written as "-", because
    // >> would skip an empty field and shift the ones after it.
    fields >> bytesHex >> byteHash >> stringHash >> units;
    std::string text;
    if (bytesHex != "-")
      for (size_t i = 0; i < bytesHex.size(); i += 2)
        text.push_back(static_cast<char>(std::stoi(bytesHex.substr(i, 2), nullptr, 16)));
    std::vector<uint16_t> utf16;
    if (units != "-")
      for (size_t i = 0; i < units.size(); i += 4)
        utf16.push_back(static_cast<uint16_t>(std::stoi(units.substr(i, 4), nullptr, 16)));
    // c_str() ends at the first NUL, so a vector must spell character 0 as the two bytes c0 80; a
    // raw 00 would cut the text short.
    const uint64_t s = JavaString::newStringUTF(e.t.ee(), text.c_str());
    ASSERT_NE(s, 0u) << line;
    EXPECT_EQ(charsOf(s), utf16) << line;
    // The hash is a signed int while the file holds unsigned hex, so the cast keeps hashes with
    // the top bit set comparable.
    EXPECT_EQ(
        static_cast<uint32_t>(JavaString::hashOfChars(JavaString::count(s), JavaString::chars(s))),
        std::stoul(stringHash, nullptr, 16))
        << line;
    EXPECT_EQ(JavaString::offset(s), 0);
    // A new String has a hash field of 0; the value checked above was computed from the
    // characters.
    EXPECT_EQ(JavaString::hash(s), 0);
    static const uint16_t none[1] = {0};
    // data() of an empty vector may be null, and newString answers null with 0, so the empty text
    // passes a real address with count 0.
    const uint64_t copy = JavaString::newString(e.t.ee(), utf16.empty() ? none : utf16.data(),
                                                static_cast<int32_t>(utf16.size()));
    ASSERT_NE(copy, 0u);
    EXPECT_TRUE(JavaString::regionEquals(copy, JavaString::chars(s), JavaString::count(s)));
    // Back into bytes: modified UTF-8 is exactly what writeUTF wrote, after
    // what the buffer held; the plain form appends the whole string too (its
    // ASCII prefix byte for byte, the rest in modified UTF-8), never cut at
    // a NUL or a non-ASCII character.
    for (int form = 0; form < 3; ++form) {
      qkrn::util::BStringBuffer buffer;
      buffer.append("<<");
      if (form == 0) buffer.appendJavaStringUtf(copy);
      if (form == 1) buffer.appendJavaStringUtf_gc_aware(copy);
      if (form == 2) buffer.appendJavaStringUtf_entry(copy);
      EXPECT_EQ(std::string(buffer.chars(), static_cast<size_t>(buffer.getLen())), "<<" + text)
          << line;
      // getLen() leaves out the terminator, which still has to be there after each append.
      EXPECT_EQ(buffer.chars()[buffer.getLen()], '\0');
      buffer.setLength(0);
      buffer.append(">");
      if (form == 0) buffer.appendJavaString(copy);
      if (form == 1) buffer.appendJavaString_gc_aware(copy);
      // The third form has no plain counterpart here, so only the first two go through this half.
      if (form != 2) {
        EXPECT_EQ(std::string(buffer.chars(), static_cast<size_t>(buffer.getLen())), ">" + text)
            << line;
        EXPECT_EQ(buffer.chars()[buffer.getLen()], '\0');
      }
      buffer.free();
    }
  }
}

TEST(JavaString, BufferGrowsForLongStringsInBothForms) {
  JavaStringEnv& e = javaStringEnv();
  // 700 characters of three bytes each outgrow the 1,024-byte inline storage.
  std::vector<uint16_t> units(700, 0x4e2d);
  units.push_back(0);
  units.push_back('x');
  const uint64_t s = JavaString::newString(e.t.ee(), units.data(), 702);
  qkrn::util::BStringBuffer buffer;
  buffer.appendJavaStringUtf(s);
  EXPECT_TRUE(buffer.isOnHeap());
  // The 0 unit becomes two bytes and the x one, giving 2,103 bytes, of which the last three start
  // at 2100.
  ASSERT_EQ(buffer.getLen(), 700 * 3 + 2 + 1);
  EXPECT_EQ(std::string(buffer.chars() + 2100, 3), std::string("\xc0\x80x", 3));
  // The same buffer is filled again below, so free() must leave it empty and usable; the later
  // length checks count only the new text.
  buffer.free();
  // The plain form: an ASCII prefix that outgrows the inline storage, then
  // a NUL and a non-ASCII character, each growth keeping what came before.
  for (bool gcAware : {false, true}) {
    std::vector<uint16_t> plain(1500, 'a');
    plain.push_back(0);
    plain.push_back(0xe9);
    plain.push_back('z');
    const uint64_t p = JavaString::newString(e.t.ee(), plain.data(), 1503);
    if (gcAware) {
      buffer.appendJavaString_gc_aware(p);
    } else {
      buffer.appendJavaString(p);
    }
    ASSERT_EQ(buffer.getLen(), 1500 + 2 + 2 + 1);
    EXPECT_EQ(std::string(buffer.chars(), 1500), std::string(1500, 'a'));
    // Six bytes are compared: five of text and the terminator at index 1505.
    EXPECT_EQ(std::string(buffer.chars() + 1500, 6), std::string("\xc0\x80\xc3\xa9z\0", 6));
    EXPECT_TRUE(buffer.isOnHeap());
    buffer.free();
  }
  // A prefix that fits the inline storage, a rest that does not.
  std::vector<uint16_t> mixed(1000, 'b');
  mixed.insert(mixed.end(), 100, 0x4e2d);
  buffer.appendJavaString(JavaString::newString(e.t.ee(), mixed.data(), 1100));
  ASSERT_EQ(buffer.getLen(), 1000 + 300);
  // The first 1,000 bytes are the prefix, so this window from 997 straddles the seam. The last
  // character starts at 1300 - 3 = 1297.
  EXPECT_EQ(std::string(buffer.chars() + 997, 6), "bbb\xe4\xb8\xad");
  EXPECT_EQ(std::string(buffer.chars() + 1297, 3), "\xe4\xb8\xad");
  buffer.free();
}

TEST(JavaString, BoundariesBuffersAndNulls) {
  JavaStringEnv& e = javaStringEnv();
  // 84 characters share one 256-byte KEY cell; 85 are allocated apart.
  for (int32_t n : {84, 85}) {
    const uint64_t s = JavaString::allocate(e.t.ee(), n);
    // A reference is the body's address plus 1 and the body follows a 16-byte header, so s - 0x11
    // is the header's first word.
    const bool key = *reinterpret_cast<uint32_t*>(s - 0x11) == 0x4028u;
    EXPECT_EQ(key, n == 84);
    // In the shared cell the array's header starts at byte 40 and its characters at 40 + 16 + 32 =
    // 88; 84 characters take 168 bytes and end exactly at 256.
    EXPECT_EQ(JavaString::value(s) == s + 0x28, n == 84);
    EXPECT_EQ(JavaString::count(s), n);
  }
  const uint64_t b = JavaString::fromBuffer(e.t.ee(), "A\xc3\xa9");
  // fromBuffer turns each byte into one character and each non-ASCII byte into '?', so the two
  // bytes of one accented letter give two of them.
  EXPECT_EQ(charsOf(b), (std::vector<uint16_t>{'A', '?', '?'}));
  qkrn::util::BStringBuffer buffer;
  buffer.init();
  buffer.append("old");
  // The buffer's old text is replaced, not extended. The result is true only if the whole string
  // went in; at a 0 or non-ASCII unit the copy stops, keeps the prefix and returns false.
  EXPECT_TRUE(JavaString::appendToBuffer(JavaString::fromBuffer(e.t.ee(), "plain"), &buffer));
  EXPECT_STREQ(buffer.chars(), "plain");
  const uint16_t withNul[] = {'a', 'b', 0, 'c'};
  EXPECT_FALSE(JavaString::appendToBuffer(JavaString::newString(e.t.ee(), withNul, 4), &buffer));
  EXPECT_STREQ(buffer.chars(), "ab");
  const uint16_t accented[] = {'x', 0xe9};
  EXPECT_FALSE(JavaString::appendToBuffer(JavaString::newString(e.t.ee(), accented, 2), &buffer));
  EXPECT_STREQ(buffer.chars(), "x");
  buffer.free();
  EXPECT_EQ(JavaString::newStringUTF(e.t.ee(), nullptr), 0u);
  EXPECT_EQ(JavaString::newString(e.t.ee(), nullptr, 3), 0u);
  EXPECT_EQ(JavaString::fromBuffer(e.t.ee(), nullptr), 0u);
  EXPECT_FALSE(JavaString::regionEquals(b, accented, 2));
  // A permanent String outside the heap.
  alignas(16) uint64_t permanent[5] = {};
  // The new String views b's array from offset 1 for two characters. The array is given as an
  // untagged address, hence the - 1.
  JavaString::formatPermanentString(permanent, reinterpret_cast<void*>(JavaString::value(b) - 1), 1,
                                    2, 77);
  const uint64_t ref = reinterpret_cast<uint64_t>(permanent) + 0x11;
  EXPECT_EQ(static_cast<uint32_t>(permanent[0]), 0x2010000u);
  EXPECT_EQ(permanent[1], reinterpret_cast<uint64_t>(fixture::CoreKernel::get().string));
  EXPECT_EQ(JavaString::offset(ref), 1);
  EXPECT_EQ(JavaString::count(ref), 2);
  EXPECT_EQ(JavaString::hash(ref), 77);
  // chars() adds the offset, so the first unit is b's second character and not 'A'.
  EXPECT_EQ(JavaString::chars(ref)[0], '?');
}

}  // namespace
