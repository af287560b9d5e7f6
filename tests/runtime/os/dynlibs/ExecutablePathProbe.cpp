// Prints the kernel's view of this program's own path, for tests that run
// it from places of their choosing.
#include <cstdio>

#include "runtime/os/DynamicLibs.h"
#include "runtime/util/BStringBuffer.h"

int main() {
  qkrn::util::BStringBuffer path;
  qkrn::os::DynamicLibs::getExecutablePath(path);
  std::printf("%s\n", path.chars());
  path.free();
  return 0;
}
