// Class files and readings shared by the requests of one process are the
// host's (aot/host/SharedClassFiles.h).
#pragma once

#include "aot/host/SharedClassFiles.h"

namespace qjit::testing {
using SharedClassFiles = qvm::aot::SharedClassFiles;
}  // namespace qjit::testing
