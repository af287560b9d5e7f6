// The lifecycle shared by the kernel's growable text buffers (BStringBuffer
// over bytes, UStringBuffer over UTF-16 elements): 1,024 elements of inline
// storage, growth onto the buffer's allocator to twice the needed element
// count (capped at the largest 32-bit count), contents always terminated by
// a zero element, release back to the inline storage. Lengths and
// capacities count elements.
//
// A failed growth is fatal; the buffer type reports it (Derived::growthFailed)
// so that the report names the buffer's own module. Trivially destructible:
// an owner that may have grown a buffer calls free() before it goes away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::util {

template <typename Char, typename Derived>
class StringBufferBase {
 public:
  static constexpr std::int32_t kInlineCapacity = 1024;

  constexpr explicit StringBufferBase(const memory::rtalloc::RuntimeAllocator* allocator) noexcept
      : data_(inline_), allocator_(allocator) {
    inline_[0] = 0;
  }
  // For static buffers (constinit): the inline storage is zero-filled, as
  // constant initialisation requires.
  struct ForStaticStorage {};
  constexpr StringBufferBase(const memory::rtalloc::RuntimeAllocator* allocator,
                             ForStaticStorage) noexcept
      : data_(inline_), inline_{}, allocator_(allocator) {}
  StringBufferBase(const StringBufferBase&) = delete;
  StringBufferBase& operator=(const StringBufferBase&) = delete;

  // Re-initialise in place (any heap block must have been freed).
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

  // Grows to twice the needed element count (terminator included); does not
  // test whether growth is needed.
  void expand(std::int64_t need) noexcept {
    std::int64_t newCapacity = need * 2;
    if (need > INT32_MAX) {
      Derived::growthFailed(false, newCapacity * static_cast<std::int64_t>(sizeof(Char)));
    }
    if (newCapacity > INT32_MAX) newCapacity = INT32_MAX;
    const auto bytes = static_cast<std::uint64_t>(newCapacity) * sizeof(Char);
    if (!onHeap_) {
      auto* block = static_cast<Char*>(allocator_->malloc(bytes));
      if (block == nullptr) Derived::growthFailed(false, static_cast<std::int64_t>(bytes));
      std::memcpy(block, data_, (static_cast<std::size_t>(length_) + 1) * sizeof(Char));
      data_ = block;
      onHeap_ = true;
    } else {
      auto* block = static_cast<Char*>(allocator_->realloc(data_, bytes));
      if (block == nullptr) Derived::growthFailed(true, static_cast<std::int64_t>(bytes));
      data_ = block;
    }
    capacity_ = static_cast<std::int32_t>(newCapacity);
  }
  void expand_gc_aware(std::int64_t need) noexcept {
    util::runGCSafe([&] { static_cast<Derived*>(this)->expand(need); });
  }
  void ensureCapacity(std::int64_t need) noexcept {
    if (need > capacity_) expand(need);
  }

  void free() noexcept {
    if (onHeap_) allocator_->free(data_);
    reset();
  }
  void free_gc_aware() noexcept {
    util::runGCSafe([&] { free(); });
  }

  std::int32_t getLen() const noexcept { return length_; }
  std::int32_t capacity() const noexcept { return capacity_; }
  Char* chars() noexcept { return data_; }
  const Char* chars() const noexcept { return data_; }
  bool isEmpty() const noexcept { return length_ == 0; }
  bool isOnHeap() const noexcept { return onHeap_; }
  const memory::rtalloc::RuntimeAllocator* allocator() const noexcept { return allocator_; }

  // length = n, terminator at n; n must be below the capacity.
  void setLength(std::int32_t n) noexcept {
    length_ = n;
    data_[n] = 0;
  }
  // length = the length of the zero-terminated contents, after the owner
  // wrote into chars() directly.
  void syncLength() noexcept {
    std::int32_t n = 0;
    while (data_[n] != 0) ++n;
    length_ = n;
  }
  void terminate() noexcept { data_[length_] = 0; }

 protected:
  void appendElement(Char c) noexcept {
    if (length_ + 2 > capacity_) [[unlikely]]
      static_cast<Derived*>(this)->expand(static_cast<std::int64_t>(length_) + 2);
    data_[length_++] = c;
    data_[length_] = 0;
  }
  void appendElements(const Char* elements, std::size_t count) noexcept {
    // 64-bit arithmetic: a count near the 32-bit limit must not wrap.
    std::int64_t need = static_cast<std::int64_t>(length_) + 1;
    if (count > static_cast<std::size_t>(INT32_MAX)) {
      need = static_cast<std::int64_t>(INT32_MAX) + 1;
    } else {
      need += static_cast<std::int64_t>(count);
    }
    if (need > capacity_) static_cast<Derived*>(this)->expand(need);
    std::memcpy(data_ + length_, elements, count * sizeof(Char));
    length_ += static_cast<std::int32_t>(count);
    data_[length_] = 0;
  }

  Char* data_;
  std::int32_t length_ = 0;
  std::int32_t capacity_ = kInlineCapacity;
  Char inline_[kInlineCapacity];
  const memory::rtalloc::RuntimeAllocator* allocator_;
  bool onHeap_ = false;
};

}  // namespace qkrn::util
