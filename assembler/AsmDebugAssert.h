// Assertions of the assembler. ASM_DEBUG_ASSERT guards against programming
// errors inside the kernel and is checked in debug builds only;
// ASM_ALWAYS_ASSERT is checked in every build and ends the process with the
// module path and line.
#pragma once

#include <cassert>

namespace qkrn::assembler {
[[noreturn]] void assertionFailed(const char* file, int line, const char* condition);
}

#define ASM_DEBUG_ASSERT(condition) assert(condition)
#define ASM_ALWAYS_ASSERT(condition) \
  ((condition) ? (void)0 : ::qkrn::assembler::assertionFailed(__FILE__, __LINE__, #condition))
