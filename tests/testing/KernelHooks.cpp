// Kernel test programs start with the hooks that the kernel's start-up
// installs for the layers below their owners, as a started runtime has them:
// the GC-safe regions of the ground floor and the OS layer. Linked with the
// standard exceptions' stand-ins into every kernel test program; a test of a
// hook's defaults installs null in its fixture and restores these after.
#include "runtime/memory/gc/sections/GCSafe.h"

namespace {

[[maybe_unused]] const bool installed = [] {
  qkrn::memory::gc::sections::GCSafe::installHooks();
  return true;
}();

}  // namespace
