/*
 * Prints the failed condition with its source location to stderr, then aborts the process.
 */
#include "assembler/AsmDebugAssert.h"

#include <cstdio>
#include <cstdlib>

namespace qkrn::assembler {

void assertionFailed(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "assertion failed at %s:%d: %s\n", file, line, condition);
  std::abort();
}

}  // namespace qkrn::assembler
