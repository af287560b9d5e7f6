// The runtime entry that ends the process at once.
#include <unistd.h>

#include "runtime/common/Export.h"

// _exit: no exit handlers, shutdown hooks or buffered C-library output run.
QKRN_ENTRY __attribute__((noreturn)) void VRS_ExitProcess(int code) noexcept {
  ::_exit(code);
}
