// Clears a counter record for the back end: its first 32-bit field becomes 0.
#pragma once

#include "compiler/base/TimingCounter.h"

namespace qjit::fe {

struct CounterReset {
  static void clear(u::TimingCounter& record) { record.count = 0; }
};

}  // namespace qjit::fe
