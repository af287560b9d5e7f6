// Prints the kernel's quoted command line of this process to standard
// output; the tests start it with the arguments they want to see quoted.
#include <cstdio>

#include "runtime/os/OSEnvironment.h"
#include "runtime/util/BStringBuffer.h"

int main() {
  qkrn::util::BStringBuffer text;
  if (!qkrn::os::OSEnvironment::getCommandLine(&text)) return 1;
  std::fwrite(text.chars(), 1, static_cast<std::size_t>(text.getLen()), stdout);
  text.free();
  return 0;
}
