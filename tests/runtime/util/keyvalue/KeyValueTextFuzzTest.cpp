// Seeded fuzzing of the key=value lookup: texts of lines that often start
// with the key or nearly do, checked against the model of TokenizerModel.h.
#include <gtest/gtest.h>

#include "runtime/os/KeyValueText.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/util/tokenizer/TokenizerModel.h"

namespace {

using namespace qvm::testing;
using qkrn::util::BStringBuffer;
using qkrn::util::KeyValueText;

constexpr std::uint32_t kSeed = 0x70c4;

TEST(KeyValueTextFuzz, LookupFollowsTheModel) {
  std::mt19937 random(kSeed);
  for (int n = 0; n < 20000; ++n) {
    // Lines that often start with the key, "K=" or near misses.
    std::string text;
    const int lines = static_cast<int>(random() % 5);
    for (int l = 0; l < lines; ++l) {
      static const char* starts[] = {"K=", "K", "KK=", "", "K='", "K=\""};
      text += starts[random() % std::size(starts)];
      text += randomText(random, "ab '\"\\= ", 12);
      text += '\n';
    }
    if (!text.empty() && random() % 2) text.pop_back();  // sometimes no final newline
    BStringBuffer buffer, value;
    buffer.append(text.c_str());
    std::string expected;
    const bool expectedFound = modelLookup(text, "K", &expected);
    const bool found = KeyValueText::lookup(buffer, "K", &value);
    ASSERT_EQ(found, expectedFound) << "case " << n << " text [" << text << "]";
    ASSERT_EQ(std::string(value.chars()), expectedFound ? expected : "") << "case " << n;
    buffer.free();
    value.free();
  }
}

}  // namespace
