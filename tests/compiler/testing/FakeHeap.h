// The fake kernel's heap objects are the host's (aot/host/HostHeap.h).
#pragma once

#include "aot/host/HostHeap.h"

namespace qjit::testing {
using FakeHeap = qvm::aot::HostHeap;
}  // namespace qjit::testing
