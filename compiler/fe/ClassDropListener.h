// What the object model tells the well-known names registry
// (compiler/known), which lives above it and keeps method slots per class:
// the methods of class-table number n are about to be dropped (`pcO`
// calls the listener the registry installs with `pcO::setKnownNamesObj`).
#pragma once

#include <cstdint>

namespace qjit::fe {

class ClassDropListener {
 public:
  // By default nothing is kept, so nothing is forgotten.
  virtual void forgetClass(int32_t n);

 protected:
  ~ClassDropListener() = default;
};

}  // namespace qjit::fe
