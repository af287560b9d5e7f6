#include "runtime/util/BStringBuffer.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/typedesc/StringRef.h"
#include "runtime/util/Formatter.h"
#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/ModifiedUtf8.h"

namespace qkrn::util {

using util::runGCSafe;

void BStringBuffer::growthFailed(bool reallocating, std::int64_t bytes) noexcept {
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

namespace {

// The leading characters of a String that are ASCII other than NUL: what
// appendJavaString copies one per byte.
int32_t asciiPrefixLength(uint64_t string) noexcept {
  const uint16_t* c = jobject::JavaString::chars(string);
  const int32_t n = jobject::JavaString::count(string);
  int32_t k = 0;
  while (k < n && c[k] != 0 && c[k] < 0x80) ++k;
  return k;
}

std::int64_t modifiedUtf8Length(uint64_t string) noexcept {
  return ModifiedUtf8::length(jobject::JavaString::chars(string),
                              jobject::JavaString::count(string));
}

}  // namespace

void BStringBuffer::appendJavaString(uint64_t string) noexcept {
  const uint16_t* c = jobject::JavaString::chars(string);
  const int32_t n = jobject::JavaString::count(string);
  const int32_t k = asciiPrefixLength(string);
  ensureCapacity(static_cast<std::int64_t>(length_) + n + 1);
  for (int32_t i = 0; i < k; ++i) data_[length_ + i] = static_cast<char>(c[i]);
  length_ += k;
  if (k < n) {
    // From the first NUL or non-ASCII character on, the rest in modified
    // UTF-8: NUL as two bytes, so the text is never cut short.
    ensureCapacity(static_cast<std::int64_t>(length_) + ModifiedUtf8::length(c + k, n - k) + 1);
    length_ += static_cast<std::int32_t>(
        ModifiedUtf8::encode(c + k, n - k, reinterpret_cast<std::uint8_t*>(data_ + length_)));
  }
  data_[length_] = '\0';
}

void BStringBuffer::appendJavaString_gc_aware(uint64_t string) noexcept {
  // The characters are read before the region: the String may move while
  // the thread is safe. Grown once for the whole text.
  const std::int64_t need = static_cast<std::int64_t>(length_) + modifiedUtf8Length(string) + 1;
  if (need > capacity_) expand_gc_aware(need);
  appendJavaString(string);
}

void BStringBuffer::appendJavaStringUtf(uint64_t string) noexcept {
  ensureCapacity(static_cast<std::int64_t>(length_) + modifiedUtf8Length(string) + 1);
  length_ += static_cast<std::int32_t>(
      ModifiedUtf8::encode(jobject::JavaString::chars(string), jobject::JavaString::count(string),
                           reinterpret_cast<std::uint8_t*>(data_ + length_)));
  data_[length_] = '\0';
}

void BStringBuffer::appendJavaStringUtf_gc_aware(uint64_t string) noexcept {
  // Grow first, GC-safe; the copy itself runs in managed state.
  const std::int64_t need = static_cast<std::int64_t>(length_) + modifiedUtf8Length(string) + 1;
  if (need > capacity_) expand_gc_aware(need);
  appendJavaStringUtf(string);
}

void BStringBuffer::appendJavaStringUtf_entry(uint64_t string) noexcept {
  appendJavaStringUtf_gc_aware(string);
  runGCSafe([] {});  // the poll on the way back to compiled code
}

void BStringBuffer::appendStringRef(const bincomps::ComponentDescriptor* cd,
                                    uint32_t ref) noexcept {
  uint32_t n = 0;
  const uint8_t* stored = typedesc::StringRef::bytes(cd, ref, &n);
  ensureCapacity(static_cast<std::int64_t>(length_) + n + 1);
  const uint8_t key = cd->encryptionKey;
  for (uint32_t i = 0; i < n; ++i)
    data_[length_ + static_cast<int32_t>(i)] = static_cast<char>(stored[i] ^ key);
  length_ += static_cast<std::int32_t>(n);
  data_[length_] = '\0';
}

void BStringBuffer::appendStringRef_gc_aware(const bincomps::ComponentDescriptor* cd,
                                             uint32_t ref) noexcept {
  runGCSafe([&] { appendStringRef(cd, ref); });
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
