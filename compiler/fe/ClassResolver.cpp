/*
 * Default body of resolve: it ignores both arguments and fails without returning.
 */
#include "compiler/fe/ClassResolver.h"

#include "compiler/base/CompilerError.h"

namespace qjit::fe {

JClass* ClassResolver::resolve(const Name&, int32_t) {
  u::Assert::failAt("src/fe/pcO", 1017);
}

}  // namespace qjit::fe
