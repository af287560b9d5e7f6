// A cursor over the bytes of a field or method descriptor (or a stretch of
// one): each `next` steps over exactly one field type and then tells where it
// began, how many array dimensions it has and where its element type starts.
// A malformed type makes `next` answer false and marks the scan failed; a
// failed scan answers nothing else until it is restarted.
#pragma once

#include <cstdint>

#include "compiler/fe/Name.h"

namespace qjit::fe_jbc {

class DescriptorScanner {
 public:
  void init(fe::Text text) { initRange(text, 0, text.length); }
  void initRange(fe::Text text, int32_t from, int32_t to);
  bool hasMore() const;
  bool next();
  uint8_t currentChar() const;
  bool isArray() const;
  int32_t arrayDims() const;
  int32_t typeStart(bool whole) const;
  int32_t position() const;
  bool failed() const noexcept { return failed_; }
  // The scanned text (the whole of it, not only the range).
  fe::Text text() const noexcept { return text_; }

 private:
  int32_t pos_ = 0;
  fe::Text text_;
  int32_t end_ = 0;
  int32_t elemStart_ = -1;
  int32_t depth_ = -1;
  bool failed_ = false;
};

}  // namespace qjit::fe_jbc
