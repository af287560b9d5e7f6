// A cursor over the bytes of a field or method descriptor (or a stretch of
// one): each `next` steps over exactly one field type and then tells where it
// began, how many array dimensions it has and where its element type starts.
// A malformed type makes `next` answer false and marks the scan failed; a
// failed scan answers nothing else until it is restarted.
#pragma once

#include <cstdint>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Name.h"

namespace qjit::fe_jbc {

class DescriptorScanner {
 public:
  // The small queries are defined here: every member signature the front
  // end reads goes through them several times per type.
  void init(fe::Text text) { initRange(text, 0, text.length); }
  void initRange(fe::Text text, int32_t from, int32_t to) {
    check(0 <= from && from <= to && to <= text.length, 953);
    text_ = text;
    pos_ = from;
    end_ = to;
    depth_ = -1;
    elemStart_ = -1;
    failed_ = false;
  }
  bool hasMore() const {
    check(!failed_, 971);
    return pos_ < end_;
  }
  bool next();
  uint8_t currentChar() const;
  bool isArray() const {
    check(!failed_, 1025);
    check(depth_ >= 0, 1026);
    return depth_ != 0;
  }
  int32_t arrayDims() const {
    check(!failed_, 1033);
    check(depth_ >= 0, 1034);
    return depth_;
  }
  int32_t typeStart(bool whole) const {
    check(!failed_, 1049);
    check(elemStart_ >= 0, 1050);
    if (!whole) return elemStart_;
    check(depth_ > 0, 1052);
    check(elemStart_ >= depth_, 1053);
    return elemStart_ - depth_;
  }
  int32_t position() const {
    check(!failed_, 1063);
    return pos_;
  }
  bool failed() const noexcept { return failed_; }
  // The scanned text (the whole of it, not only the range).
  fe::Text text() const noexcept { return text_; }

 private:
  static void check(bool condition, int line) {
    u::Assert::check(condition, "src/fe_jbc/JavaClassParser", line);
  }

  int32_t pos_ = 0;
  fe::Text text_;
  int32_t end_ = 0;
  int32_t elemStart_ = -1;
  int32_t depth_ = -1;
  bool failed_ = false;
};

}  // namespace qjit::fe_jbc
