/* A stand-in for an Eclipse RCP executable's launcher library
 * ("ercplauncher_" and the executable's suffix): it defines the native
 * eclipseLauncherAtExit of our class library's EclipseMainMethodLauncher and
 * appends "loaded" (from its constructor) and "atExit <status>" to the file
 * that QVM_RCP_RECORD names. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#define STANDIN_EXPORT __attribute__((visibility("default")))

__attribute__((format(printf, 1, 2))) static void record(const char* format, ...) {
  const char* path = getenv("QVM_RCP_RECORD");
  if (path == NULL) return;
  FILE* f = fopen(path, "a");
  if (f == NULL) return;
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fclose(f);
}

__attribute__((constructor)) static void loaded(void) {
  record("loaded\n");
}

/* JNIEnv*, jclass, jint */
STANDIN_EXPORT void
Java_com_corvantis_vex_runtime_bootstrap_EclipseMainMethodLauncher_eclipseLauncherAtExit(
    void* env, void* cls, int status) {
  (void)env;
  (void)cls;
  record("atExit %d\n", status);
}
