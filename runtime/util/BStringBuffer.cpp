#include "runtime/util/BStringBuffer.h"

#include <climits>
#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/util/Formatter.h"

namespace qkrn::util {

using memory::gc::sections::runGCSafe;

void BStringBuffer::append(const char* text) noexcept {
  append(text, std::strlen(text));
}

void BStringBuffer::append(const char* bytes, std::size_t count) noexcept {
  // 64-bit arithmetic: a count near the 32-bit limit must not wrap.
  std::int64_t need = static_cast<std::int64_t>(length_) + 1;
  if (count > static_cast<std::size_t>(INT32_MAX)) {
    need = static_cast<std::int64_t>(INT32_MAX) + 1;
  } else {
    need += static_cast<std::int64_t>(count);
  }
  if (need > capacity_) expand(need);
  std::memcpy(data_ + length_, bytes, count);
  length_ += static_cast<std::int32_t>(count);
  data_[length_] = '\0';
}

void BStringBuffer::append_gc_aware(char c) noexcept {
  runGCSafe([&] { append(c); });
}

void BStringBuffer::append_gc_aware(const char* text) noexcept {
  runGCSafe([&] { append(text); });
}

void BStringBuffer::appendFormat(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  Formatter::vformat(this, format, args);
  va_end(args);
}

void BStringBuffer::appendFormatV(const char* format, va_list args) noexcept {
  Formatter::vformat(this, format, args);
}

void BStringBuffer::expand(std::int64_t need) noexcept {
  // The new capacity is twice the need, capped at the largest 32-bit size;
  // a need beyond that cannot be held at all.
  std::int64_t newCapacity = need * 2;
  if (need > INT32_MAX) QKRN_OUT_OF_MEMORY("allocation of %zd bytes failed", newCapacity);
  if (newCapacity > INT32_MAX) newCapacity = INT32_MAX;
  if (!onHeap_) {
    char* block = static_cast<char*>(allocator_->malloc(static_cast<std::uint64_t>(newCapacity)));
    if (block == nullptr) QKRN_OUT_OF_MEMORY("allocation of %zd bytes failed", newCapacity);
    std::memcpy(block, data_, static_cast<std::size_t>(length_) + 1);
    data_ = block;
    onHeap_ = true;
  } else {
    char* block =
        static_cast<char*>(allocator_->realloc(data_, static_cast<std::uint64_t>(newCapacity)));
    if (block == nullptr) QKRN_OUT_OF_MEMORY("reallocation to %zd bytes failed", newCapacity);
    data_ = block;
  }
  capacity_ = static_cast<std::int32_t>(newCapacity);
}

void BStringBuffer::expand_gc_aware(std::int64_t need) noexcept {
  runGCSafe([&] { expand(need); });
}

void BStringBuffer::free() noexcept {
  if (onHeap_) allocator_->free(data_);
  reset();
}

void BStringBuffer::free_gc_aware() noexcept {
  runGCSafe([&] { free(); });
}

void BStringBuffer::syncLength() noexcept {
  length_ = static_cast<std::int32_t>(std::strlen(data_));
}

void BStringBuffer::deleteHead(std::int32_t n, std::int32_t end) noexcept {
  std::memmove(data_, data_ + n, static_cast<std::size_t>(end - n));
  length_ = end - n;
  data_[length_] = '\0';
}

void BStringBuffer::replaceChar(char from, char to) noexcept {
  for (char* p = data_; *p != '\0'; ++p) {
    if (*p == from) *p = to;
  }
}

void BStringBuffer::copyTo(char* destination) const noexcept {
  std::memcpy(destination, data_, static_cast<std::size_t>(length_) + 1);
}

char* BStringBuffer::strDup() const noexcept {
  const memory::rtalloc::RuntimeAllocator* checked =
      memory::rtalloc::RuntimeAllocator::checkedMallocTable();
  char* copy = static_cast<char*>(checked->malloc(static_cast<std::uint64_t>(length_) + 1));
  if (copy != nullptr) copyTo(copy);
  return copy;
}

char* BStringBuffer::strDup_gc_aware() const noexcept {
  return runGCSafe([&] { return strDup(); });
}

}  // namespace qkrn::util
