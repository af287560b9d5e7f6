#include "compiler/fe_jbc/DescriptorScanner.h"

#include "compiler/u/CompilerError.h"

namespace qjit::fe_jbc {

namespace {
constexpr const char* kModule = "src/fe_jbc/JavaClassParser";
}

void DescriptorScanner::initRange(fe::Text text, int32_t from, int32_t to) {
  u::Assert::check(0 <= from && from <= to && to <= text.length, kModule, 953);
  text_ = text;
  pos_ = from;
  end_ = to;
  depth_ = -1;
  elemStart_ = -1;
  failed_ = false;
}

bool DescriptorScanner::hasMore() const {
  u::Assert::check(!failed_, kModule, 971);
  return pos_ < end_;
}

bool DescriptorScanner::next() {
  u::Assert::check(!failed_, kModule, 980);
  u::Assert::check(hasMore(), kModule, 981);
  depth_ = 0;
  uint8_t c = text_.data[pos_];
  while (c == '[') {
    ++pos_;
    if (pos_ >= end_) {
      failed_ = true;
      return false;
    }
    ++depth_;
    c = text_.data[pos_];
  }
  elemStart_ = pos_;
  switch (c) {
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'I':
    case 'J':
    case 'S':
    case 'V':
    case 'Z':
      ++pos_;
      return true;
    case 'L': {
      // The ';' is searched in the whole text; one at or beyond the end of
      // the range does not count.
      int32_t semicolon = pos_;
      while (semicolon < text_.length && text_.data[semicolon] != ';') ++semicolon;
      if (semicolon >= text_.length || semicolon >= end_) {
        failed_ = true;
        return false;
      }
      pos_ = semicolon + 1;
      return true;
    }
    default:
      failed_ = true;
      return false;
  }
}

uint8_t DescriptorScanner::currentChar() const {
  u::Assert::check(!failed_, kModule, 1041);
  u::Assert::check(hasMore(), kModule, 1042);
  return text_.data[pos_];
}

bool DescriptorScanner::isArray() const {
  u::Assert::check(!failed_, kModule, 1025);
  u::Assert::check(depth_ >= 0, kModule, 1026);
  return depth_ != 0;
}

int32_t DescriptorScanner::arrayDims() const {
  u::Assert::check(!failed_, kModule, 1033);
  u::Assert::check(depth_ >= 0, kModule, 1034);
  return depth_;
}

int32_t DescriptorScanner::typeStart(bool whole) const {
  u::Assert::check(!failed_, kModule, 1049);
  u::Assert::check(elemStart_ >= 0, kModule, 1050);
  if (!whole) return elemStart_;
  u::Assert::check(depth_ > 0, kModule, 1052);
  u::Assert::check(elemStart_ >= depth_, kModule, 1053);
  return elemStart_ - depth_;
}

int32_t DescriptorScanner::position() const {
  u::Assert::check(!failed_, kModule, 1063);
  return pos_;
}

}  // namespace qjit::fe_jbc
