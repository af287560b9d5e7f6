#include "runtime/util/UStringBuffer.h"

#include <climits>
#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/memory/gc/sections/GCSafe.h"

namespace qkrn::util {

using memory::gc::sections::runGCSafe;

namespace {

std::size_t lengthOf(const char16_t* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

void UStringBuffer::appendChar_gc_aware(char16_t c) noexcept {
  runGCSafe([&] { appendChar(c); });
}

void UStringBuffer::append(const char16_t* text) noexcept {
  append(text, lengthOf(text));
}

void UStringBuffer::append_gc_aware(const char16_t* text) noexcept {
  runGCSafe([&] { append(text); });
}

void UStringBuffer::append(const char16_t* elements, std::size_t count) noexcept {
  std::int64_t need = static_cast<std::int64_t>(length_) + 1;
  if (count > static_cast<std::size_t>(INT32_MAX)) {
    need = static_cast<std::int64_t>(INT32_MAX) + 1;
  } else {
    need += static_cast<std::int64_t>(count);
  }
  ensureCapacity(need);
  std::memcpy(data_ + length_, elements, count * sizeof(char16_t));
  length_ += static_cast<std::int32_t>(count);
  data_[length_] = 0;
}

void UStringBuffer::expand(std::int64_t need) noexcept {
  if (need <= capacity_) return;
  // Twice the need in elements, four times in bytes, computed in 64 bits;
  // the element capacity is capped at the largest 32-bit count.
  std::int64_t newCapacity = need * 2;
  if (need > INT32_MAX) QKRN_OUT_OF_MEMORY("allocation of %zd bytes failed", newCapacity * 2);
  if (newCapacity > INT32_MAX) newCapacity = INT32_MAX;
  auto bytes = static_cast<std::uint64_t>(newCapacity) * sizeof(char16_t);
  if (!onHeap_) {
    auto* block = static_cast<char16_t*>(allocator_->malloc(bytes));
    if (block == nullptr)
      QKRN_OUT_OF_MEMORY("allocation of %zd bytes failed", static_cast<std::int64_t>(bytes));
    std::memcpy(block, data_, (static_cast<std::size_t>(length_) + 1) * sizeof(char16_t));
    data_ = block;
    onHeap_ = true;
  } else {
    auto* block = static_cast<char16_t*>(allocator_->realloc(data_, bytes));
    if (block == nullptr)
      QKRN_OUT_OF_MEMORY("reallocation to %zd bytes failed", static_cast<std::int64_t>(bytes));
    data_ = block;
  }
  capacity_ = static_cast<std::int32_t>(newCapacity);
}

void UStringBuffer::expand_gc_aware(std::int64_t need) noexcept {
  runGCSafe([&] { expand(need); });
}

void UStringBuffer::free() noexcept {
  if (onHeap_) allocator_->free(data_);
  reset();
}

void UStringBuffer::free_gc_aware() noexcept {
  runGCSafe([&] { free(); });
}

void UStringBuffer::syncLength() noexcept {
  length_ = static_cast<std::int32_t>(lengthOf(data_));
}

}  // namespace qkrn::util
