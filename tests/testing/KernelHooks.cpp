// Kernel test programs start with the hooks that start-up installs for the
// layers below their owners, as a started runtime has them: the GC-safe
// regions of the ground floor and the OS layer, the resumer of managed code's
// hardware faults and the fatal-error path's termination. Linked with the
// standard exceptions' stand-ins into every kernel test program; a test of a
// hook's defaults installs null in its fixture and reinstalls these after.
#include "runtime/bootstrap/Term.h"
#include "runtime/excepts/HardwareFaults.h"
#include "runtime/memory/gc/sections/GCSafe.h"

namespace {

[[maybe_unused]] const bool installed = [] {
  qkrn::memory::gc::sections::GCSafe::installHooks();
  qkrn::excepts::HardwareFaults::installResumer();
  qkrn::bootstrap::Term::installFatalErrorHooks();
  return true;
}();

}  // namespace
