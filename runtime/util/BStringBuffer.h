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

#include "runtime/util/StringBufferBase.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::bincomps {
struct ComponentDescriptor;
}

namespace qkrn::util {

class BStringBuffer : public StringBufferBase<char, BStringBuffer> {
  using Base = StringBufferBase<char, BStringBuffer>;

 public:
  // Bound to the runtime allocator's checked table.
  constexpr BStringBuffer() noexcept
      : BStringBuffer(&memory::rtalloc::RuntimeAllocator::checkedInstance) {}
  constexpr explicit BStringBuffer(const memory::rtalloc::RuntimeAllocator* allocator) noexcept
      : Base(allocator) {}
  constexpr BStringBuffer(const memory::rtalloc::RuntimeAllocator* allocator,
                          ForStaticStorage) noexcept
      : Base(allocator, ForStaticStorage{}) {}

  void append(char c) noexcept { appendElement(c); }
  void append(const char* text) noexcept;
  void append(const char* bytes, std::size_t count) noexcept;
  void append_gc_aware(char c) noexcept;
  void append_gc_aware(const char* text) noexcept;

  void appendFormat(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));
  void appendFormatV(const char* format, va_list args) noexcept
      __attribute__((format(printf, 2, 0)));

  // A java.lang.String (reference), whole: its leading ASCII characters
  // other than NUL one byte each, the rest from the first NUL or non-ASCII
  // character on in modified UTF-8 (so the bytes equal appendJavaStringUtf's).
  void appendJavaString(uint64_t string) noexcept;
  void appendJavaString_gc_aware(uint64_t string) noexcept;
  // A java.lang.String in modified UTF-8 (the character 0 as two bytes,
  // each surrogate as three). The String stays in place while it is copied:
  // nothing moves objects outside a collection, and the copy makes no
  // collection possible.
  void appendJavaStringUtf(uint64_t string) noexcept;
  void appendJavaStringUtf_gc_aware(uint64_t string) noexcept;
  // The entry compiled code calls: the same, then a safepoint poll.
  void appendJavaStringUtf_entry(uint64_t string) noexcept;
  // The text of a component's member-name reference, unmasked.
  void appendStringRef(const bincomps::ComponentDescriptor* cd, uint32_t ref) noexcept;
  void appendStringRef_gc_aware(const bincomps::ComponentDescriptor* cd, uint32_t ref) noexcept;

  char firstChar() const noexcept { return data_[0]; }
  // Keeps only the bytes [n, end): they move to the front.
  void deleteHead(std::int32_t n, std::int32_t end) noexcept;
  void replaceChar(char from, char to) noexcept;
  // Copies length + 1 bytes (contents and terminator).
  void copyTo(char* destination) const noexcept;
  // A copy from the runtime allocator's checked table, or null.
  char* strDup() const noexcept;
  char* strDup_gc_aware() const noexcept;

  // Reports a failed growth of `bytes` bytes (fatal).
  [[noreturn]] static void growthFailed(bool reallocating, std::int64_t bytes) noexcept;

 private:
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
