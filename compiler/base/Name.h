// A name: an immutable byte string of 8-bit characters with its cached
// 31-multiplier hash. A Name is a handle; its bytes live in the request arena
// (request names) or in the process pool (generation 0, never stale). Reading
// a request name after its request ended raises the internal error
// "stale name".
//
// Interned names of one request are unique per byte sequence, so `sameAs`
// (identity of the bytes) tells interned names apart; `equals` compares bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "compiler/base/RequestArena.h"
#include "runtime/common/ByteString.h"

namespace qjit::fe {

// A byte array of the compiler: bytes and their count. Arrays handed out by
// the name table live in the request arena (or the process pool).
struct Text {
  const uint8_t* data = nullptr;
  int32_t length = 0;

  bool isNone() const noexcept { return data == nullptr; }
  std::span<const uint8_t> span() const noexcept { return {data, static_cast<size_t>(length)}; }
  static Text of(std::string_view s) noexcept {
    return {reinterpret_cast<const uint8_t*>(s.data()), static_cast<int32_t>(s.size())};
  }
};

class Name {
 public:
  constexpr Name() = default;

  // A handle over bytes that outlive it (arena or process pool).
  static Name over(const uint8_t* bytes, int32_t length, uint32_t generation) noexcept {
    Name n;
    n.bytes_ = bytes;
    n.length_ = length;
    n.hash_ = qkrn::common::byteStringHash(bytes, static_cast<size_t>(length));
    n.generation_ = generation;
    return n;
  }

  bool isNone() const noexcept { return bytes_ == nullptr; }
  bool isEmpty() const { return length() == 0; }
  int32_t length() const {
    checkLive();
    return length_;
  }
  const uint8_t* data() const {
    checkLive();
    return bytes_;
  }
  uint8_t at(int32_t i) const {
    checkLive();
    if (i < 0 || i >= length_) outOfBounds(i);
    return bytes_[i];
  }
  int32_t hashCode() const {
    checkLive();
    return hash_;
  }
  uint32_t generation() const noexcept { return generation_; }

  bool equals(const Name& other) const;
  bool equals(std::string_view text) const;
  // Identity: the same bytes (interned names of one request).
  bool sameAs(const Name& other) const noexcept {
    return bytes_ == other.bytes_ && length_ == other.length_;
  }
  // Negative, zero or positive: unsigned bytes, then lengths.
  int32_t compareTo(const Name& other) const;

  std::string_view view() const {
    checkLive();
    return {reinterpret_cast<const char*>(bytes_), static_cast<size_t>(length_)};
  }
  std::string str() const { return std::string(view()); }
  Text text() const { return {data(), length()}; }

  void checkLive() const {
    if (generation_ != 0 && generation_ != RequestArena::liveGeneration()) stale();
  }

  // For tables that own their names (a table of one request holds only that
  // request's names): the fields without the liveness check.
  int32_t uncheckedHash() const noexcept { return hash_; }
  int32_t uncheckedLength() const noexcept { return length_; }
  const uint8_t* uncheckedData() const noexcept { return bytes_; }
  // A name over bytes whose hash is already known.
  static Name overHashed(const uint8_t* bytes, int32_t length, int32_t hash,
                         uint32_t generation) noexcept {
    Name n;
    n.bytes_ = bytes;
    n.length_ = length;
    n.hash_ = hash;
    n.generation_ = generation;
    return n;
  }

 private:
  [[noreturn]] static void stale();
  [[noreturn]] void outOfBounds(int32_t i) const;

  const uint8_t* bytes_ = nullptr;
  int32_t length_ = 0;
  int32_t hash_ = 0;
  uint32_t generation_ = 0;
};

// Process-lived copies of texts (generation 0): the file table of source
// positions, the last error of the output files, literal texts.
struct ProcessNames {
  static Name copy(std::string_view text);
  static Name copy(const Name& name) { return copy(name.view()); }
  // How many copies the process keeps.
  static size_t count();
};

}  // namespace qjit::fe
