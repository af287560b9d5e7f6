/*
 * Supplies the UTF-16 appends, which measure a terminated text where needed and leave growth and
 * copying to the base class, and the fatal report for a failed growth.
 */
#include "runtime/util/UStringBuffer.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::util {

using util::runGCSafe;

// expand passes true only when enlarging an existing heap block failed; a need beyond the 32-bit
// limit is reported as an allocation.
void UStringBuffer::growthFailed(bool reallocating, std::int64_t bytes) noexcept {
  if (reallocating) QKRN_OUT_OF_MEMORY("reallocation to %zd bytes failed", bytes);
  QKRN_OUT_OF_MEMORY("allocation of %zd bytes failed", bytes);
}

void UStringBuffer::appendChar_gc_aware(char16_t c) noexcept {
  runGCSafe([&] { appendChar(c); });
}

void UStringBuffer::append(const char16_t* text) noexcept {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  append(text, n);
}

void UStringBuffer::append(const char16_t* elements, std::size_t count) noexcept {
  appendElements(elements, count);
}

void UStringBuffer::append_gc_aware(const char16_t* text) noexcept {
  // The search for the terminator runs inside the GC-safe region too, not just the growth.
  runGCSafe([&] { append(text); });
}

}  // namespace qkrn::util
