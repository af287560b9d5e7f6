// BStringBuffer's appenders of Java strings: they read heap objects, so they
// live with the object model rather than on the ground floor
// (runtime/util/BStringBuffer.h declares them).
#include <cstdint>

#include "runtime/jobject/JavaString.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/ModifiedUtf8.h"

namespace qkrn::util {

using util::runGCSafe;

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

}  // namespace qkrn::util
