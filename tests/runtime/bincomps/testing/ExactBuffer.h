// A heap copy of exactly the given bytes, so that a read one byte past the
// end is caught by AddressSanitizer.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/bincomps/ByteSpan.h"

namespace qkrn::bincomps::testing {

class ExactBuffer {
 public:
  explicit ExactBuffer(const std::vector<uint8_t>& bytes)
      : size_(bytes.size()), bytes_(new uint8_t[bytes.empty() ? 1 : bytes.size()]) {
    if (!bytes.empty()) std::memcpy(bytes_.get(), bytes.data(), bytes.size());
  }
  ExactBuffer(const uint8_t* data, size_t size)
      : ExactBuffer(std::vector<uint8_t>(data, data + size)) {}

  ByteSpan span() const { return {bytes_.get(), size_}; }
  MutableByteSpan mutableSpan() { return {bytes_.get(), size_}; }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* begin() const { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  size_t size_;
  std::unique_ptr<uint8_t[]> bytes_;
};

}  // namespace qkrn::bincomps::testing
