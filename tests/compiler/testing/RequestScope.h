// A test's compilation request outside the compiler's own is the host's
// reader request (aot/host/ReaderRequest.h).
#pragma once

#include "aot/host/ReaderRequest.h"

namespace qjit::testing {
using RequestScope = qvm::aot::ReaderRequest;
}  // namespace qjit::testing
