// The MethodParameters entries of a method, attached by the front end under
// the fixed attribute kind 25 (`JMethod.attrN`).
#pragma once

#include <vector>

#include "compiler/fe/IRItem.h"
#include "compiler/fe_jbc/ParsedAttribute.h"

namespace qjit::u {

class MethodParametersAttr final : public fe::IRAttrExt {
 public:
  static constexpr int8_t kKind = 25;

  const char* recordKind() const override { return "MethodParametersAttr"; }
  std::vector<MethodParameterEntry>* parameters = nullptr;
};

}  // namespace qjit::u
