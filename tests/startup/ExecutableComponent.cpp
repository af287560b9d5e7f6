// An executable component: by the time main runs, its start-up code has run
// and registered it with the (fake) kernel.
#include <cstdio>

int main() {
  std::printf("main\n");
  return 0;
}
