/*
 * Steps through a descriptor one field type at a time, moving pos_ past it and leaving depth_ and
 * elemStart_ for the header's queries.
 */
#include "compiler/fe_jbc/DescriptorScanner.h"

#include "compiler/base/CompilerError.h"

namespace qjit::fe_jbc {

namespace {
constexpr const char* kModule = "src/fe_jbc/JavaClassParser";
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
  // For "[[I" scanned from 0, depth_ and elemStart_ are both 2 and pos_ ends at 3, so
  // typeStart(true) gives 2 - 2 = 0.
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
      // With the range ending at 4, "Lab;" has its semicolon at 3 and passes; a range ending at 3
      // fails.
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

}  // namespace qjit::fe_jbc
