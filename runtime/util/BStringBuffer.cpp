/*
 * Holds the out-of-line operations of the 8-bit text buffer. Plain text reaches the storage
 * through appendElements and formatted text through Formatter, while the edits work on data_ and
 * length_ directly. The gc_aware forms run their plain counterparts inside runGCSafe.
 */
#include "runtime/util/BStringBuffer.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/util/Formatter.h"
#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/ModifiedUtf8.h"

namespace qkrn::util {

using util::runGCSafe;

void BStringBuffer::growthFailed(bool reallocating, std::int64_t bytes) noexcept {
  // Neither report returns, so the second is reached only for a first allocation.
  if (reallocating) QKRN_OUT_OF_MEMORY("reallocation to %zd bytes failed", bytes);
  QKRN_OUT_OF_MEMORY("allocation of %zd bytes failed", bytes);
}

void BStringBuffer::append(const char* text) noexcept {
  append(text, std::strlen(text));
}

void BStringBuffer::append(const char* bytes, std::size_t count) noexcept {
  appendElements(bytes, count);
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

void BStringBuffer::deleteHead(std::int32_t n, std::int32_t end) noexcept {
  // The two ranges may overlap, hence memmove. With n = 3 and end = 8, bytes 3 to 7 move to the
  // front, length_ becomes 5 and the terminator goes to index 5.
  std::memmove(data_, data_ + n, static_cast<std::size_t>(end - n));
  length_ = end - n;
  data_[length_] = '\0';
}

void BStringBuffer::replaceChar(char from, char to) noexcept {
  // Stops at the first NUL rather than at length_, so bytes after an embedded NUL stay as they
  // are.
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
  // The block comes from the checked table whatever allocator the buffer uses, and the caller owns
  // it.
  char* copy = static_cast<char*>(checked->malloc(static_cast<std::uint64_t>(length_) + 1));
  if (copy != nullptr) copyTo(copy);
  return copy;
}

char* BStringBuffer::strDup_gc_aware() const noexcept {
  return runGCSafe([&] { return strDup(); });
}

}  // namespace qkrn::util
