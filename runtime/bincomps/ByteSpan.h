// A run of bytes inside a loaded component (a segment or a section) that a
// reader walks: every read is checked against the run's size first. Used by
// the start-up code of every component as well as by the kernel, so it needs
// nothing but the C library.
#pragma once

#include <cstdint>
#include <cstring>

namespace qkrn::bincomps {

template <typename Byte>
struct BasicByteSpan {
  Byte* start;
  uint64_t size;

  // True when [offset, offset + length) lies inside the run.
  bool has(uint64_t offset, uint64_t length) const noexcept {
    return offset <= size && length <= size - offset;
  }
  // A little-endian u32 at offset; the caller has checked has(offset, 4).
  uint32_t u32(uint64_t offset) const noexcept {
    uint32_t value;
    std::memcpy(&value, start + offset, sizeof value);
    return value;
  }
  int32_t i32(uint64_t offset) const noexcept { return static_cast<int32_t>(u32(offset)); }
  // True when a zero byte ends a text inside [offset, offset + length); the
  // caller has checked has(offset, length).
  bool terminated(uint64_t offset, uint64_t length) const noexcept {
    return length != 0 && std::memchr(start + offset, 0, length) != nullptr;
  }
  const char* text(uint64_t offset) const noexcept {
    return reinterpret_cast<const char*>(start + offset);
  }
};

using ByteSpan = BasicByteSpan<const uint8_t>;
using MutableByteSpan = BasicByteSpan<uint8_t>;

}  // namespace qkrn::bincomps
