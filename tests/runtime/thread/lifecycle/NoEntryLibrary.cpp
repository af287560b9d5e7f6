// A library without a HookEntry.
extern "C" __attribute__((visibility("default"))) int notTheHook() {
  return 1;
}
