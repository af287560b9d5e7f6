// What the fake kernel answers for a compiled class is the host's reading
// (aot/host/CompiledClassInfo.h).
#pragma once

#include "aot/host/CompiledClassInfo.h"

namespace qjit::testing {
using CompiledClassInfo = qvm::aot::CompiledClassInfo;
}  // namespace qjit::testing
