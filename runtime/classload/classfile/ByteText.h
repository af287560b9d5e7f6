// A view of modified-UTF-8 bytes inside a class file, with the 31-multiplier
// byte hash that the kernel's byte strings use (so member tables and the
// run-time compiler's names agree on buckets).
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/common/ByteString.h"

namespace qkrn::classload::classfile {

struct ByteText {
  const uint8_t* data = nullptr;
  uint32_t length = 0;

  int32_t hash() const noexcept { return common::byteStringHash(data, length); }
  bool empty() const noexcept { return length == 0; }
  // The byte at i, or -1 past the end (so "begins with" tests of an empty
  // text fail).
  int32_t at(uint32_t i) const noexcept { return i < length ? data[i] : -1; }
  bool equals(const ByteText& o) const noexcept {
    return length == o.length && (length == 0 || std::memcmp(data, o.data, length) == 0);
  }
  bool equals(const char* text) const noexcept {
    const size_t n = std::strlen(text);
    return n == length && (n == 0 || std::memcmp(data, text, n) == 0);
  }
  static ByteText of(const char* text) noexcept {
    return {reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text))};
  }
};

}  // namespace qkrn::classload::classfile
