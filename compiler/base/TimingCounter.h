// One counter of the timing report: a single 32-bit count.
#pragma once

#include <cstdint>

namespace qjit::u {

struct TimingCounter {
  int32_t count = 0;
};

}  // namespace qjit::u
