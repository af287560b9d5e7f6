// Entry of the uninstall program. Until the uninstaller itself lands it says so
// and fails: it never reports success for work it did not do.
#include <cstdio>

int main() {
  std::fputs("uninstall: not available in this build\n", stderr);
  return 255;
}
