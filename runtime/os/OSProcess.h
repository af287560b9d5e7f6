// The process-level entry points of the operating-system layer: ending the
// process at once, and the small value helpers that compiled code and
// start-up code call by name.
#pragma once

#include <cstdint>

#include "runtime/util/Export.h"

// _exit(code): no exit handlers, shutdown hooks or buffered C-library output
// run.
QKRN_ENTRY __attribute__((noreturn)) void VRS_ExitProcess(int code) noexcept;

extern "C" {
// Each answers its argument unchanged.
void* OSProcess_identityPointer(void* value) noexcept;
std::int32_t OSProcess_identityInt(std::int32_t value) noexcept;
// Whether the value is 0.
bool OSProcess_isZero(std::int32_t value) noexcept;
}
