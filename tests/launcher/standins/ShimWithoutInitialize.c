/* A virtual-machine shim library without JVM_Initialize: the start must
 * refuse it with the missing symbol's name. */
#define STANDIN_EXPORT __attribute__((visibility("default")))

STANDIN_EXPORT int JVM_InterfaceVersion(void) {
  return 0;
}
