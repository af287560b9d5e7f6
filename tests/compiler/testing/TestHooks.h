// Back-end stand-ins for tests: sizes of values by type form, as the back end
// lays them out (1 to 12 bytes for integers; the driver's front-end-only
// hooks), with the value-range requests recorded.
#pragma once

#include <utility>
#include <vector>

#include "compiler/fe/pcK.h"
#include "compiler/u/qcJIT.h"

namespace qjit::testing {

class SizeHooks final : public u::FrontEndOnlyHooks {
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
