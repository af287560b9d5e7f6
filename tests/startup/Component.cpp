// The code of the test components: a symbol to show that the component ran,
// and, for a component whose configuration names no kernel, its own loader
// entry.
#include <cstdio>

extern "C" __attribute__((visibility("default"))) int startupTestComponentValue() {
  return 42;
}

#ifdef COMPONENT_WITH_OWN_LOADER
extern "C" __attribute__((visibility("default"))) unsigned char VR_Loader(void*, void*) {
  std::printf("own VR_Loader\n");
  std::fflush(stdout);
  return 0;
}
#endif
