// A growable buffer of 8-bit characters in which names and messages are
// assembled. Capacity starts at 56 and doubles; a buffer made with a smaller
// capacity must never need to grow (internal error "assert").
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "compiler/base/Name.h"

namespace qjit::fe {

class TextBuffer {
 public:
  static constexpr int32_t kDefaultCapacity = 56;

  TextBuffer() { initCapacity(kDefaultCapacity); }
  explicit TextBuffer(int32_t capacity) { initCapacity(capacity); }

  void init() { initCapacity(kDefaultCapacity); }
  void initCapacity(int32_t n);

  int32_t capacity() const noexcept { return capacity_; }
  int32_t length() const noexcept { return length_; }
  const uint8_t* bytes() const noexcept { return bytes_.get(); }
  std::string_view view() const noexcept {
    return {reinterpret_cast<const char*>(bytes_.get()), static_cast<size_t>(length_)};
  }

  void grow(int32_t n);
  void appendChar(int32_t c);
  void append(const Name& name);
  void append(std::string_view text);
  // Appends the first len bytes of the text (len -1: all of it).
  void appendBytes(Text text, int32_t len);
  void assign(Text text);
  void appendFormatted(int32_t value);
  int8_t charAt(int32_t i) const;
  void setLength(int32_t n);
  void replaceChar(int32_t start, int32_t count, uint8_t from, uint8_t to);
  void convertAll();
  Name toName() const;
  Name toInternedName() const;

 private:
  int32_t capacity_ = 0;
  std::unique_ptr<uint8_t[]> bytes_;
  int32_t length_ = 0;
};

// The one case mapping of option and registry names: ASCII letters fold to
// lower case, every other byte stays.
constexpr uint8_t foldCase(uint8_t c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c;
}

}  // namespace qjit::fe
