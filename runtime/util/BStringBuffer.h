// A growable 8-bit text buffer. It lives inside its owner (most often on the
// stack), keeps 1,024 bytes of inline storage so that short texts need no
// heap memory, and moves to a block of its allocator when it outgrows them.
// The contents are always NUL-terminated, so chars() can be handed to the C
// library at any moment. Running out of memory while growing is fatal.
//
// A buffer is usable as soon as it is constructed; free() gives its heap
// block back and leaves an empty buffer that can be used again. The type is
// trivially destructible so that buffers can be static kernel data: an owner
// that may have grown a buffer calls free() before the buffer goes away.
//
// Appended data must not lie inside the buffer's own storage, which growth
// may release. Index arguments are not checked.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "runtime/memory/rtalloc/RuntimeAllocator.h"

namespace qkrn::util {

class BStringBuffer {
 public:
  static constexpr std::int32_t kInlineCapacity = 1024;

  // Bound to the runtime allocator's checked table.
  constexpr BStringBuffer() noexcept
      : BStringBuffer(&memory::rtalloc::RuntimeAllocator::checkedInstance) {}
  constexpr explicit BStringBuffer(const memory::rtalloc::RuntimeAllocator* allocator) noexcept
      : data_(inline_), allocator_(allocator) {
    inline_[0] = '\0';
  }
  // For static buffers (constinit): the inline storage is zero-filled, as
  // constant initialisation requires.
  struct ForStaticStorage {};
  constexpr BStringBuffer(const memory::rtalloc::RuntimeAllocator* allocator,
                          ForStaticStorage) noexcept
      : data_(inline_), inline_{}, allocator_(allocator) {}
  BStringBuffer(const BStringBuffer&) = delete;
  BStringBuffer& operator=(const BStringBuffer&) = delete;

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
    inline_[0] = '\0';
  }

  void append(char c) noexcept {
    if (length_ + 2 > capacity_) [[unlikely]]
      expand(static_cast<std::int64_t>(length_) + 2);
    data_[length_++] = c;
    data_[length_] = '\0';
  }
  void append(const char* text) noexcept;
  void append(const char* bytes, std::size_t count) noexcept;
  void append_gc_aware(char c) noexcept;
  void append_gc_aware(const char* text) noexcept;

  void appendFormat(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));
  void appendFormatV(const char* format, va_list args) noexcept
      __attribute__((format(printf, 2, 0)));

  // Grows to twice the needed size (in bytes, terminator included); does not
  // test whether growth is needed.
  void expand(std::int64_t need) noexcept;
  void expand_gc_aware(std::int64_t need) noexcept;
  void ensureCapacity(std::int64_t need) noexcept {
    if (need > capacity_) expand(need);
  }

  void free() noexcept;
  void free_gc_aware() noexcept;

  std::int32_t getLen() const noexcept { return length_; }
  std::int32_t capacity() const noexcept { return capacity_; }
  char* chars() noexcept { return data_; }
  const char* chars() const noexcept { return data_; }
  char firstChar() const noexcept { return data_[0]; }
  bool isEmpty() const noexcept { return length_ == 0; }
  bool isOnHeap() const noexcept { return onHeap_; }
  const memory::rtalloc::RuntimeAllocator* allocator() const noexcept { return allocator_; }

  // length = n, terminator at n; n must be below the capacity.
  void setLength(std::int32_t n) noexcept {
    length_ = n;
    data_[n] = '\0';
  }
  // length = length of the NUL-terminated contents, after the owner wrote
  // into chars() directly.
  void syncLength() noexcept;
  void terminate() noexcept { data_[length_] = '\0'; }
  // Keeps only the bytes [n, end): they move to the front.
  void deleteHead(std::int32_t n, std::int32_t end) noexcept;
  void replaceChar(char from, char to) noexcept;
  // Copies length + 1 bytes (contents and terminator).
  void copyTo(char* destination) const noexcept;
  // A copy from the runtime allocator's checked table, or null.
  char* strDup() const noexcept;
  char* strDup_gc_aware() const noexcept;

 private:
  char* data_;
  std::int32_t length_ = 0;
  std::int32_t capacity_ = kInlineCapacity;
  char inline_[kInlineCapacity];
  const memory::rtalloc::RuntimeAllocator* allocator_;
  bool onHeap_ = false;

  friend struct BStringBufferLayout;
};

// The field order is part of the kernel's record layout.
struct BStringBufferLayout {
  static constexpr std::size_t kData = offsetof(BStringBuffer, data_);
  static constexpr std::size_t kLength = offsetof(BStringBuffer, length_);
  static constexpr std::size_t kCapacity = offsetof(BStringBuffer, capacity_);
  static constexpr std::size_t kInline = offsetof(BStringBuffer, inline_);
  static constexpr std::size_t kAllocator = offsetof(BStringBuffer, allocator_);
  static constexpr std::size_t kOnHeap = offsetof(BStringBuffer, onHeap_);
};

static_assert(BStringBufferLayout::kData == 0);
static_assert(BStringBufferLayout::kLength == 8);
static_assert(BStringBufferLayout::kCapacity == 12);
static_assert(BStringBufferLayout::kInline == 16);
static_assert(BStringBufferLayout::kAllocator == 16 + BStringBuffer::kInlineCapacity);
static_assert(BStringBufferLayout::kOnHeap == 24 + BStringBuffer::kInlineCapacity);

}  // namespace qkrn::util
