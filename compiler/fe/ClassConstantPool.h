// The constant pool of a parsed class file as the object model reads it:
// the tag of an entry, the text that a class entry names, and the entry's
// resolution cache. The class-file front end provides it.
#pragma once

#include <cstdint>

#include "compiler/fe/Name.h"

namespace qjit::fe {

class IRType;

class ClassConstantPool {
 public:
  static constexpr int32_t kClassTag = 7;

  virtual int32_t tagAt(int32_t index) = 0;
  // The UTF-8 text of a class entry's name index.
  virtual Name classNameAt(int32_t index) = 0;
  virtual IRType* resolvedAt(int32_t index) = 0;
  virtual void setResolved(int32_t index, IRType* resolved) = 0;

 protected:
  ~ClassConstantPool() = default;
};

}  // namespace qjit::fe
