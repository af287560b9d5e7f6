// qkrn-demo: the kernel's operating-system layer describing this machine.
// The operating-system layer fills this in as it lands.
#include <cstdio>

int main() {
  std::puts("qkrn-demo: kernel skeleton");
  return 0;
}
