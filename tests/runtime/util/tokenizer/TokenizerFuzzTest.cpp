// Seeded fuzzing of the tokenizer. Texts are drawn from the bytes that matter
// (delimiters, quotes, backslashes, '=' and newlines) and live in exactly
// sized heap blocks, so that AddressSanitizer sees any read past the
// terminator. Results are held against the model of TokenizerModel.h.
#include <gtest/gtest.h>

#include "runtime/util/Tokenizer.h"
#include "tests/runtime/util/tokenizer/TokenizerModel.h"

namespace {

using namespace qvm::testing;
using qkrn::util::Tokenizer;

constexpr std::uint32_t kSeed = 0x70c3;

TEST(TokenizerFuzz, TokensFollowTheModel) {
  std::mt19937 random(kSeed);
  const char* delimiterChoices[] = {" ", " \t", "\n", "=", "a \t\n", ""};
  for (int n = 0; n < 40000; ++n) {
    const std::string text = randomText(random, "ab= \t\"\\\n'", 40);
    const std::string delimiters = delimiterChoices[random() % std::size(delimiterChoices)];
    const bool quoting = random() % 4 != 0;
    auto copy = exactCopy(text);
    auto delimiterCopy = exactCopy(delimiters);
    Tokenizer tokenizer;
    tokenizer.init(copy.get(), delimiterCopy.get(), quoting);
    Tokens tokens;
    while (const char* token = tokenizer.nextToken()) tokens.emplace_back(token);
    tokenizer.free();
    ASSERT_EQ(tokens, model(text, delimiters, quoting))
        << "seed " << kSeed << " case " << n << " text [" << text << "] delimiters [" << delimiters
        << "] quoting " << quoting;
  }
}

}  // namespace
