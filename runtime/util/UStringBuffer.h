// A growable UTF-16 text buffer, the 16-bit sibling of BStringBuffer: 1,024
// elements of inline storage, growth onto its allocator, contents always
// terminated by a 16-bit zero, fatal out-of-memory on failed growth. Lengths
// and capacities count elements. Trivially destructible: an owner that may
// have grown a buffer calls free() before the buffer goes away.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/memory/rtalloc/RuntimeAllocator.h"

namespace qkrn::util {

class UStringBuffer {
 public:
  static constexpr std::int32_t kInlineCapacity = 1024;

  constexpr UStringBuffer() noexcept
      : UStringBuffer(&memory::rtalloc::RuntimeAllocator::checkedInstance) {}
  constexpr explicit UStringBuffer(const memory::rtalloc::RuntimeAllocator* allocator) noexcept
      : data_(inline_), allocator_(allocator) {
    inline_[0] = 0;
  }
  UStringBuffer(const UStringBuffer&) = delete;
  UStringBuffer& operator=(const UStringBuffer&) = delete;

  void init() noexcept {
    initWithAllocator(memory::rtalloc::RuntimeAllocator::checkedMallocTable());
  }
  void initWithAllocator(const memory::rtalloc::RuntimeAllocator* allocator) noexcept {
    allocator_ = allocator;
    reset();
  }
  void reset() noexcept {
    data_ = inline_;
    length_ = 0;
    capacity_ = kInlineCapacity;
    onHeap_ = false;
    inline_[0] = 0;
  }

  void appendChar(char16_t c) noexcept {
    if (length_ + 2 > capacity_) [[unlikely]]
      expand(static_cast<std::int64_t>(length_) + 2);
    data_[length_++] = c;
    data_[length_] = 0;
  }
  void appendChar_gc_aware(char16_t c) noexcept;
  // A string terminated by a 16-bit zero.
  void append(const char16_t* text) noexcept;
  void append_gc_aware(const char16_t* text) noexcept;
  void append(const char16_t* elements, std::size_t count) noexcept;

  // Grows to twice the needed element count (terminator included) when it
  // exceeds the capacity.
  void expand(std::int64_t need) noexcept;
  void expand_gc_aware(std::int64_t need) noexcept;
  void ensureCapacity(std::int64_t need) noexcept {
    if (need > capacity_) expand(need);
  }

  void free() noexcept;
  void free_gc_aware() noexcept;

  std::int32_t getLen() const noexcept { return length_; }
  std::int32_t capacity() const noexcept { return capacity_; }
  char16_t* chars() noexcept { return data_; }
  const char16_t* chars() const noexcept { return data_; }
  bool isOnHeap() const noexcept { return onHeap_; }
  void setLength(std::int32_t n) noexcept {
    length_ = n;
    data_[n] = 0;
  }
  void syncLength() noexcept;
  void terminate() noexcept { data_[length_] = 0; }

 private:
  char16_t* data_;
  std::int32_t length_ = 0;
  std::int32_t capacity_ = kInlineCapacity;
  char16_t inline_[kInlineCapacity];
  const memory::rtalloc::RuntimeAllocator* allocator_;
  bool onHeap_ = false;
};

}  // namespace qkrn::util
