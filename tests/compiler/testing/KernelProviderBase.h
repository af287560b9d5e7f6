// The tests' base of type-information providers is the host's
// (aot/host/ProviderBase.h): every operation not served fails.
#pragma once

#include "aot/host/ProviderBase.h"

namespace qjit::testing {
using KernelProviderBase = qvm::aot::ProviderBase;
}  // namespace qjit::testing
