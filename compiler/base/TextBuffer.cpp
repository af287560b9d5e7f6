/*
 * Assembles bytes in one owned array, of which the first length_ are valid. An append first calls
 * `grow` with the total length it needs and then copies, so the array may move and pointers taken
 * earlier from `bytes` or `view` go stale. The finished text goes to the name table as a plain or
 * an interned name.
 */
#include "compiler/base/TextBuffer.h"

#include <cstring>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"

namespace qjit::fe {

void TextBuffer::initCapacity(int32_t n) {
  u::Assert::checkBare(n >= 0);
  capacity_ = n;
  bytes_ = std::make_unique<uint8_t[]>(static_cast<size_t>(n));
  length_ = 0;
}

// n is the total length needed, not the increase. From a capacity of 56, 57 gives 112 and 200
// gives 200.
void TextBuffer::grow(int32_t n) {
  if (n <= capacity_) return;
  u::Assert::checkBare(capacity_ >= kDefaultCapacity);
  int64_t wanted = 2 * static_cast<int64_t>(capacity_);
  if (wanted < n) wanted = n;
  if (wanted > INT32_MAX) throw std::bad_alloc();
  auto bigger = std::make_unique<uint8_t[]>(static_cast<size_t>(wanted));
  if (length_ != 0) std::memcpy(bigger.get(), bytes_.get(), static_cast<size_t>(length_));
  bytes_ = std::move(bigger);
  capacity_ = static_cast<int32_t>(wanted);
}

void TextBuffer::appendChar(int32_t c) {
  grow(length_ + 1);
  bytes_[static_cast<size_t>(length_++)] = static_cast<uint8_t>(c & 0xFF);
}

void TextBuffer::append(const Name& name) {
  if (name.isEmpty()) return;
  append(name.view());
}

// The text must not lie in this buffer: `grow` can free the old array before the copy reads it.
void TextBuffer::append(std::string_view text) {
  if (text.empty()) return;
  grow(length_ + static_cast<int32_t>(text.size()));
  std::memcpy(bytes_.get() + length_, text.data(), text.size());
  length_ += static_cast<int32_t>(text.size());
}

void TextBuffer::appendBytes(Text text, int32_t len) {
  if (len == -1) {
    len = text.length;
  } else {
    u::Assert::checkBare(len >= 0 && len <= text.length);
  }
  if (len > 0) {
    grow(length_ + len);
    std::memcpy(bytes_.get() + length_, text.data, static_cast<size_t>(len));
    length_ += len;
  }
}

void TextBuffer::assign(Text text) {
  length_ = 0;
  appendBytes(text, -1);
}

void TextBuffer::appendFormatted(int32_t value) {
  u::FormatArg arg(value);
  u::ErrorUtil::format(*this, NameTable::decimalFormat(), std::span<const u::FormatArg>(&arg, 1));
}

// The byte comes back signed: 0xE9 is answered as -23.
int8_t TextBuffer::charAt(int32_t i) const {
  u::Assert::checkBare(i >= 0 && i < length_);
  return static_cast<int8_t>(bytes_[static_cast<size_t>(i)]);
}

// Only shortens. The capacity stays, and later appends overwrite the part cut off.
void TextBuffer::setLength(int32_t n) {
  u::Assert::checkBare(n >= 0 && n <= length_);
  length_ = n;
}

void TextBuffer::replaceChar(int32_t start, int32_t count, uint8_t from, uint8_t to) {
  // The 64-bit sum keeps a large start and count from wrapping past the check; the loop's own
  // 32-bit sum then fits.
  u::Assert::checkBare(start >= 0 && count >= 0 && static_cast<int64_t>(start) + count <= length_);
  for (int32_t i = start; i < start + count; ++i) {
    if (bytes_[static_cast<size_t>(i)] == from) bytes_[static_cast<size_t>(i)] = to;
  }
}

void TextBuffer::convertAll() {
  for (int32_t i = 0; i < length_; ++i) {
    bytes_[static_cast<size_t>(i)] = foldCase(bytes_[static_cast<size_t>(i)]);
  }
}

Name TextBuffer::toName() const {
  if (length_ == 0) return NameTable::emptyName();
  return NameTable::makeName(Text{bytes_.get(), length_});
}

Name TextBuffer::toInternedName() const {
  if (length_ == 0) return NameTable::emptyName();
  return NameTable::intern(Text{bytes_.get(), length_});
}

}  // namespace qjit::fe
