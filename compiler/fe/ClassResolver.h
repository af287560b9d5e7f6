// Resolves a class name written in a class to its class record. The object
// model keeps one installed resolver (pcO::setResolver) and asks it for every
// class it does not hold yet; the compile driver installs its own, which
// makes the named class's objects from its class file or from the kernel's
// type descriptors. The base resolver is an internal error when asked.
#pragma once

#include <cstdint>

#include "compiler/base/Name.h"

namespace qjit::fe {

class JClass;

class ClassResolver {
 public:
  // The class of that name; a smaller level asks for a more complete class.
  virtual JClass* resolve(const Name& className, int32_t level);

 protected:
  ~ClassResolver() = default;
};

}  // namespace qjit::fe
