// JNI class numbers and the field-ID code: short and long forms, the
// long-interface bit, decoding, the table's growth and its limit.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/jni/JniIds.h"
#include "runtime/typedesc/TypeDesc.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::jni::JniIds;
using qkrn::typedesc::ClassOrInterfTypeDesc;

std::vector<std::unique_ptr<ClassOrInterfTypeDesc>> makeClasses(size_t n) {
  std::vector<std::unique_ptr<ClassOrInterfTypeDesc>> classes;
  for (size_t i = 0; i < n; ++i) classes.push_back(std::make_unique<ClassOrInterfTypeDesc>());
  return classes;
}

TEST(JniIdsTest, FieldIdForms) {
  ASSERT_TRUE(JniIds::initNumbering());
  auto classes = makeClasses(1);
  ClassOrInterfTypeDesc* td = classes[0].get();
  const uint64_t n = JniIds::classNumber(td);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(JniIds::classNumber(td), n) << "assigned once";
  EXPECT_EQ(td->jniTypeNum, n);
  EXPECT_EQ(JniIds::classOf(static_cast<uint32_t>(n)), td);
  struct Case {
    uint32_t index;
    bool instance;
    uint32_t offset;
    bool longInterface;
    uint64_t low;  // the ID without the class number
  };
  const Case cases[] = {
      {0, true, 8, false, 0x108},                // short: index + 1 in bits 8-14
      {125, true, 255, false, 0x7eff},           // the largest offset
      {126, true, 8, false, 0x7f08},             // index + 1 = 127, the largest short index
      {127, true, 8, false, 0x8000 | 128},       // the 128th field: long
      {5, true, 256, false, 0x8000 | 6},         // offset beyond a byte: long
      {0, false, 0, false, 0x8000 | 1},          // static: always long
      {3, true, 16, true, 0x80000000u | 0x410},  // the long-interface bit
      {0x7ffe, false, 0, true, 0x80000000u | 0x8000 | 0x7fff},
  };
  for (const Case& c : cases) {
    const uint64_t id = JniIds::fieldID(td, c.index, c.instance, c.offset, c.longInterface);
    SCOPED_TRACE(c.index);
    EXPECT_EQ(id, (n << 16) | c.low);
    EXPECT_EQ(JniIds::fieldIndex(id), c.index);
    EXPECT_EQ(JniIds::fieldClass(id), td);
    EXPECT_EQ(JniIds::isLongInterface(id), c.longInterface);
    if (!JniIds::isLongForm(id)) {
      EXPECT_EQ(JniIds::shortOffset(id), c.offset);
    }
  }
  EXPECT_EQ(JniIds::classOf(0), nullptr);
  EXPECT_EQ(JniIds::classOf(0x7ffe), nullptr) << "never handed out";
}

TEST(JniIdsTest, NumbersRunFromOneAndTheTableGrows) {
  auto result = qvm::testing::runInChild([] {
    // Numbers continue from whatever this process handed out before.
    auto classes = makeClasses(JniIds::MAX_NUMBER);
    uint32_t expected = JniIds::classNumber(classes[0].get());
    for (size_t i = 0; i < classes.size(); ++i) {
      if (expected == JniIds::MAX_NUMBER) {
        std::printf("numbered\n");
        std::fflush(stdout);
      }
      const uint32_t n = JniIds::classNumber(classes[i].get());
      if (n != expected || JniIds::classOf(n) != classes[i].get()) {
        std::printf("number %u for %u\n", n, expected);
        return;
      }
      ++expected;
    }
    std::printf("not stopped\n");
  });
  EXPECT_EQ(result.out, "numbered\n");
  EXPECT_NE(result.err.find("Number of classes/interfaces used in JNI IDs exceeds 32767"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.status, 0);
}

}  // namespace
