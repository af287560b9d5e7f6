#include "runtime/bootstrap/Term.h"

#include <unistd.h>

namespace qkrn::bootstrap {

// Seam: ends the process at once. The exit actions (shutdown hooks, the
// start-up accelerator's map, logs, the temporary directory) join here once
// termination exists; they run once and then the process ends the same way.
void Term::exitOnError() noexcept {
  ::_exit(kFatalErrorExitStatus);
}

}  // namespace qkrn::bootstrap
