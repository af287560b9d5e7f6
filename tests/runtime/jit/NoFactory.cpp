// A library that is no compiler: it lacks the factory.
extern "C" __attribute__((visibility("default"))) int qvmJitNotTheFactory() {
  return 0;
}
