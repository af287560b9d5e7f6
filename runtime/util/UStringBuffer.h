// A growable UTF-16 text buffer, the 16-bit sibling of BStringBuffer: 1,024
// elements (2,048 bytes) of inline storage, growth onto its allocator,
// contents always terminated by a 16-bit zero, fatal out-of-memory on failed
// growth. Lengths and capacities count elements. Trivially destructible: an
// owner that may have grown a buffer calls free() before the buffer goes
// away.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/util/StringBufferBase.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::util {

class UStringBuffer : public StringBufferBase<char16_t, UStringBuffer> {
  using Base = StringBufferBase<char16_t, UStringBuffer>;

 public:
  constexpr UStringBuffer() noexcept
      : UStringBuffer(&memory::rtalloc::RuntimeAllocator::checkedInstance) {}
  constexpr explicit UStringBuffer(const memory::rtalloc::RuntimeAllocator* allocator) noexcept
      : Base(allocator) {}

  void appendChar(char16_t c) noexcept { appendElement(c); }
  void appendChar_gc_aware(char16_t c) noexcept;
  // A string terminated by a 16-bit zero.
  void append(const char16_t* text) noexcept;
  void append_gc_aware(const char16_t* text) noexcept;
  void append(const char16_t* elements, std::size_t count) noexcept;

  // Grows to twice the needed element count (terminator included) when it
  // exceeds the capacity.
  void expand(std::int64_t need) noexcept {
    if (need > capacity()) Base::expand(need);
  }

  // Reports a failed growth of `bytes` bytes (fatal).
  [[noreturn]] static void growthFailed(bool reallocating, std::int64_t bytes) noexcept;
};

}  // namespace qkrn::util
