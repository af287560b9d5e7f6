// qkrn-demo: the kernel's operating-system layer describing this machine.
// The operating-system layer fills this in as it lands.
#include <cstdio>
#include <cstring>

#include "runtime/errorhandling/report/FatalErrors.h"

int main(int argc, char** argv) {
  // --fatal: the kernel's fatal path as a user meets it (banner, status 9).
  if (argc > 1 && std::strcmp(argv[1], "--fatal") == 0) {
    qkrn::errorhandling::report::FatalErrors::fatalError("qkrn-demo: fatal error requested");
  }
  std::puts("qkrn-demo: kernel skeleton");
  return 0;
}
