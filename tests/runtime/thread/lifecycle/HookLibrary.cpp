// A testing hook library: its entry is called once with the main thread's
// JNIEnv (the thread record), and says so.
#include <cstdio>

extern "C" __attribute__((visibility("default"))) void HookEntry(void* env) {
  // The record's first word is the JNI function table.
  std::printf("HookEntry called with %s\n",
              env != nullptr && *static_cast<void**>(env) != nullptr ? "the record" : "nothing");
  std::fflush(stdout);
}
