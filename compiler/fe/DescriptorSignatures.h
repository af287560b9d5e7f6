// The parameter and result types a class reads from a method descriptor,
// scanned once per class and descriptor in a request. Scanning looks every
// class name up in the class's context and makes array types; both answer
// the same objects every time (the class's name cache, the element's array
// types), so a second scan of a descriptor in the same context would only
// repeat the first. A class's native methods and their static counterparts,
// and its methods of one descriptor, share one scan.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/base/Name.h"

namespace qjit::fe {

class JClass;
class JType;

struct DescriptorSignature {
  std::vector<JType*> params;
  // Scanned when first asked for: a constructor's result is not read from
  // its descriptor.
  JType* result = nullptr;
  // The position of the closing parenthesis.
  int32_t close = 0;
  // The class whose name cache resolved the names (the host of a class
  // that resolves through its host): a scan of another context is redone.
  JClass* context = nullptr;
};

struct DescriptorSignatures {
  // The parameter types of `descriptor` read in `cls`; fails as a scan does
  // on a malformed descriptor.
  static DescriptorSignature& of(JClass* cls, const Name& descriptor);
  // The result type of a signature `of` answered.
  static JType* resultOf(JClass* cls, DescriptorSignature& signature, const Name& descriptor);
};

}  // namespace qjit::fe
