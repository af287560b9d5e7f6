/* The virtual-machine shim library (libjvm.so in the runtime's vexvm
 * directory). The kernel hands it the table of its fourteen services
 * through JVM_Initialize during core initialisation; the shim keeps the
 * table for the class library's native libraries and answers 0. */
#include <stddef.h>

#define QVM_SHIM_EXPORT __attribute__((visibility("default")))

static int initializedVersion = 0;
static void* const* services = NULL;

QVM_SHIM_EXPORT int JVM_Initialize(int version, void* const* table) {
  initializedVersion = version;
  services = table;
  return 0;
}

/* The table the kernel handed over (null before JVM_Initialize), and the
 * value it came with. */
QVM_SHIM_EXPORT void* const* JVM_InterfaceTable(void) {
  return services;
}

QVM_SHIM_EXPORT int JVM_InterfaceVersion(void) {
  return initializedVersion;
}
