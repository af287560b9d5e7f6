// Back-end stand-ins for tests: a pass that generates nothing and answers
// the sizes of values by type form as the x86-64 back end lays them out (1 to
// 8 bytes, 12 for the constant folder's wide integers, 8 for references), and
// the same with the value-range requests recorded.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "compiler/fe/pcK.h"
#include "compiler/u/qcJIT.h"

namespace qjit::testing {

class FrontEndOnlyHooks : public fe::IRHooks {
 public:
  int32_t sizeOf(const fe::IRType* type) override {
    switch (type->form) {
      case fe::ty_shortcard:
      case fe::ty_shortint:
      case fe::ty_boolean:
        return 1;
      case fe::ty_cardinal:
      case fe::ty_integer:
      case fe::ty_uchar:
        return 2;
      case fe::ty_longcard:
      case fe::ty_longint:
      case fe::ty_real:
        return 4;
      case fe::ty_ZZ:
        return 12;
      default:
        return 8;
    }
  }
};

class SizeHooks final : public FrontEndOnlyHooks {
 public:
  // Records the value-range requests ('<' for minValue, '>' for maxValue,
  // with the type's form); answers none, as the default hooks do.
  fe::NumValue* minValue(const fe::IRType* type) override {
    valueRequests.push_back({'<', type->form});
    return nullptr;
  }
  fe::NumValue* maxValue(const fe::IRType* type) override {
    valueRequests.push_back({'>', type->form});
    return nullptr;
  }

  std::vector<std::pair<char, int>> valueRequests;
};

}  // namespace qjit::testing
