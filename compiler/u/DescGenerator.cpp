/*
 * Fails whenever generate is reached without a derived generator's override.
 */
#include "compiler/u/DescGenerator.h"

#include "compiler/base/CompilerError.h"

namespace qjit::u {

void DescGenerator::generate(DescEmitter&) {
  Assert::failAt("src/be_386/JavaDesc", 275);
}

}  // namespace qjit::u
