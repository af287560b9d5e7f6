// The plain records that the type-inference verifier fills: made in the request arena, with every
// slot none until set, and released with the request (the sanitizer build checks that nothing leaks
// or outlives it).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/NumUtil.h"
#include "compiler/base/RequestArena.h"
#include "compiler/verifier/VerifierCell.h"
#include "compiler/verifier/VerifierInferenceNode.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::u {
namespace {

using testing::RequestScope;

template <class T, class... Args>
T* make(Args&&... args) {
  return fe::RequestArena::current().make<T>(std::forward<Args>(args)...);
}

// The arena runs no destructor for these: they own no outside memory.
static_assert(std::is_trivially_destructible_v<VerifierInferenceNode>);

TEST(VerifierInferenceNode, IsMadeAsTheNodeIsAndChainsWithPlainNodes) {
  RequestScope request;
  // The boundary pass: pc, opcode byte, operand 0, retPc 0, flags clear.
  auto* plain = make<InferenceNode>(0, int16_t{0x2A}, 0, 0);
  auto* kind = make<VerifierInferenceNode>(1, int16_t{0xB6}, 7, -1);
  plain->next = kind;
  InferenceNode* nodes[] = {plain, kind};
  struct Expect {
    int32_t pc;
    int16_t opcode;
    int32_t operand, retPc;
    std::string_view kind;
  };
  const Expect expected[] = {{0, 0x2A, 0, 0, "InferenceNode"},
                             {1, 0xB6, 7, -1, "VerifierInferenceNode"}};
  for (size_t i = 0; i < 2; ++i) {
    const InferenceNode* n = nodes[i];
    const Expect& e = expected[i];
    EXPECT_EQ(n->pc, e.pc);
    EXPECT_EQ(n->opcode, e.opcode);
    EXPECT_EQ(n->operand, e.operand);
    EXPECT_EQ(n->retPc, e.retPc);
    EXPECT_EQ(n->recordKind(), e.kind);
    EXPECT_EQ(n->state, nullptr);
    EXPECT_EQ(n->resultType, nullptr);
    EXPECT_EQ(n->dirty, 0);
    EXPECT_EQ(n->protectedAccess, 0);
  }
  EXPECT_EQ(plain->next, kind);
  EXPECT_EQ(kind->next, nullptr);
}

TEST(VerifierCell, OneByteEachInArrays) {
  RequestScope request;
  auto* cells = make<std::vector<VerifierCell>>(4096);
  EXPECT_EQ(sizeof(VerifierCell[4096]), 4096u);
  for (const VerifierCell& c : *cells) ASSERT_EQ(c.value, 0);
  (*cells)[4095].value = 0xFF;
  EXPECT_EQ((*cells)[4095].value, 0xFF);
}

}  // namespace
}  // namespace qjit::u
