/* A stand-in for the class library's splash-screen library: each entry
 * appends one line to the file that QVM_SPLASH_RECORD names, so a test sees
 * whether the library was opened ("loaded", from its constructor), which
 * entries were called, in which order and with which arguments. Built
 * without SplashLoadFile (WITHOUT_LOAD_FILE) it is an invalid library. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#define STANDIN_EXPORT __attribute__((visibility("default")))

__attribute__((format(printf, 1, 2))) static void record(const char* format, ...) {
  const char* path = getenv("QVM_SPLASH_RECORD");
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

STANDIN_EXPORT void SplashInit(void) {
  record("SplashInit\n");
}

/* The image's bytes as text (the tests give printable ones) and its size. */
STANDIN_EXPORT void SplashLoadMemory(void* data, int size) {
  record("SplashLoadMemory %.*s %d\n", size, (const char*)data, size);
}

#ifndef WITHOUT_LOAD_FILE
STANDIN_EXPORT void SplashLoadFile(const char* fileName) {
  record("SplashLoadFile %s\n", fileName);
}
#endif
