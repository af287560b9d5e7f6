// The runtime entry that ends the process at once, and the value helpers.
#include "runtime/os/OSProcess.h"

#include <unistd.h>

QKRN_ENTRY __attribute__((noreturn)) void VRS_ExitProcess(int code) noexcept {
  ::_exit(code);
}

void* OSProcess_identityPointer(void* value) noexcept {
  return value;
}

std::int32_t OSProcess_identityInt(std::int32_t value) noexcept {
  return value;
}

bool OSProcess_isZero(std::int32_t value) noexcept {
  return value == 0;
}
