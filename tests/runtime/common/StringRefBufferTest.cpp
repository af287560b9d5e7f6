// Byte buffers take the text of a component's member-name references, short
// and long form, masked or not.
#include <gtest/gtest.h>

#include <string>

#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/typedesc/fixture/ComponentImage.h"

namespace {

TEST(BStringBuffer, AppendsMemberNameReferencesUnmasked) {
  for (uint8_t key : {0x00, 0x3c, 0xff}) {
    fixture::ComponentImage image(key);
    const std::string longName(300, 'L');
    const uint32_t refs[] = {image.name("java/lang/Object"), image.name("caf\xc3\xa9"),
                             image.name(longName, true), image.name("")};
    const std::string texts[] = {"java/lang/Object", "caf\xc3\xa9", longName, ""};
    qkrn::util::BStringBuffer buffer;
    std::string expected = "[";
    buffer.append('[');
    for (int i = 0; i < 4; ++i) {
      if (i % 2 == 0) {
        buffer.appendStringRef(image.cd, refs[i]);
      } else {
        buffer.appendStringRef_gc_aware(image.cd, refs[i]);
      }
      expected += texts[i];
    }
    EXPECT_EQ(std::string(buffer.chars(), static_cast<size_t>(buffer.getLen())), expected)
        << int(key);
    // Enough long names move the buffer onto the heap with the text intact.
    for (int i = 0; i < 4; ++i) buffer.appendStringRef(image.cd, refs[2]);
    EXPECT_TRUE(buffer.isOnHeap());
    EXPECT_EQ(std::string(buffer.chars(), static_cast<size_t>(buffer.getLen())),
              expected + longName + longName + longName + longName);
    buffer.free();
  }
}

}  // namespace
